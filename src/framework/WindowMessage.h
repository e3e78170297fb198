#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// Registered window messages: a name, kept exactly as the program spells it,
// maps once to an id. Posting queues the message to a window; sending from
// another thread blocks until the window's thread has handled it, which it
// does in its event loop or while it pumps messages in a bounded wait.

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// The id of the named message: the same name always gives the same id (ids
// start at 0xC000, above every fixed command and message number).
unsigned RegisterWindowMessage(const std::string& name);
// The name an id was registered under, empty for an unknown id.
std::string RegisteredMessageName(unsigned id);

// Queues the message to the window; false without a window.
bool PostWindowMessage(QObject* window, unsigned id, WPARAM wParam, LPARAM lParam);
// Has the window handle the message and returns its answer. On the window's
// own thread the handler runs at once; from any other thread the call waits
// until the window's thread has run it (0 when the window went away first or
// has no handler for the id).
LRESULT SendWindowMessage(QObject* window, unsigned id, WPARAM wParam, LPARAM lParam);

// The registered-message handlers of one window. Created as a child of the
// window, it picks the messages out of the window's events.
class CMessageMap : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<LRESULT(WPARAM, LPARAM)>;

    explicit CMessageMap(QObject* window);

    void On(unsigned id, Handler handler);
    void On(const std::string& name, Handler handler) { On(RegisterWindowMessage(name), std::move(handler)); }
    bool Handles(unsigned id) const { return m_handlers.count(id) != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::map<unsigned, Handler> m_handlers;
};
