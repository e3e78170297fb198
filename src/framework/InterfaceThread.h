#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

// The interface thread is the thread of the QApplication.
bool IsInterfaceThread();

// Installs the platform's message-pump hook: on the interface thread it
// handles every pending event (including messages sent from workers); on
// any other thread it does nothing.
void InstallInterfaceMessagePump();

// Runs the function on the thread of the context object, later, from its event
// loop (or the next message pump there). Worker threads change widgets only
// this way. Dropped when the context goes away first.
void RunOnInterfaceThread(QObject* context, std::function<void()> work);
// Runs the function at once on the interface thread, else queues it there as
// RunOnInterfaceThread does.
void RunNowOrOnInterfaceThread(QObject* context, std::function<void()> work);

// Handles window messages until the given time has passed. On the interface
// thread it waits for events rather than spinning; a quit request ends the
// wait early and stays in force for the main event loop. Other threads own no
// windows and simply wait.
void PumpMessagesFor(uint32_t milliseconds);
