// The two exchange shapes the unit command families share beyond the plain
// exchange: replies judged frame by frame, and writes spread over frames.
#include "protocol/CommandProcessor.h"
#include "protocol/CommandSocket.h"

bool CCommandProcessor::ExchangeFrames(const std::vector<uint8_t>& request, int capacity, uint32_t timeoutMs,
                                       const FrameJudge& judge, const std::function<void()>& reset, bool abortOnFailure)
{
    if (reset)
        reset();
    CLockedCommand command(*this);
    if (!command.Held() || !m_socket || request.empty())
        return false;
    std::vector<uint8_t> reply;
    // A cancelled exchange is not sent again: every request the unit has not
    // answered yet stands in the way of the log-off that follows.
    for (int attempt = 0; attempt < kCommandAttempts && !(attempt > 0 && IsCancelled()); ++attempt) {
        if (reset)
            reset();
        if (!SendRequest(request))
            continue;
        FrameVerdict verdict = FrameVerdict::more;
        while (verdict == FrameVerdict::more) {
            const int n = Receive(reply, capacity, timeoutMs);
            const bool own = n > 1 && reply[0] == request[0];
            verdict = own ? judge(reply.data(), n) : FrameVerdict::retry;
            // A frame of the request's own with no more to follow (status 8)
            // ends its reply, whatever the judge makes of it.
            if (own && reply[1] != 8 && verdict != FrameVerdict::more)
                m_socket->ReplyTaken();
        }
        if (verdict == FrameVerdict::done)
            return true;
        if (abortOnFailure)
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
