#include "LogOn.h"

#include "FrameLink.h"
#include "FrameLog.h"
#include "Options.h"
#include "StopFlag.h"
#include "UnitDescription.h"
#include "platform/TcpSocket.h"
#include "protocol/PasswordScrambler.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr uint32_t kAnswerTimeoutMs = 30000;
constexpr uint32_t kSplitPromptPauseMs = 100;
constexpr uint32_t kResetCloseDelayMs = 200;
constexpr uint8_t kRelayLogOn = 0x10;

// The next text of the client; empty when it closed or said nothing in time.
// The client sends each text in one write without a terminator, so a text is
// what the first read brings.
std::string ReadText(CTcpSocket& socket)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    while (!StopRequested() && std::chrono::steady_clock::now() < deadline) {
        if (!socket.WaitReadable(kWaitSliceMs))
            continue;
        char chunk[512];
        const int n = socket.Receive(chunk, sizeof chunk);
        if (n > 0)
            return std::string(chunk, static_cast<size_t>(n));
        if (n == 0 || socket.LastError() != kSocketWouldBlock)
            return {};
    }
    return {};
}

bool SendText(SLogOnContext& context, const std::string& text)
{
    return context.socket.Send(text.data(), text.size()) == static_cast<int>(text.size());
}

// The prompts go out in two writes with --split-prompts, split at the given
// place (by default in the middle).
bool SendPrompt(SLogOnContext& context, const std::string& text, size_t split = std::string::npos)
{
    if (!context.options.splitPrompts)
        return SendText(context, text);
    const size_t first = std::min(split == std::string::npos ? text.size() / 2 : split, text.size());
    return context.socket.Send(text.data(), first) == static_cast<int>(first) &&
           SleepUnlessStopped(kSplitPromptPauseMs) &&
           context.socket.Send(text.data() + first, text.size() - first) == static_cast<int>(text.size() - first);
}

} // namespace

bool RunTextLogOn(SLogOnContext& context)
{
    const std::string opening = ReadText(context.socket);
    if (opening == "Reset System") {
        context.log.Event(context.connection, "reset requested");
        SendText(context, "About to reset system");
        SleepUnlessStopped(kResetCloseDelayMs);
        return false;
    }
    if (opening != "Open Command Socket") {
        context.log.Event(context.connection, "no opening text, closing");
        return false;
    }
    std::string user;
    std::string password;
    if (context.options.promptsTogether) {
        // A client answers the first prompt of a chunk only, so the password
        // prompt comes once more after the user name.
        if (!SendPrompt(context, "login: Password: "))
            return false;
        user = ReadText(context.socket);
        if (user.empty() || !SendPrompt(context, "Password: "))
            return false;
        password = ReadText(context.socket);
    } else {
        if (!SendPrompt(context, "login: "))
            return false;
        user = ReadText(context.socket);
        if (user.empty() || !SendPrompt(context, "Password: "))
            return false;
        password = ReadText(context.socket);
    }
    // Which of the two was wrong is not told, and the password is never logged.
    if (user != context.unit.user || password != context.unit.password) {
        context.log.Event(context.connection, "log-on refused for user \"" + user + "\"");
        return false;
    }
    context.log.Event(context.connection, "logged on as \"" + user + "\"");
    if (context.options.openPort) {
        ++context.openPortGrants;
        // Split, the number's first digit comes with the prompt, the rest
        // behind it.
        const std::string prompt = "Open Port ";
        SendPrompt(context, prompt + std::to_string(*context.options.openPort), prompt.size() + 1);
        return false;
    }
    return SendText(context, "Command Processor logged on");
}

bool RunRelayLogOn(SLogOnContext& context, CFrameLink& link)
{
    Bytes request;
    if (link.ReadFrame(request, kAnswerTimeoutMs) != CFrameLink::EReadResult::Frame)
        return false;
    CFieldReader reader(request);
    reader.Seek(1);
    uint64_t one = 0;
    std::string user;
    std::string password;
    if (request.empty() || request[0] != kRelayLogOn || !reader.ReadBcd(2, one) || !reader.ReadCountedText(user) ||
        !reader.ReadCountedText(password)) {
        context.log.Event(context.connection, "no relay log-on frame, closing");
        return false;
    }
    CPasswordScrambler::UnscramblePassword(user);
    CPasswordScrambler::UnscramblePassword(password);
    if (user != context.unit.user || password != context.unit.password) {
        context.log.Event(context.connection, "relay log-on refused for user \"" + user + "\"");
        return false;
    }
    context.log.Event(context.connection, "relay logged on as \"" + user + "\"");
    if (context.options.relayAckFirst && !link.SendPlain({kRelayLogOn, 8}))
        return false;
    return link.SendPlain({kRelayLogOn, 0});
}
