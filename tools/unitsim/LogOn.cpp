#include "LogOn.h"

#include "FrameLink.h"
#include "FrameLog.h"
#include "Options.h"
#include "StopFlag.h"
#include "UnitDescription.h"
#include "platform/TcpSocket.h"
#include "protocol/PasswordScrambler.h"

#include <chrono>

namespace {

constexpr uint32_t kAnswerTimeoutMs = 30000;
// The client sends each text in one write without a terminator: a text is
// what arrives until the line stays quiet this long.
constexpr uint32_t kTextGapMs = 30;
constexpr uint32_t kSplitPromptPauseMs = 100;
constexpr uint32_t kResetCloseDelayMs = 200;
constexpr uint8_t kRelayLogOn = 0x10;

// The next text of the client; empty when it closed or said nothing in time.
std::string ReadText(CTcpSocket& socket)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    while (!StopRequested() && std::chrono::steady_clock::now() < deadline) {
        if (!socket.WaitReadable(text.empty() ? kWaitSliceMs : kTextGapMs)) {
            if (!text.empty())
                break;
            continue;
        }
        char chunk[512];
        const int n = socket.Receive(chunk, sizeof chunk);
        if (n > 0)
            text.append(chunk, static_cast<size_t>(n));
        else if (n == 0 || socket.LastError() != kSocketWouldBlock)
            return {};
    }
    return text;
}

bool SendText(SLogOnContext& context, const std::string& text)
{
    return context.socket.Send(text.data(), text.size()) == static_cast<int>(text.size());
}

// The prompts go out in two writes with --split-prompts.
bool SendPrompt(SLogOnContext& context, const std::string& text)
{
    if (!context.options.splitPrompts)
        return SendText(context, text);
    const size_t half = text.size() / 2;
    return context.socket.Send(text.data(), half) == static_cast<int>(half) &&
           SleepUnlessStopped(kSplitPromptPauseMs) &&
           context.socket.Send(text.data() + half, text.size() - half) == static_cast<int>(text.size() - half);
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
        SendText(context, "Open Port " + std::to_string(*context.options.openPort));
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
