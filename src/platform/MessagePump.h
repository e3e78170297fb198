#pragma once

// The hook that every bounded wait calls so that the interface thread keeps
// handling its window messages. The interface layer installs a function that
// processes pending events on its own thread and does nothing elsewhere; with
// nothing installed PumpMessages does nothing.
using MessagePumpHook = void (*)();

void InstallMessagePump(MessagePumpHook hook);
void PumpMessages();
