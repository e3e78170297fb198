/*
 * Checks messages and queued calls that cross from worker threads to the interface thread. Posting
 * returns at once and leaves the message for the event loop, while sending waits for the handler's
 * result. The test thread acts as the interface thread, so it must pump before work from a worker
 * can run. Waits on a worker's message have a time limit, so that a lost message fails a check.
 */
#include "framework/InterfaceThread.h"
#include "framework/WindowMessage.h"
#include "platform/ManualResetEvent.h"
#include "platform/MessagePump.h"
#include "platform/Tick.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(WindowMessage, NamesMapToStableDistinctIds)
{
    const unsigned a = RegisterWindowMessage("KelmViewMainViewDiaplayImage");
    const unsigned b = RegisterWindowMessage("KelmViewMainViewHistorySelected");
    // Registered messages start at 0xC000, above the fixed and private message numbers.
    EXPECT_GE(a, 0xC000u);
    EXPECT_NE(a, b);
    // The same name gives the same id again, which lets separate callers agree on a message by
    // name alone.
    EXPECT_EQ(a, RegisterWindowMessage("KelmViewMainViewDiaplayImage"));
    EXPECT_EQ(RegisteredMessageName(a), "KelmViewMainViewDiaplayImage");
    EXPECT_EQ(RegisteredMessageName(1), "");
}

TEST(WindowMessage, PostFromWorkerIsHandledOnInterfaceThread)
{
    QObject window;
    CMessageMap map(&window);
    const unsigned id = RegisterWindowMessage("TestPosted");
    std::atomic<bool> onInterfaceThread{false};
    std::atomic<int> handled{0};
    // Plain variables are enough here: the handler runs inside PumpMessages on this thread, and
    // they are read after that.
    WPARAM seenW = 0;
    LPARAM seenL = 0;
    map.On(id, [&](WPARAM w, LPARAM l) {
        onInterfaceThread = IsInterfaceThread();
        seenW = w;
        seenL = l;
        ++handled;
        return LRESULT(0);
    });
    std::thread worker([&] { EXPECT_TRUE(PostWindowMessage(&window, id, 7, -3)); });
    // Posting does not wait for the handler, so the worker can finish although nothing has been
    // pumped yet.
    worker.join();
    EXPECT_EQ(handled.load(), 0) << "a posted message waits for the event loop";
    const uint32_t start = GetTickCount();
    // The limit of 5000 ms turns a lost message into a failed check instead of an endless loop.
    while (handled == 0 && TicksSince(start) < 5000)
        PumpMessages();
    EXPECT_EQ(handled.load(), 1);
    EXPECT_TRUE(onInterfaceThread);
    EXPECT_EQ(seenW, 7u);
    EXPECT_EQ(seenL, -3);
}

// The interface thread waits for the worker in a bounded, pumping wait while
// the worker sends it a message: the send is handled inside the wait.
TEST(WindowMessage, SendFromWorkerDuringPumpingWaitDoesNotDeadlock)
{
    QObject window;
    CMessageMap map(&window);
    const unsigned id = RegisterWindowMessage("TestSent");
    // The added 1000 reveals the thread: 20 + 22 gives 1042 on the interface thread and 42 on any
    // other.
    map.On(id, [](WPARAM w, LPARAM l) { return static_cast<LRESULT>(w) + l + (IsInterfaceThread() ? 1000 : 0); });

    CManualResetEvent finished;
    std::atomic<LRESULT> answer{0};
    std::thread worker([&] {
        answer = SendWindowMessage(&window, id, 20, 22);
        finished.Set();
    });
    const uint32_t start = GetTickCount();
    // Each round waits up to 10 ms and then pumps, which is when the worker's send gets handled.
    // Joining the worker straight away would block both threads, each waiting for the other.
    while (!finished.Wait(10) && TicksSince(start) < 5000)
        PumpMessages();
    worker.join();
    EXPECT_TRUE(finished.IsSet());
    EXPECT_EQ(answer.load(), 1042);
}

TEST(WindowMessage, SendOnOwnThreadRunsAtOnceAndUnhandledGivesZero)
{
    QObject window;
    CMessageMap map(&window);
    const unsigned id = RegisterWindowMessage("TestDirect");
    map.On(id, [](WPARAM w, LPARAM) { return static_cast<LRESULT>(w * 2); });
    // No pumping is needed: on the window's own thread the handler is called directly, and 21 * 2
    // comes back as 42.
    EXPECT_EQ(SendWindowMessage(&window, id, 21, 0), 42);
    EXPECT_EQ(SendWindowMessage(&window, RegisterWindowMessage("TestNobody"), 1, 1), 0);
    EXPECT_EQ(SendWindowMessage(nullptr, id, 1, 1), 0);
    EXPECT_FALSE(PostWindowMessage(nullptr, id, 1, 1));
}

TEST(WindowMessage, WindowDestroyedBeforeHandlingReleasesSender)
{
    // Created on the heap so the test can destroy it while the send is still waiting.
    auto* window = new QObject;
    const unsigned id = RegisterWindowMessage("TestGone");
    CMessageMap* map = new CMessageMap(window);
    map->On(id, [](WPARAM, LPARAM) { return LRESULT(5); });
    CManualResetEvent finished;
    // Starts at -1 to tell the outcomes apart: 5 would mean the handler ran, 0 that the send was
    // released without it.
    std::atomic<LRESULT> answer{-1};
    std::thread worker([&] {
        answer = SendWindowMessage(window, id, 0, 0);
        finished.Set();
    });
    // Let the send reach the queue, then destroy the window unhandled.
    Sleep(50);
    delete window;
    // Nothing is pumped here, so only the window's destruction can have let the worker go on and
    // set the event.
    EXPECT_TRUE(finished.Wait(5000));
    worker.join();
    EXPECT_EQ(answer.load(), 0);
}

TEST(InterfaceThread, RunOnInterfaceThreadQueuesWorkerChanges)
{
    QObject context;
    std::atomic<bool> ran{false};
    std::atomic<bool> onInterfaceThread{false};
    std::thread worker([&] {
        RunOnInterfaceThread(&context, [&] {
            onInterfaceThread = IsInterfaceThread();
            ran = true;
        });
    });
    worker.join();
    // The worker has ended, but its change is still queued until this thread pumps.
    EXPECT_FALSE(ran.load());
    PumpMessagesFor(50);
    EXPECT_TRUE(ran.load());
    EXPECT_TRUE(onInterfaceThread.load());
}

TEST(InterfaceThread, PumpMessagesForWaitsItsTimeAndHandlesMessages)
{
    QObject window;
    CMessageMap map(&window);
    const unsigned id = RegisterWindowMessage("TestDuringPump");
    int handled = 0;
    map.On(id, [&](WPARAM, LPARAM) {
        ++handled;
        return LRESULT(0);
    });
    // A post from the interface thread itself is queued too, and the timed pump below handles it.
    PostWindowMessage(&window, id, 0, 0);
    const uint32_t start = GetTickCount();
    PumpMessagesFor(120);
    const uint32_t elapsed = TicksSince(start);
    // The lower bound is exact, as the wait may not end early; the upper one is loose to allow for
    // a busy machine.
    EXPECT_GE(elapsed, 120u);
    EXPECT_LT(elapsed, 1000u);
    EXPECT_EQ(handled, 1);
}

TEST(InterfaceThread, PumpMessagesForWaitsWithoutSpinning)
{
    // std::clock measures processor time, not elapsed time. A busy loop of 300 ms would use about
    // 0.3 s, so a limit of 0.15 s separates sleeping from spinning.
    const std::clock_t cpuBefore = std::clock();
    PumpMessagesFor(300);
    const double cpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    EXPECT_LT(cpuSeconds, 0.15) << "the wait burnt processor time";
}

TEST(InterfaceThread, PumpMessagesForOnWorkerJustWaits)
{
    std::atomic<uint32_t> elapsed{0};
    std::thread worker([&] {
        const uint32_t start = GetTickCount();
        // Off the interface thread the call must still last its full time.
        PumpMessagesFor(60);
        elapsed = TicksSince(start);
    });
    worker.join();
    EXPECT_GE(elapsed.load(), 60u);
}
