#pragma once

#include "Fields.h"

#include <cstdint>
#include <functional>
#include <vector>

struct CUnitDescription;

// The records of a reply spread over up to frames reply frames, in order,
// status 8 on every frame but the last. Each frame is the code, the status,
// what prefix writes for the number of records it holds, and its records.
// No record still gives one frame.
std::vector<Bytes> SplitRecords(uint8_t code, const std::vector<Bytes>& records, unsigned frames,
                                const std::function<void(CFieldWriter& writer, size_t count)>& prefix = {});

// The version the unit reports for a command, 0 when it reports none.
unsigned CommandVersion(const CUnitDescription& unit, uint8_t code);

class CFaultPlan;
// The BCD10 size of a file as the unit announces it: the real one, or what
// the fault plan makes it say.
void WriteAnnouncedSize(CFieldWriter& writer, uint64_t size, const CFaultPlan& faults);

class CCommandRegistry;
struct SCommandContext;
using Handler = std::vector<Bytes> (*)(const Bytes& request, SCommandContext& context);
// Registers the handler so that the description's raw replies for the code,
// when it gives any, are sent in place of what the handler answers.
void RegisterServed(CCommandRegistry& registry, uint8_t code, Handler handler);
