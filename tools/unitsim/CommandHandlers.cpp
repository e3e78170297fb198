/*
 * Finds the handler for a request by its first byte, and builds the table of handlers for the mode
 * the program runs in. Registering a code again replaces its handler, which is how a wrapping
 * family takes over a code, so the order of the calls that fill the table decides who answers.
 */
#include "CommandHandlers.h"

void CCommandRegistry::Register(uint8_t code, CommandHandler handler)
{
    m_handlers[code] = std::move(handler);
}

std::vector<Bytes> CCommandRegistry::Dispatch(const Bytes& request, SCommandContext& context) const
{
    // An empty payload has no code to echo, so it gets no reply.
    if (request.empty())
        return {};
    const auto it = m_handlers.find(request[0]);
    if (it == m_handlers.end())
        return {StatusReply(request[0], kStatusFailed)};
    return it->second(request, context);
}

CCommandRegistry BuildRegistry(const COptions& options)
{
    CCommandRegistry registry;
    RegisterBasicCommands(registry);
    if (options.mode == ESimMode::Relay) {
        RegisterRelayCommands(registry);
    } else {
        RegisterFileCommands(registry);
        RegisterRegisterCommands(registry);
        RegisterPoliceCommands(registry);
        RegisterAccessControlCommands(registry);
        RegisterInputOutputCommands(registry);
        RegisterHistoryCommands(registry);
        RegisterImageCommands(registry);
        RegisterEventCommands(registry);
        RegisterConfigCommands(registry);
        RegisterRecordAidCommands(registry);
        RegisterConfigMemoryCommands(registry);
    }
    RegisterTestAidCommands(registry, options);
    return registry;
}

Bytes StatusReply(uint8_t code, uint8_t status)
{
    return {code, status};
}
