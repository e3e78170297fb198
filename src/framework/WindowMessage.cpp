/*
 * Carries numbered messages to a window as Qt events, either posted or sent with an answer
 * awaited. Both ways wrap the id and parameters in a CWindowMessageEvent, which a CMessageMap
 * installed on the window catches as an event filter and passes to the handler set for that id. A
 * sender shares a SendState with its event and, from another thread, blocks until a handler has
 * answered or the event is destroyed. The window's thread must therefore keep handling events
 * while others send to it.
 */
#include "framework/WindowMessage.h"

#include "framework/QueueHandOver.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <mutex>

namespace {

constexpr unsigned kFirstRegisteredId = 0xC000;

// The two maps mirror each other and change together under the one mutex.
struct Registry {
    std::mutex mutex;
    std::map<std::string, unsigned> ids;
    std::map<unsigned, std::string> names;
};

Registry& Messages()
{
    static Registry registry;
    return registry;
}

// What a sender waits on until the window's thread has handled its message.
struct SendState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    LRESULT result = 0;

    void Finish(LRESULT value)
    {
        std::lock_guard lock(mutex);
        // The first answer counts: the event's destructor calls this again with 0, which must not
        // replace what the handler returned.
        if (finished)
            return;
        result = value;
        finished = true;
        done.notify_all();
    }
};

QEvent::Type MessageEventType()
{
    static const int type = QEvent::registerEventType();
    return static_cast<QEvent::Type>(type);
}

class CWindowMessageEvent : public QEvent {
public:
    CWindowMessageEvent(unsigned id, WPARAM wParam, LPARAM lParam, std::shared_ptr<SendState> state)
        : QEvent(MessageEventType())
        , m_id(id)
        , m_wParam(wParam)
        , m_lParam(lParam)
        , m_state(std::move(state))
    {
    }
    // A message that is dropped (its window destroyed, the program ending)
    // still releases its sender. Also one that no map read was posted by
    // another thread.
    ~CWindowMessageEvent() override
    {
        TakeOverQueued(this);
        if (m_state)
            m_state->Finish(0);
    }

    void Answer(LRESULT result)
    {
        if (m_state)
            m_state->Finish(result);
    }

    unsigned m_id;
    WPARAM m_wParam;
    LPARAM m_lParam;

private:
    // Shared, because the sender may wake and return while the event is still being destroyed.
    std::shared_ptr<SendState> m_state;
};

} // namespace

unsigned RegisterWindowMessage(const std::string& name)
{
    Registry& registry = Messages();
    std::lock_guard lock(registry.mutex);
    auto found = registry.ids.find(name);
    if (found != registry.ids.end())
        return found->second;
    // Entries are not removed, so the size is the next free number: the first name gets 0xC000,
    // the second 0xC001.
    const unsigned id = kFirstRegisteredId + static_cast<unsigned>(registry.ids.size());
    registry.ids.emplace(name, id);
    registry.names.emplace(id, name);
    return id;
}

std::string RegisteredMessageName(unsigned id)
{
    Registry& registry = Messages();
    std::lock_guard lock(registry.mutex);
    auto found = registry.names.find(id);
    return found == registry.names.end() ? std::string() : found->second;
}

bool PostWindowMessage(QObject* window, unsigned id, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return false;
    auto* event = new CWindowMessageEvent(id, wParam, lParam, nullptr);
    HandOverQueued(event);
    // Qt owns the event from here and deletes it, so it must not be touched again. The true
    // returned means queued, not handled.
    QCoreApplication::postEvent(window, event);
    return true;
}

LRESULT SendWindowMessage(QObject* window, unsigned id, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return 0;
    auto state = std::make_shared<SendState>();
    // On the window's own thread a wait would block the very thread that has to answer, so the
    // event is delivered directly.
    if (window->thread() == QThread::currentThread()) {
        {
            CWindowMessageEvent event(id, wParam, lParam, state);
            QCoreApplication::sendEvent(window, &event);
        }
        return state->result;
    }
    auto* event = new CWindowMessageEvent(id, wParam, lParam, state);
    HandOverQueued(event);
    QCoreApplication::postEvent(window, event);
    std::unique_lock lock(state->mutex);
    // The condition also covers an answer that came before the wait began, and wake-ups without
    // one.
    state->done.wait(lock, [&] { return state->finished; });
    return state->result;
}

CMessageMap::CMessageMap(QObject* window)
    : QObject(window)
{
    // The map is a child of the window and goes with it; the window must not be null.
    window->installEventFilter(this);
}

void CMessageMap::On(unsigned id, Handler handler)
{
    // A second handler for the same id replaces the first.
    m_handlers[id] = std::move(handler);
}

bool CMessageMap::eventFilter(QObject* watched, QEvent* event)
{
    // Comes before even the type is read, as another thread may have built the event.
    TakeOverQueued(event);
    if (event->type() != MessageEventType())
        return QObject::eventFilter(watched, event);
    auto* message = static_cast<CWindowMessageEvent*>(event);
    auto found = m_handlers.find(message->m_id);
    // Without a handler the event goes on to the window; if nothing answers it, its sender gets 0
    // when it is destroyed.
    if (found == m_handlers.end())
        return false;
    message->Answer(found->second(message->m_wParam, message->m_lParam));
    return true;
}
