#pragma once

#include "Fields.h"
#include "Options.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct CUnitDescription;
class CFrameLink;
struct SSimulator;
class CFrameLog;

// What one connection remembers between its requests: a running file
// stream or upload.
struct SConnectionState {
    bool streaming = false;
    uint8_t streamCode = 0;
    std::shared_ptr<const Bytes> streamFile;
    size_t streamOffset = 0;
    uint32_t streamBlock = 0;  // last block sent
    uint32_t streamAcked = 0;  // last block acknowledged
    unsigned streamNumber = 0; // of the run, from 1

    bool uploading = false;
    std::string uploadPath;
    uint64_t uploadLength = 0;
    Bytes uploadData;
    uint32_t uploadBlock = 0;
};

// What a handler may see and change while it answers one request.
struct SCommandContext {
    CUnitDescription& unit;
    const COptions& options;
    CFrameLog& log;
    int connection = 0;
    bool closeAfterReply = false; // set by a handler to end the link
    bool killAfterReply = false;  // set by a handler to end the unit, as a power loss
    // For a handler that sends frames while it works and watches for the
    // client's next request (the transaction searches).
    CFrameLink* link = nullptr;
    SConnectionState* state = nullptr;
    SSimulator* simulator = nullptr;
};

// A handler gets the request payload (byte 0 its code) and returns the reply
// payloads in order (byte 0 the code, byte 1 the status: 8 more follow, 0 the
// last); no payload means no reply, as for an acknowledgement.
using CommandHandler = std::function<std::vector<Bytes>(const Bytes& request, SCommandContext& context)>;

// Status bytes every command reads alike.
constexpr uint8_t kStatusLast = 0;
constexpr uint8_t kStatusMore = 8;
constexpr uint8_t kStatusFailed = 1;

// The abort a client sends to end a transfer, which the transfers watch for.
constexpr uint8_t kAbort = 0x02;

class CCommandRegistry {
public:
    void Register(uint8_t code, CommandHandler handler);
    // The handler's replies; an unknown code gets its code and kStatusFailed.
    std::vector<Bytes> Dispatch(const Bytes& request, SCommandContext& context) const;

private:
    std::map<uint8_t, CommandHandler> m_handlers;
};

// One function per command family, each in its own file.
void RegisterBasicCommands(CCommandRegistry& registry);                            // 0x01 to 0x04
void RegisterRelayCommands(CCommandRegistry& registry);                            // 0x20, 0x21
void RegisterRegisterCommands(CCommandRegistry& registry);                         // 0x30 to 0x36
void RegisterPoliceCommands(CCommandRegistry& registry);                           // 0x90 to 0x92
void RegisterAccessControlCommands(CCommandRegistry& registry);                    // 0x67 to 0x6F
void RegisterFileCommands(CCommandRegistry& registry);                             // 0x05 to 0x0B, 0x40 to 0x43
void RegisterInputOutputCommands(CCommandRegistry& registry);                      // 0x38, 0x48 to 0x4A, 0x50 to 0x5B
void RegisterHistoryCommands(CCommandRegistry& registry);                          // 0x78, 0x7A, 0x7B
void RegisterImageCommands(CCommandRegistry& registry);                            // 0x10 to 0x15
void RegisterEventCommands(CCommandRegistry& registry);                            // 0x56, 0x57, 0x60, 0x61
void RegisterConfigCommands(CCommandRegistry& registry);                           // 0x80 to 0x88
void RegisterTestAidCommands(CCommandRegistry& registry, const COptions& options); // 0xEE
// 0xEF, and the searches 0x34 and 0x6E wrapped; after the families they wrap.
void RegisterRecordAidCommands(CCommandRegistry& registry);
// Commit and reload with the unit's flash memory, and the event lines of
// the configuration writes; after the families they wrap.
void RegisterConfigMemoryCommands(CCommandRegistry& registry);

// The commands the mode answers: the relay service and a unit share the
// basic commands, and the codes of their own families overlap.
CCommandRegistry BuildRegistry(const COptions& options);

// A reply of just the code and a status.
Bytes StatusReply(uint8_t code, uint8_t status);
// The request's code and kStatusFailed.
inline Bytes Failed(const Bytes& request)
{
    return StatusReply(request[0], kStatusFailed);
}
