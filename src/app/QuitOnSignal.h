#pragma once

#include <QObject>

class QSocketNotifier;
class QTimer;

// Ends the program as its main window's closing would when the session or
// a service manager asks it to stop (SIGTERM, SIGINT, SIGHUP): the workers
// are stopped and joined and the units logged off, instead of the process
// dying with its links half open. The signal handler sets the program's stop
// request (ProgramStop.h), which every connect, log-on and load under way
// sees at once on whatever thread it runs, and writes the signal to a pipe;
// the interface thread reads it, logs the stop once, closes every dialog and
// message box that is open or opens later, and leaves the event loops. A
// signal during start-up ends its dialogs only, so the caller asks
// Requested() before it runs the main loop. One object at a time, made after
// the QApplication.
class CQuitOnSignal : public QObject {
public:
    CQuitOnSignal();
    ~CQuitOnSignal() override;
    CQuitOnSignal(const CQuitOnSignal&) = delete;
    CQuitOnSignal& operator=(const CQuitOnSignal&) = delete;

    bool Requested() const;

private:
    void OnSignal();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_closer = nullptr; // after a stop: closes each dialog that shows
    bool m_logged = false;
};
