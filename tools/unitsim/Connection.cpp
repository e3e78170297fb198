#include "Connection.h"

#include "CommandHandlers.h"
#include "FaultPlan.h"
#include "FrameLink.h"
#include "FrameLog.h"
#include "LogOn.h"
#include "Options.h"
#include "platform/TcpSocket.h"

#include <iterator>

namespace {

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
    SLogOnContext logOn{socket, simulator.options, simulator.unit, simulator.log, connection, simulator.openPortGrants};
    bool open = start == EConnectionStart::Frames || LogOn(simulator, logOn, link);
    if (open && faults.DropAfterLogOn()) {
        simulator.log.Event(connection, "fault drop-after 0");
        open = false;
    }
    SConnectionState state;
    // While a stream runs, the replies of requests that came in together go
    // out together: a client that sends several acknowledgements at once
    // gets the blocks they release in few writes.
    std::vector<Bytes> replies;
    while (open) {
        Bytes request;
        if (link.ReadFrame(request) != CFrameLink::EReadResult::Frame)
            break;
        if (request.empty())
            continue;
        const uint64_t number = faults.NextRequest();
        SCommandContext context{simulator.unit, simulator.options, simulator.log, connection};
        context.link = &link;
        context.state = &state;
        context.simulator = &simulator;
        {
            std::lock_guard lock(simulator.commandMutex);
            std::vector<Bytes> answer = simulator.registry.Dispatch(request, context);
            replies.insert(replies.end(), std::make_move_iterator(answer.begin()), std::make_move_iterator(answer.end()));
        }
        if (state.streaming && link.HasWholeFrame() && !faults.DropAfter(number) && !context.closeAfterReply)
            continue;
        const bool sent = link.SendReplies(replies);
        replies.clear();
        if (!sent)
            break;
        if (faults.DropAfter(number)) {
            simulator.log.Event(connection, "fault drop-after " + std::to_string(number));
            break;
        }
        open = !context.closeAfterReply;
    }
    socket.Close();
    simulator.log.Event(connection, "closed");
}
