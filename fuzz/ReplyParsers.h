#pragma once

#include "FuzzRequire.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

class CDateTime;

using ReplyFrames = std::vector<std::vector<uint8_t>>;

// One reply parser under fuzzing: it is handed the frames of one reply in
// order, as a multi-frame exchange would hand them, and checks what it can
// of the result.
struct SReplyParser {
    const char* name;
    void (*parse)(const ReplyFrames& frames);
};

// Every parser of every command family. A family adds its own from a file
// of its own (ParsersXxx.cpp) with a static CParserRegistration.
std::vector<SReplyParser>& ReplyParsers();

struct CParserRegistration {
    CParserRegistration(std::initializer_list<SReplyParser> parsers);
};

// The input's first byte picks a parser (modulo their number); the rest is
// a run of frames, each a 2-byte length (high byte first) and that many
// bytes, the last frame taking whatever is left.
void RunReplyParser(const uint8_t* data, size_t size);

// Dates in ascending order, strictly or with equal neighbours allowed.
bool Ascending(const std::vector<CDateTime>& dates, bool strictly);
