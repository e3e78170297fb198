#include "framework/InterfaceThread.h"

#include "framework/QueueHandOver.h"
#include "platform/MessagePump.h"
#include "platform/Tick.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

bool IsInterfaceThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application && application->thread() == QThread::currentThread();
}

namespace {

void PumpInterfaceThread()
{
    if (IsInterfaceThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace

void InstallInterfaceMessagePump()
{
    InstallMessagePump(&PumpInterfaceThread);
}

namespace {

// Work handed over through Qt's event queue (QueueHandOver.h): released
// once built, acquired where it runs, and where it goes unrun (its context
// destroyed first).
struct SHandedWork {
    explicit SHandedWork(std::function<void()> function)
        : work(std::move(function))
    {
        HandOverQueued(this);
    }
    ~SHandedWork() { TakeOverQueued(this); }
    SHandedWork(const SHandedWork&) = delete;
    SHandedWork& operator=(const SHandedWork&) = delete;

    std::function<void()> work;
};

} // namespace

void RunOnInterfaceThread(QObject* context, std::function<void()> work)
{
    if (!context)
        return;
    auto handed = std::make_shared<SHandedWork>(std::move(work));
    // Qt's copy of the call is made inside the post. The call takes the only
    // reference: the work is freed on the thread it ran on (or where Qt drops
    // it), never on this one after the interface thread ran it, unseen here.
    [[maybe_unused]] CUncheckedByThreadSanitizer unchecked;
    QMetaObject::invokeMethod(
        context,
        [handed = std::move(handed)] {
            TakeOverQueued(handed.get());
            handed->work();
        },
        Qt::QueuedConnection);
}

void RunNowOrOnInterfaceThread(QObject* context, std::function<void()> work)
{
    if (IsInterfaceThread())
        work();
    else
        RunOnInterfaceThread(context, std::move(work));
}

namespace {

// How long a pump under a standing quit request waits before it returns.
constexpr uint32_t kStandingQuitPause = 5;

} // namespace

void PumpMessagesFor(uint32_t milliseconds)
{
    if (!IsInterfaceThread()) {
        Sleep(milliseconds);
        return;
    }
    const uint32_t start = GetTickCount();
    for (;;) {
        const uint32_t elapsed = TicksSince(start);
        if (elapsed >= milliseconds)
            return;
        bool timedOut = false;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        timer.start(static_cast<int>(milliseconds - elapsed));
        loop.exec();
        // QCoreApplication::quit() ends every running loop and leaves the
        // main loop's exit request standing; stop pumping so it is honoured.
        // A request that stands (one that came once the main loop had ended,
        // as the closing of the last window posts one) ends every loop at
        // once: what is pending is still handled, as the exit waits for a
        // worker that waits for its sent message, and no caller spins.
        if (!timedOut) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            Sleep(std::min<uint32_t>(kStandingQuitPause, milliseconds - elapsed));
            return;
        }
    }
}
