/*
 * Serves one client link from its first event to its close. The planned faults that need no
 * exchange come first, then the log-on, then a loop that reads a frame, dispatches it and sends
 * the replies. The unit and the registry are shared with the other connections, so dispatch runs
 * under the common mutex, while transfer state belongs to this link alone.
 */
#include "Connection.h"

#include "CommandHandlers.h"
#include "FaultPlan.h"
#include "FrameLink.h"
#include "FrameLog.h"
#include "LogOn.h"
#include "Options.h"
#include "StopFlag.h"
#include "platform/TcpSocket.h"

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

// What the client sends is read and dropped until it closes the link.
void Stall(CTcpSocket& socket)
{
    // Waiting in short slices lets the loop notice a stop request even when the client sends
    // nothing.
    char chunk[512];
    while (!StopRequested()) {
        if (!socket.WaitReadable(kWaitSliceMs))
            continue;
        const int n = socket.Receive(chunk, sizeof chunk);
        // Zero means the client closed the link. A would-block error only means there is nothing
        // to read yet, so it must not end the stall.
        if (n == 0 || (n < 0 && socket.LastError() != kSocketWouldBlock))
            return;
    }
}

bool LogOn(SSimulator& simulator, SLogOnContext& context, CFrameLink& link)
{
    if (simulator.options.mode == ESimMode::Relay)
        return RunRelayLogOn(context, link);
    return RunTextLogOn(context);
}

} // namespace

void ServeConnection(SSimulator& simulator, CTcpSocket& socket, EConnectionStart start)
{
    const int connection = ++simulator.connections;
    CFaultPlan& faults = simulator.faults;
    CFrameLink link(socket, connection, simulator.log, faults);
    simulator.log.Event(connection, "connected");
    if (faults.Stall()) {
        simulator.log.Event(connection, "fault stall");
        Stall(socket);
        socket.Close();
        simulator.log.Event(connection, "closed");
        return;
    }
    // A connection that starts with frames has no log-on to refuse, so this fault passes it by.
    if (faults.RefuseLogOn() && start == EConnectionStart::LogOn) {
        simulator.log.Event(connection, "fault refuse-log-on");
        socket.Close();
        simulator.log.Event(connection, "closed");
        return;
    }
    SLogOnContext logOn{socket, simulator.options, simulator.unit, simulator.log, connection, simulator.openPortGrants};
    bool open = start == EConnectionStart::Frames || LogOn(simulator, logOn, link);
    if (open && faults.DropAfterLogOn()) {
        simulator.log.Event(connection, "fault drop-after 0");
        open = false;
    }
    // Declared outside the loop so that a stream or upload begun by one request is still there for
    // the next.
    SConnectionState state;
    while (open) {
        Bytes request;
        if (link.ReadFrame(request) != CFrameLink::EReadResult::Frame)
            break;
        // Skipped before it is counted, so an empty frame does not advance the request number the
        // faults go by. The code below also reads the first byte.
        if (request.empty())
            continue;
        const uint64_t number = faults.NextRequest();
        SCommandContext context{simulator.unit, simulator.options, simulator.log, connection};
        context.link = &link;
        context.state = &state;
        context.simulator = &simulator;
        std::vector<Bytes> replies;
        {
            // The lock covers the handler only. The returned replies are sent after it is
            // released, so a client slow to take them does not hold up other connections.
            std::lock_guard lock(simulator.commandMutex);
            replies = simulator.registry.Dispatch(request, context);
        }
        if (faults.EndlessMore(request[0]) && !replies.empty()) {
            // The frame that says more follows, else the first, made to say it.
            const auto more = std::find_if(replies.begin(), replies.end(),
                                           [](const Bytes& reply) { return reply.size() > 1 && reply[1] == 8; });
            link.SendEndless(more != replies.end() ? *more : replies.front());
            break;
        }
        if (!link.SendReplies(replies))
            break;
        // Comes after the send so that the reply goes out first. The signal can't be caught, so
        // nothing below runs: no close and no closing event.
        if (context.killAfterReply)
            ::kill(::getpid(), SIGKILL);
        if (faults.DropAfter(number)) {
            simulator.log.Event(connection, "fault drop-after " + std::to_string(number));
            break;
        }
        open = !context.closeAfterReply;
    }
    socket.Close();
    simulator.log.Event(connection, "closed");
}
