#pragma once

#include <QObject>

#include <functional>
#include <map>

// Timers by id on one window, as the screens use them: setting an id that
// runs already restarts it with the new interval; each expiry calls the
// window's timer handler with the id, on the window's thread.
class CWindowTimers : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(unsigned id)>;

    CWindowTimers(QObject* window, Handler handler);

    void SetTimer(unsigned id, unsigned milliseconds);
    // False when no timer of that id runs.
    bool KillTimer(unsigned id);
    bool IsRunning(unsigned id) const { return m_timers.count(id) != 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    Handler m_handler;
    std::map<unsigned, int> m_timers; // id -> Qt timer
};
