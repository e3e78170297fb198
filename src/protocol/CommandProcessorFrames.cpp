// The two exchange shapes the unit command families share beyond the plain
// exchange: replies judged frame by frame, and writes spread over frames.
#include "protocol/CommandProcessor.h"
#include "platform/ProgramStop.h"
#include "protocol/CommandSocket.h"
#include "protocol/ReplyBound.h"
#include "protocol/UnitDirectory.h"

#include <cstdio>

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

bool CCommandProcessor::ExchangeFrames(const std::vector<uint8_t>& request, int capacity, uint32_t timeoutMs,
                                       const FrameJudge& judge, const std::function<void()>& reset, bool abortOnFailure)
{
    if (reset)
        reset();
    CLockedCommand command(*this);
    if (!command.Held() || !m_socket || request.empty())
        return false;
    m_exchangeProblem.clear();
    std::vector<uint8_t> reply;
    const CReplyBound bound(timeoutMs, m_multiplier);
    // A cancelled exchange is not sent again: every request the unit has not
    // answered yet stands in the way of the log-off that follows. Nor is one
    // that failed once the program is to stop (ProgramStop.h): the log-off of
    // a unit that stopped answering waits one read time-out, not three.
    const auto stopped = [this] { return IsCancelled() || ProgramStopRequested(); };
    for (int attempt = 0; attempt < kCommandAttempts && !(attempt > 0 && stopped()); ++attempt) {
        if (reset)
            reset();
        if (!SendRequest(request))
            continue;
        FrameVerdict verdict = FrameVerdict::more;
        bool unended = false;
        while (verdict == FrameVerdict::more) {
            const int n = Receive(reply, capacity, timeoutMs);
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
    if (reset)
        reset();
    return false;
}

bool CCommandProcessor::WriteFrames(const std::vector<std::vector<uint8_t>>& frames, int capacity, uint32_t timeoutMs)
{
    CLockedCommand command(*this);
    if (!command.Held() || !m_socket || frames.empty())
        return false;
    std::vector<uint8_t> reply;
    for (int attempt = 0; attempt < kCommandAttempts; ++attempt) {
        bool acknowledged = true;
        for (const std::vector<uint8_t>& frame : frames) {
            if (!SendRequest(frame)) {
                acknowledged = false;
                break;
            }
            const int n = Receive(reply, capacity, timeoutMs);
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
    return false;
}
