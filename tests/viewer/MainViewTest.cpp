// The main view in the frame, through its widgets: the form's controls, the
// button rules with a worker driven through its events, Stop and Record, the
// Viewing right, the frame's disconnect, and the view's destruction while a
// worker runs.
#include "ViewerFixture.h"

#include "framework/CommandIds.h"
#include "shell/KelmViewApp.h"
#include "shell/PasswordListData.h"
#include "site/model/SystemData.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A live worker that runs until Stop, counting its passes.
CMainViewCore::LiveProc LiveLoop(std::atomic<int>& passes)
{
    // The lambda keeps a reference to the counter, so the worker must end before the test's local
    // counter goes out of scope. The loop ends when the session's run event is reset, at most one
    // 2 ms sleep later.
    return [&passes](CLiveSession& session, const SLiveStartOptions&) {
        while (session.RunEvent().IsSet()) {
            ++passes;
            std::this_thread::sleep_for(2ms);
        }
    };
}

// The four states in the order live, history, record, stop. The defaulted comparison checks a
// whole rule at once: {false, false, true, true} is what a running live worker gives before Record
// is pressed.
struct SButtons {
    bool live, history, record, stop;
    bool operator==(const SButtons&) const = default;
};

class MainViewTest : public ViewerFixture {
protected:
    SButtons Buttons() const
    {
        return {m_view->ViewLiveButton()->isEnabled(), m_view->ViewHistoryButton()->isEnabled(),
                m_view->RecordButton()->isEnabled(), m_view->StopButton()->isEnabled()};
    }

    // Usable only where the live button is expected to follow the connection, so with the Viewing
    // right and no worker running. Otherwise the wait for that button runs out and fails the test.
    void SetConnected(bool connected)
    {
        // The id is that of the command offered next, not of the state: connected is set with the
        // Disconnect id.
        m_frame->SetConnectedState(connected ? ID_TB_DISCONNECT : ID_TB_CONNECT);
        // The frame tells the active view, which applies its rules.
        ASSERT_TRUE(WaitUntil([&] { return Buttons().live == connected; }));
    }
};

} // namespace

TEST_F(MainViewTest, FormHasItsControlsAndTheImageWindowReplacesTheArea)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_view->FormId(), static_cast<unsigned>(IDD_MAIN_VIEW));
    EXPECT_EQ(m_frame->MainView(), static_cast<IMainView*>(m_view));
    EXPECT_EQ(m_view->findChildren<QGroupBox*>().size(), 0); // the group box is gone
    CIGearWnd* window = m_view->ImageWindow();
    EXPECT_EQ(window->windowTitle(), "Full Image");
    EXPECT_EQ(window->objectName(), "control1016");
    EXPECT_TRUE(window->isVisible());
    const std::optional<SEdges> area = m_view->Core().Picture().ImageArea();
    ASSERT_TRUE(area);
    EXPECT_EQ(window->geometry(), QRect(area->left, area->top, area->Width(), area->Height()));
    EXPECT_GT(area->Width(), 400);
    EXPECT_EQ(m_frame->PaneText(1), "Disconnected");
    EXPECT_EQ(m_view->FrameStatus()->text(), "");
    EXPECT_FALSE(m_view->WaitForTriggerButton()->isVisible());
    EXPECT_FALSE(m_view->WaitForTriggerButton()->isEnabled());
    EXPECT_FALSE(m_view->TextPanel()->isVisible());
    EXPECT_FALSE(m_view->ScanList()->isVisible());
    // The blank cell is black, 720 x 279.
    ASSERT_TRUE(m_view->Core().Picture().DeliverEmptyCell(ID_QUAD_CAM, 1, m_run));
    EXPECT_EQ(First().Width(), 720);
    EXPECT_EQ(First().Height(), 279);
    EXPECT_TRUE(First().Blank);
    EXPECT_EQ(First().Bits()[0], 0);
    m_view->Core().Picture().WakeDelivery();
    // Delivering a cell enables nothing by itself: without a connection all four stay off.
    EXPECT_EQ(Buttons(), (SButtons{false, false, false, false}));
}

TEST_F(MainViewTest, ButtonRulesStopAndRecordWithALiveWorker)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    std::atomic<int> passes{0};
    // Set before the live button is clicked, so that the click starts this loop and no unit has to
    // send pictures.
    m_view->Core().SetLiveProc(LiveLoop(passes));
    SetConnected(true);
    EXPECT_EQ(Buttons(), (SButtons{true, true, false, false}));

    m_view->ViewLiveButton()->click();
    EXPECT_TRUE(m_view->Core().IsWorkerRunning(EViewWorker::Live));
    EXPECT_EQ(Buttons(), (SButtons{false, false, true, true}));
    // More than three passes show that the worker is going round its loop and was not merely
    // marked as started.
    ASSERT_TRUE(WaitUntil([&] { return passes.load() > 3; }));

    // Record is enabled only while live images run, and not again until Stop.
    m_view->RecordButton()->click();
    EXPECT_EQ(Buttons(), (SButtons{false, false, false, true}));
    // The frame number is set by hand, as the test's loop records nothing. Stopping then reports
    // it as both position and length: 7 gives "Frame 7 of 7".
    m_view->Core().Movie().SetCurrentFrame(7);
    m_view->StopButton()->click();
    // Stop turns both buttons off within the click. Live and History come back only once the
    // worker's end has been handled, hence the wait below.
    EXPECT_FALSE(m_view->RecordButton()->isEnabled());
    EXPECT_FALSE(m_view->StopButton()->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return Buttons() == SButtons{true, true, false, false}; }));
    EXPECT_EQ(m_view->FrameStatus()->text(), "Frame 7 of 7");
    EXPECT_FALSE(m_view->Core().IsRecording());

    // The menu's "&Live Images" follows the same rule.
    EXPECT_TRUE(m_frame->Router().State(ID_LIVE_IMAGES).enabled);
    EXPECT_TRUE(m_frame->Router().Execute(ID_LIVE_IMAGES));
    EXPECT_TRUE(m_view->Core().IsWorkerRunning(EViewWorker::Live));
    EXPECT_FALSE(m_frame->Router().State(ID_LIVE_IMAGES).enabled);

    // The frame's Disconnect stops it and leaves the buttons off.
    EXPECT_TRUE(m_frame->Router().Execute(ID_TB_DISCONNECT));
    // Checked without waiting: the worker must have ended by the time the Disconnect command
    // returns. Only the buttons may follow later.
    EXPECT_FALSE(m_view->Core().IsWorkerRunning(EViewWorker::Live));
    EXPECT_FALSE(m_frame->IsConnected());
    ASSERT_TRUE(WaitUntil([&] { return Buttons() == SButtons{false, false, false, false}; }));
}

TEST_F(MainViewTest, StopWithHistoryAndPlaybackRunningStopsOnlyHistory)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    // The kind is captured by value, because the returned worker runs after this outer lambda's
    // parameter is gone. Each worker watches the run event of its own kind, so one can be stopped
    // without the other.
    const auto loop = [](EViewWorker kind) {
        return [kind](CMainViewCore& view) {
            while (view.RunEvent(kind).IsSet())
                std::this_thread::sleep_for(2ms);
        };
    };
    ASSERT_TRUE(m_view->Core().StartWorker(EViewWorker::History, loop(EViewWorker::History)));
    ASSERT_TRUE(m_view->Core().StartWorker(EViewWorker::Playback, loop(EViewWorker::Playback)));
    // The workers were started through the core and not by a button, so the button rules are
    // applied by hand.
    m_view->UpdateButtons();
    EXPECT_TRUE(m_view->StopButton()->isEnabled());
    m_view->StopButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !m_view->Core().IsWorkerRunning(EViewWorker::History); }));
    // Playback looks at its event every 2 ms, so 50 ms is ample for it to end if the first Stop
    // had reached it too. Without the pause the next check could pass too early.
    QTest::qWait(50);
    EXPECT_TRUE(m_view->Core().IsWorkerRunning(EViewWorker::Playback));
    // Clicking a disabled button does nothing in Qt, so the second Stop has to wait until the
    // button is enabled again.
    ASSERT_TRUE(WaitUntil([&] { return m_view->StopButton()->isEnabled(); }));
    m_view->StopButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !m_view->Core().IsWorkerRunning(EViewWorker::Playback); }));
}

TEST_F(MainViewTest, WithoutTheViewingRightNoImagesAreViewed)
{
    CPasswordListData users;
    users.ParseLine("bob\t14\tpw", '\t');
    ASSERT_TRUE(users.Save());
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    std::atomic<int> passes{0};
    m_view->Core().SetLiveProc(LiveLoop(passes));
    // Called directly, because SetConnected would wait for a live button that must stay disabled
    // here.
    m_frame->SetConnectedState(ID_TB_DISCONNECT);
    // The expected state equals the one before connecting, so there is no change to wait for. The
    // pause gives the frame's message time to reach the view.
    QTest::qWait(50);
    EXPECT_EQ(Buttons(), (SButtons{false, false, false, false}));
    EXPECT_FALSE(m_frame->Router().State(ID_LIVE_IMAGES).enabled);
    // The handler is called past the disabled button, to show that the right is also enforced
    // behind the widgets.
    m_view->OnViewLive();
    EXPECT_FALSE(m_view->Core().IsWorkerRunning(EViewWorker::Live));
    EXPECT_FALSE(m_view->Core().MayViewImages());
}

TEST_F(MainViewTest, LostLinkDisconnectsAndResetsTheFrame)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    std::atomic<int> passes{0};
    m_view->Core().SetLiveProc(LiveLoop(passes));
    SetConnected(true);
    // Set to something other than the single camera first, so that the reset checked below is a
    // visible change.
    m_frame->SetDisplayMode(ID_QUAD_CAM);
    m_view->OnViewLive();
    // In place before the message is posted, so that the box raised while events are processed is
    // recorded and does not wait for an operator.
    CScriptedMessageBoxes boxes;
    PostWindowMessage(m_view, UpdateButtonsMessage(), kButtonsLinkLost, 0);
    ASSERT_TRUE(WaitUntil([&] { return !m_frame->IsConnected(); }));
    EXPECT_FALSE(m_view->Core().IsWorkerRunning(EViewWorker::Live));
    EXPECT_EQ(m_frame->DisplayMode(), static_cast<unsigned>(ID_SINGLE_CAM));
    EXPECT_EQ(Buttons(), (SButtons{false, false, false, false}));
    // The operator is told, in a box and on the status bar.
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 1; }));
    EXPECT_EQ(boxes.Shown()[0].caption, "Connection Lost");
    EXPECT_TRUE(boxes.Shown()[0].text.endsWith("The link to a unit was lost: the site was disconnected."))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_EQ(m_frame->PaneText(0), "The link to a unit was lost: the site was disconnected.");
    EXPECT_EQ(m_frame->PaneText(1), "Disconnected");
}

// A worker that goes on sending its frames while the frame (and with it the
// main view) is destroyed: the view cancels and joins it first.
TEST_F(MainViewTest, DestroyingTheFrameWhileAWorkerSendsFrames)
{
    StartViewer();
    ASSERT_FALSE(HasFatalFailure());
    std::atomic<int> sent{0};
    std::atomic<bool> ended{false};
    ASSERT_TRUE(m_view->Core().StartWorker(EViewWorker::Playback, [&](CMainViewCore& view) {
        SPictureFrame frame;
        while (view.RunEvent(EViewWorker::Playback).IsSet()) {
            frame.first.Create(360, 144);
            view.Picture().DeliverMovieFrame(frame);
            view.SendToView(DisplayImageMessage(), kDisplayMovieFrame);
            ++sent;
        }
        // After being cancelled the worker stays busy for 50 ms and delivers once more, so the
        // picture must still exist then. A destructor that cancelled without joining would return
        // before the flag is set.
        std::this_thread::sleep_for(50ms);
        view.Picture().DeliverMovieFrame(frame);
        ended = true;
    }));
    // Several frames have gone out by now, so the frame is destroyed in the middle of the stream.
    ASSERT_TRUE(WaitUntil([&] { return sent.load() > 5; }));
    m_frame.reset();
    // Read straight after the reset with no wait, so it holds only if destruction blocked until
    // the worker had finished. The join also keeps the captured locals valid.
    EXPECT_TRUE(ended.load());
}

// The program's start-up takes its main view from the viewer and hands it the
// command line's unattended session.
TEST(MainViewStartUp, ProgramStartsWithTheViewersMainView)
{
    // Declared first and so destroyed last, after the program that uses its data folder.
    TempHome home;
    CPasswordListData users;
    users.ParseLine("bob\t15\tpw", '\t');
    ASSERT_TRUE(users.Save());
    CScriptedMessageBoxes boxes;
    CKelmViewApp app;
    app.SetDesktopDataFolder(home.File("data"));
    // Needed before InitInstance, which creates the main view that the cast below expects.
    app.SetFormFactory(&CreateViewerForm);
    ASSERT_TRUE(app.InitInstance({"/User:bob", "/Password:pw", "/Customer:Acme", "/Site:North", "/View:4"}));
    auto* view = qobject_cast<CMainView*>(app.MainFrame()->ActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(app.MainFrame()->MainView(), static_cast<IMainView*>(view));
    EXPECT_TRUE(view->Session().Unattended());
    EXPECT_EQ(view->Session().Customer(), "Acme");
    EXPECT_EQ(view->Session().Site(), "North");
    // The switch's value is kept as text, so /View:4 is compared with "4" and not with a number.
    EXPECT_EQ(view->Session().View(), "4");
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(app.ExitInstance(), 0);
}
