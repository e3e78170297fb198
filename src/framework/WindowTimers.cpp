/*
 * Keeps one Qt timer per id and turns each expiry back into a handler call with that id.
 */
#include "framework/WindowTimers.h"

#include <QTimerEvent>

CWindowTimers::CWindowTimers(QObject* window, Handler handler)
    : QObject(window)
    , m_handler(std::move(handler))
{
}

void CWindowTimers::SetTimer(unsigned id, unsigned milliseconds)
{
    KillTimer(id);
    m_timers[id] = startTimer(static_cast<int>(milliseconds), Qt::PreciseTimer);
}

bool CWindowTimers::KillTimer(unsigned id)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return false;
    killTimer(found->second);
    m_timers.erase(found);
    return true;
}

void CWindowTimers::timerEvent(QTimerEvent* event)
{
    for (const auto& [id, timer] : m_timers) {
        if (timer == event->timerId()) {
            // The handler may set or kill this very timer, which erases the map entry that id
            // refers to, so it works on a copy and the loop ends right after the call.
            const unsigned fired = id;
            m_handler(fired);
            return;
        }
    }
}
