// The two exchange shapes the unit command families share beyond the plain
// exchange: replies judged frame by frame, and writes spread over frames.
#include "platform/Timeouts.h"
#include "protocol/CommandProcessor.h"
#include "platform/ProgramStop.h"
#include "protocol/CommandSocket.h"
#include "protocol/ReplyBound.h"
#include "protocol/UnitDirectory.h"

#include <cstdio>

namespace {

// The room a reply buffer keeps for the next exchange: that of a very large
// reply (a whole file's) is given back when its exchange ends.
constexpr size_t kKeptReplyRoom = 64 * 1024;

class CKeptReplyRoom {
public:
    explicit CKeptReplyRoom(std::vector<uint8_t>& reply)
        : m_reply(reply)
    {
    }
    ~CKeptReplyRoom()
    {
        if (m_reply.capacity() > kKeptReplyRoom)
            std::vector<uint8_t>().swap(m_reply);
    }
    CKeptReplyRoom(const CKeptReplyRoom&) = delete;
    CKeptReplyRoom& operator=(const CKeptReplyRoom&) = delete;

private:
    std::vector<uint8_t>& m_reply;
};

} // namespace

std::string CCommandProcessor::UnitName() const
{
    return IUnitDirectory::DescribeUnit(m_serverIndex);
}

std::string CCommandProcessor::LastExchangeError() const
{
    return m_exchangeProblem.empty() ? std::string() : UnitName() + " " + m_exchangeProblem;
}

void CCommandProcessor::StopUnendedReply(uint8_t code, const CReplyBound& bound)
{
    char command[8];
    std::snprintf(command, sizeof command, "0x%02X", code);
    m_exchangeProblem = std::string("did not end its reply to command ") + command + " within " + bound.LimitText() +
                        "; the command was stopped";
    // A unit that does not take the abort either goes on filling the link:
    // every later command would wait out its bound behind those frames.
    if (!SendAbort()) {
        m_socket->Close();
        m_exchangeProblem += " and, as the unit went on sending, its link closed";
    }
    m_exchangeProblem += ".";
}

std::string CCommandProcessor::CommandText(uint8_t code)
{
    char command[8];
    std::snprintf(command, sizeof command, "0x%02X", code);
    return command;
}

void CCommandProcessor::NoteFailedExchange(uint8_t code, int received, const std::vector<uint8_t>& reply,
                                           uint32_t timeoutMs)
{
    if (!m_exchangeProblem.empty())
        return;
    // A reply with a failure status is the unit's own answer to the command,
    // not a fault of the exchange: nothing is noted for it.
    const bool answered = received > 0 && m_socket && m_socket->IsConnected() && reply.size() >= 2 &&
                          reply[0] == code && reply[1] != 0 && reply[1] != 8;
    if (answered)
        return;
    const std::string command = CommandText(code);
    if (received < 0 || !m_socket || !m_socket->IsConnected()) {
        m_exchangeProblem = "closed its link before it answered command " + command + ".";
    } else if (received == 0) {
        const uint64_t waited = uint64_t{ScaledTimeout(timeoutMs)} * static_cast<uint64_t>(m_multiplier);
        char text[32];
        std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(waited) / 1000.0);
        m_exchangeProblem = "did not answer command " + command + " within " + text + ".";
    } else if (reply.size() < 2 || reply[0] != code) {
        m_exchangeProblem = "answered command " + command + " with a frame of command " +
                            CommandText(reply.empty() ? 0 : reply[0]) + ".";
    } else {
        m_exchangeProblem = "sent a reply to command " + command + " that could not be read.";
    }
}

bool CCommandProcessor::StartExchange(uint8_t code)
{
    m_exchangeProblem.clear();
    if (m_socket->IsConnected())
        return true;
    m_exchangeProblem = "could not be sent command " + CommandText(code) + ": its link had closed.";
    return false;
}

bool CCommandProcessor::ExchangeFrames(const std::vector<uint8_t>& request, int capacity, uint32_t timeoutMs,
                                       const FrameJudge& judge, const ReplyReset& reset, bool abortOnFailure)
{
    if (reset)
        reset();
    CLockedCommand command(*this);
    if (!command.Held() || !m_socket || request.empty())
        return false;
    if (!StartExchange(request[0]))
        return false;
    // The processor's reply buffer is this exchange's while the command
    // lock is held, which no nested exchange can take.
    std::vector<uint8_t>& reply = m_exchangeReply;
    const CKeptReplyRoom room(reply);
    reply.clear();
    int n = -1;
    const CReplyBound bound(timeoutMs, m_multiplier);
    // A cancelled exchange is not sent again: every request the unit has not
    // answered yet stands in the way of the log-off that follows. Nor is one
    // that failed once the program is to stop (ProgramStop.h): the log-off of
    // a unit that stopped answering waits one read time-out, not three.
    const auto stopped = [this] { return IsCancelled() || ProgramStopRequested(); };
    for (int attempt = 0; attempt < kCommandAttempts && !(attempt > 0 && stopped()); ++attempt) {
        if (reset)
            reset();
        n = -1;
        if (!SendRequest(request))
            continue;
        FrameVerdict verdict = FrameVerdict::more;
        bool unended = false;
        while (verdict == FrameVerdict::more) {
            n = Receive(reply, capacity, timeoutMs);
            const bool own = n > 1 && reply[0] == request[0];
            verdict = own ? judge(reply.data(), n) : FrameVerdict::retry;
            // A frame of the request's own with no more to follow (status 8)
            // ends its reply, whatever the judge makes of it.
            if (own && reply[1] != 8 && verdict != FrameVerdict::more)
                m_socket->ReplyTaken();
            // A reply that never ends is not asked for again: the unit would
            // only send it once more.
            unended = verdict == FrameVerdict::more && bound.Passed();
            if (unended)
                verdict = FrameVerdict::stop;
        }
        if (verdict == FrameVerdict::done)
            return true;
        if (unended)
            StopUnendedReply(request[0], bound);
        else if (abortOnFailure)
            SendAbort();
        if (verdict == FrameVerdict::stop || !m_socket->IsConnected())
            break;
    }
    NoteFailedExchange(request[0], n, reply, timeoutMs);
    if (reset)
        reset();
    return false;
}

bool CCommandProcessor::WriteFrames(const std::vector<std::vector<uint8_t>>& frames, int capacity, uint32_t timeoutMs)
{
    CLockedCommand command(*this);
    if (!command.Held() || !m_socket || frames.empty() || frames[0].empty())
        return false;
    if (!StartExchange(frames[0][0]))
        return false;
    std::vector<uint8_t> reply;
    int n = -1;
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        bool acknowledged = true;
        for (const std::vector<uint8_t>& frame : frames) {
            n = -1;
            if (!SendRequest(frame)) {
                acknowledged = false;
                break;
            }
            n = Receive(reply, capacity, timeoutMs);
            if (n < 2 || reply[0] != frame[0] || reply[1] != 0) {
                acknowledged = false;
                break;
            }
        }
        if (acknowledged)
            return true;
        if (!m_socket->IsConnected())
            break;
    }
    NoteFailedExchange(frames[0][0], n, reply, timeoutMs);
    return false;
}
