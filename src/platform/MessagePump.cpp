/*
 * Holds one process-wide hook, atomic because threads may pump during installation.
 */
#include "platform/MessagePump.h"

#include <atomic>

namespace {
std::atomic<MessagePumpHook> g_hook{nullptr};
}

void InstallMessagePump(MessagePumpHook hook)
{
    g_hook.store(hook);
}

void PumpMessages()
{
    if (MessagePumpHook hook = g_hook.load())
        hook();
}
