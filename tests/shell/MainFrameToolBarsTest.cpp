/*
 * Tests the tool bars of the main frame: which buttons and choices are enabled, what they post to
 * the installed form, and how they follow state set from outside, partly from worker threads.
 * Start builds a frame, logs a user on through the real dialog and hooks a recorder into the main
 * view. A test then sets a state, clicks or presses keys, and compares the recorded messages,
 * which Posted hands over and clears. Start is called by each test rather than by SetUp, so
 * settings, environment and simulated units can be prepared before the frame exists.
 */
#include "controls/CheckComboBox.h"
#include "framework/CommandIds.h"
#include "framework/WindowMessage.h"
#include "platform/TcpSocket.h"
#include "shell/CameraToolBar.h"
#include "shell/EmptyMainView.h"
#include "shell/MainFrame.h"
#include "shell/MainToolBar.h"
#include "shell/Password.h"
#include "shell/ToolBarImages.h"
#include "shell/VideoToolBar.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"
#include "support/SimSite.h"
#include "support/TempHome.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <cstdlib>
#include <future>

#include <gtest/gtest.h>

namespace {

// One message as the form received it. The defaulted comparison lets whole sequences be checked at
// once, so a surplus, missing or reordered message fails the test.
struct SPosted {
    unsigned id;
    int wParam;
    int lParam;
    bool operator==(const SPosted&) const = default;
};

// Helpers shared by the tool bar tests. Buttons and choices are found by object names built from
// their command numbers, so renaming those objects in the frame would break the lookups here.
class MainFrameToolBarsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The two users differ in their rights, 5 for ann and 3 for cy. Image settings are open to
        // ann and closed to cy.
        CPasswordListData users;
        users.ParseLine("ann\t5\tsecret", '\t');
        users.ParseLine("cy\t3\tpw", '\t');
        ASSERT_TRUE(users.Save());
    }

    // A frame logged on as the user, showing the (empty) main view, whose
    // posted messages of the tool bars are recorded.
    void Start(const char* user = "ann", const char* password = "secret")
    {
        frame = std::make_unique<CMainFrame>();
        // Queued before the push below, which opens the dialog and does not return until it is
        // answered.
        driver.Then([=](QWidget* dialog) {
            auto* logOn = qobject_cast<CPassword*>(dialog);
            ASSERT_NE(logOn, nullptr);
            QTest::keyClicks(logOn->UserNameEdit(), user);
            QTest::keyClicks(logOn->PasswordEdit(), password);
            logOn->Buttons()->button(QDialogButtonBox::Ok)->click();
        });
        frame->resize(1000, 600);
        main = qobject_cast<CEmptyMainView*>(frame->PushFormView(IDD_MAIN_VIEW, false));
        // A failed assertion here leaves Start but not the calling test, which would go on with a
        // null main view.
        ASSERT_NE(main, nullptr);
        Record(main);
        frame->Router().UpdateCommands();
    }

    void Record(CKVFormView* view)
    {
        // Hooks the whole number range, both ends included, so an unexpected message from a
        // neighbouring command is recorded too. A command numbered outside this range would go
        // unseen.
        for (unsigned id = ID_TB_CONNECT; id <= ID_MOVIE_PLAY; ++id)
            view->Messages().On(id, [this, id](WPARAM w, LPARAM l) {
                // The value travels in an unsigned-style parameter; casting through a signed type
                // of the same width brings a play rate of -1 back as -1.
                posted.push_back({id, static_cast<int>(static_cast<intptr_t>(w)), static_cast<int>(l)});
                return LRESULT(0);
            });
    }

    // The messages posted since the last call.
    std::vector<SPosted> Posted()
    {
        // Messages are posted, not sent, so the event queue is emptied first. The exchange then
        // leaves an empty list, and the next call reports only what came after this one.
        QCoreApplication::processEvents();
        return std::exchange(posted, {});
    }

    QAction* Button(unsigned id) const { return frame->findChild<QAction*>(QStringLiteral("button%1").arg(id)); }
    bool Enabled(unsigned id) const
    {
        // Brings the buttons up to date first, so the answer reflects a state set just before. An
        // unknown number fails the test and counts as disabled.
        frame->Router().UpdateCommands();
        QAction* button = Button(id);
        EXPECT_NE(button, nullptr) << id;
        return button && button->isEnabled();
    }
    void Click(unsigned id)
    {
        QAction* action = Button(id);
        ASSERT_NE(action, nullptr);
        QWidget* button = nullptr;
        // An action has no place on the screen, so the tool button showing it is looked up and
        // gets a real mouse click, taking the same way as the user.
        for (QObject* object : action->associatedObjects())
            if (auto* tool = qobject_cast<QToolButton*>(object))
                button = tool;
        ASSERT_NE(button, nullptr);
        // Click does not refresh the states itself. A disabled button would swallow the click, and
        // the test would then fail later with a less clear message.
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QComboBox* Combo(unsigned id) const { return frame->findChild<QComboBox*>(QStringLiteral("combo%1").arg(id)); }
    // Chooses an entry the way the user does, with the keyboard.
    void Choose(QComboBox* combo, Qt::Key key) { QTest::keyClick(combo, key); }

    TempHome home;
    CModalDriver driver;
    std::unique_ptr<CMainFrame> frame;
    CEmptyMainView* main = nullptr;
    std::vector<SPosted> posted;
};

} // namespace

TEST_F(MainFrameToolBarsTest, StartShowsTheHundredPercentEntriesAndTheStartingButtons)
{
    Start();
    QComboBox* zoom = Combo(ID_ZOOM_COMBO);
    QComboBox* size = Combo(ID_SIZE_COMBO);
    ASSERT_NE(zoom, nullptr);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(zoom->currentText(), "100%");
    EXPECT_EQ(size->currentText(), "100%");
    EXPECT_EQ(zoom->count(), 8);
    EXPECT_EQ(zoom->itemText(7), "1000%");
    // The number behind the text is what gets posted; the text with its percent sign is for
    // display.
    EXPECT_EQ(zoom->itemData(7).toInt(), 1000);
    EXPECT_EQ(size->itemText(2), "25%");
    EXPECT_FALSE(zoom->isEnabled()) << "no image shown";
    EXPECT_TRUE(size->isEnabled());
    // The size list runs from 100% down to 25%, so the starting entry is the largest and only the
    // step down is open.
    EXPECT_FALSE(Enabled(ID_SIZE_UP));
    EXPECT_TRUE(Enabled(ID_SIZE_DOWN));
    EXPECT_FALSE(Enabled(ID_ZOOM_IN));
    // Both zoom buttons are off, although 100% lies in the middle of the list, because no image is
    // shown.
    EXPECT_FALSE(Enabled(ID_ZOOM_OUT));

    EXPECT_TRUE(Button(ID_TB_CONNECT)->isVisible());
    EXPECT_FALSE(Button(ID_TB_DISCONNECT)->isVisible());
    EXPECT_TRUE(Enabled(ID_TB_CONNECT));
    for (unsigned id : {ID_UPDATE_DATA, ID_MOVIE_FIRST, ID_MOVIE_PLAY, ID_SINGLE_CAM})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(ID_INTERLACE));
    EXPECT_TRUE(Button(ID_INTERLACE)->isChecked()) << "interlace is on by default";
    EXPECT_FALSE(Button(ID_FLIP_VIDEO)->isChecked());
    EXPECT_TRUE(Button(ID_SINGLE_CAM)->isChecked());

    // The video choices get their first entry; the play rate starts at Real.
    EXPECT_EQ(Combo(ID_FRAMES_COMBO)->currentText(), "5");
    // Movie commands carry "Real" as -1 and "Full" as 0, as the movie test shows.
    EXPECT_EQ(Combo(ID_PLAY_RATE_COMBO)->currentText(), "Real");
    EXPECT_EQ(Combo(ID_PLAY_RATE_COMBO)->count(), 19);
    EXPECT_EQ(Combo(ID_PLAY_RATE_COMBO)->itemText(0), "Full");
    EXPECT_EQ(Combo(ID_PLAY_RATE_COMBO)->itemData(9).toInt(), -110);

    // The standard bar: Cut, Copy and Paste have no handler.
    for (unsigned id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Button(ID_FILE_OPEN)->icon().isNull());
    EXPECT_EQ(Button(ID_ZOOM_IN)->toolTip(), "Zoom In");
}

TEST_F(MainFrameToolBarsTest, ZoomStepsTellTheViewAndStopAtBothEnds)
{
    Start();
    QComboBox* zoom = Combo(ID_ZOOM_COMBO);
    // Tells the bars that an image is shown and at which zoom; 800 is an entry of the list and is
    // selected as it is.
    frame->SetImageState(true, 800);
    EXPECT_EQ(zoom->currentText(), "800%");
    EXPECT_TRUE(zoom->isEnabled());
    EXPECT_TRUE(Enabled(ID_ZOOM_IN));

    Click(ID_ZOOM_IN);
    // The button's own number is not posted. The view receives the zoom choice with the new
    // percentage, just as if the user had picked 1000% from the list.
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_ZOOM_COMBO, 1000, 0}}));
    EXPECT_EQ(zoom->currentText(), "1000%");
    EXPECT_FALSE(Enabled(ID_ZOOM_IN));
    EXPECT_TRUE(Enabled(ID_ZOOM_OUT));

    // Chosen by the user: the first entry.
    zoom->setFocus();
    // The key press goes through the widget and counts as the user's choice, so it must post like
    // the buttons do.
    Choose(zoom, Qt::Key_Home);
    EXPECT_EQ(zoom->currentText(), "25%");
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_ZOOM_COMBO, 25, 0}}));
    EXPECT_FALSE(Enabled(ID_ZOOM_OUT));
    EXPECT_TRUE(Enabled(ID_ZOOM_IN));

    // From 25% one step leads to 50%, and one step back to 25%, where zooming out is closed again.
    Click(ID_ZOOM_IN);
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_ZOOM_COMBO, 50, 0}}));
    EXPECT_TRUE(Enabled(ID_ZOOM_OUT)) << "leaving the first entry allows zooming out";
    Click(ID_ZOOM_OUT);
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_ZOOM_COMBO, 25, 0}}));
    EXPECT_FALSE(Enabled(ID_ZOOM_OUT));

    // Without an image the zoom buttons and choice are off.
    frame->SetImageState(false, -1);
    EXPECT_FALSE(Enabled(ID_ZOOM_IN));
    EXPECT_FALSE(zoom->isEnabled());
}

TEST_F(MainFrameToolBarsTest, ImageStateZoomSelectsTheNextLargerEntryOnce)
{
    Start();
    QComboBox* zoom = Combo(ID_ZOOM_COMBO);
    frame->SetImageState(true, 150);
    // 150 is not in the list; 200 is the first entry that is at least as large.
    EXPECT_EQ(zoom->currentText(), "200%");
    // Later passes leave the user's choice alone.
    zoom->setCurrentIndex(0);
    // The update pass runs again and again while the program is idle. If it applied the image's
    // zoom each time, the user could never keep another entry.
    frame->Router().UpdateCommands();
    EXPECT_EQ(zoom->currentText(), "25%");
    // The same zoom again changes nothing.
    frame->SetImageState(true, 150);
    EXPECT_EQ(zoom->currentText(), "25%");
    // The largest entry is 1000, so 2000 finds no match and the selection stays where the user
    // left it.
    frame->SetImageState(true, 2000);
    EXPECT_EQ(zoom->currentText(), "25%") << "no entry is large enough";

    // From the image viewer's worker: the bar follows on the interface thread.
    std::async(std::launch::async, [&] { frame->SetImageState(true, 400); }).get();
    // The worker has finished by now, but the choice may change only on the interface thread,
    // which happens while WaitUntil runs events.
    ASSERT_TRUE(WaitUntil([&] { return zoom->currentText() == QString("400%"); }));
}

TEST_F(MainFrameToolBarsTest, SizeStepsRunTowardsTheSmallerEntries)
{
    Start();
    QComboBox* size = Combo(ID_SIZE_COMBO);
    // Down moves forward in the list, from entry 0 (100%) to entry 1 (50%); the next click reaches
    // entry 2 (25%), the end.
    Click(ID_SIZE_DOWN);
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_SIZE_COMBO, 50, 0}}));
    EXPECT_TRUE(Enabled(ID_SIZE_UP));
    EXPECT_TRUE(Enabled(ID_SIZE_DOWN));
    Click(ID_SIZE_DOWN);
    EXPECT_EQ(size->currentText(), "25%");
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_SIZE_COMBO, 25, 0}}));
    EXPECT_FALSE(Enabled(ID_SIZE_DOWN));
    Click(ID_SIZE_UP);
    Click(ID_SIZE_UP);
    // Two clicks were made without reading in between, so both messages are here, in the order of
    // the clicks.
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_SIZE_COMBO, 50, 0}, {ID_SIZE_COMBO, 100, 0}}));
    EXPECT_FALSE(Enabled(ID_SIZE_UP));
    EXPECT_TRUE(Enabled(ID_SIZE_DOWN));

    size->setFocus();
    // End means the last entry, which is the smallest size, so Up opens and Down closes.
    Choose(size, Qt::Key_End);
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_SIZE_COMBO, 25, 0}}));
    EXPECT_TRUE(Enabled(ID_SIZE_UP));
    EXPECT_FALSE(Enabled(ID_SIZE_DOWN));
}

TEST_F(MainFrameToolBarsTest, CameraLayoutsFollowTheCameraCountAndTheDisplayMode)
{
    Start();
    // Five live cameras open the layouts up to nine but not twelve; with ten cameras, further
    // down, twelve opens as well.
    frame->SetCameraLayoutState(true, 5);
    EXPECT_TRUE(frame->IsLive());
    for (unsigned id : {ID_SINGLE_CAM, ID_QUAD_CAM, ID_NINE_CAM})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(ID_TWELVE_CAM));
    QComboBox* cameras = Combo(ID_CAMERA_COMBO);
    EXPECT_TRUE(cameras->isEnabled());

    Click(ID_QUAD_CAM);
    EXPECT_EQ(frame->DisplayMode(), unsigned(ID_QUAD_CAM));
    EXPECT_TRUE(Button(ID_QUAD_CAM)->isChecked());
    EXPECT_FALSE(Button(ID_SINGLE_CAM)->isChecked());
    // Picking one camera makes sense only in the single layout, so the choice is off in the others
    // and comes back with the single one.
    EXPECT_FALSE(cameras->isEnabled());
    Click(ID_SINGLE_CAM);
    EXPECT_TRUE(cameras->isEnabled());

    frame->SetCameraLayoutState(true, 10);
    EXPECT_TRUE(Enabled(ID_TWELVE_CAM));
    // The count is still ten, so the layouts go off here because the picture is no longer live.
    // The next call checks the reverse: live, but without cameras.
    frame->SetCameraLayoutState(false, 10);
    for (unsigned id : {ID_SINGLE_CAM, ID_QUAD_CAM, ID_NINE_CAM, ID_TWELVE_CAM})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(cameras->isEnabled());
    frame->SetCameraLayoutState(true, 0);
    EXPECT_FALSE(Enabled(ID_SINGLE_CAM));

    // Only the multi-camera modes are kept; anything else is one camera.
    frame->SetDisplayMode(ID_NINE_CAM);
    EXPECT_EQ(frame->DisplayMode(), unsigned(ID_NINE_CAM));
    frame->SetDisplayMode(ID_CAMERA_COMBO);
    // The number passed belongs to a command that is no layout. It falls back to the single camera
    // rather than keeping the nine set before.
    EXPECT_EQ(frame->DisplayMode(), unsigned(ID_SINGLE_CAM));
}

TEST_F(MainFrameToolBarsTest, InterlaceAndFlipToggleAndAreStored)
{
    Start();
    // Interlace starts on and flip starts off, so one click on each ends with the opposite pair,
    // off and on.
    Click(ID_INTERLACE);
    Click(ID_FLIP_VIDEO);
    EXPECT_FALSE(frame->Interlace());
    EXPECT_TRUE(frame->FlipVideo());
    EXPECT_FALSE(Button(ID_INTERLACE)->isChecked());
    EXPECT_TRUE(Button(ID_FLIP_VIDEO)->isChecked());
    // Both start as the opposite of what is expected, so the checks can pass only if the values
    // were really read from the store.
    bool interlace = true, flip = false;
    CRegistry registry;
    ASSERT_TRUE(registry.ReadInterlace(interlace));
    ASSERT_TRUE(registry.ReadFlipVideo(flip));
    EXPECT_FALSE(interlace);
    EXPECT_TRUE(flip);
}

TEST_F(MainFrameToolBarsTest, MovieCommandsCarryThePlayRateAndTheFramesToJump)
{
    Start();
    EXPECT_FALSE(Combo(ID_FRAMES_COMBO)->isEnabled());
    // The two flags open different groups. With only the second set, First and the choice of
    // frames work but Play does not; with only the first set, Back works but Last does not.
    frame->SetMovieState(false, true);
    EXPECT_TRUE(Enabled(ID_MOVIE_FIRST));
    EXPECT_FALSE(Enabled(ID_MOVIE_PLAY));
    EXPECT_TRUE(Combo(ID_FRAMES_COMBO)->isEnabled());
    frame->SetMovieState(true, false);
    EXPECT_FALSE(Enabled(ID_MOVIE_LAST));
    EXPECT_TRUE(Enabled(ID_MOVIE_BACK));
    frame->SetMovieState(true, true);

    Click(ID_MOVIE_FORWARD_MULTI);
    Click(ID_MOVIE_PLAY);
    // The first value is the play rate, -1 for "Real", the second the number of frames to jump, 5
    // from the first entry. Play carries the frames as well.
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_MOVIE_FORWARD_MULTI, -1, 5}, {ID_MOVIE_PLAY, -1, 5}}));

    QComboBox* rate = Combo(ID_PLAY_RATE_COMBO);
    rate->setFocus();
    Choose(rate, Qt::Key_Home);
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_PLAY_RATE_COMBO, 0, 0}}));
    Choose(rate, Qt::Key_Down);
    QComboBox* frames = Combo(ID_FRAMES_COMBO);
    frames->setFocus();
    Choose(frames, Qt::Key_End);
    // One message for two choices: Down moved the rate from "Full" to 100, while End in the frames
    // list is silent and takes effect with the next movie command.
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_PLAY_RATE_COMBO, 100, 0}})) << "the frames choice posts nothing";
    Click(ID_MOVIE_BACK);
    // Both choices made above travel with the command, rate 100 and 200 frames.
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_MOVIE_BACK, 100, 200}}));

    // Nothing chosen: one frame, full speed.
    frames->setCurrentIndex(-1);
    rate->setCurrentIndex(-1);
    // Executed through the router, so this checks the values sent rather than the button.
    frame->Router().Execute(ID_MOVIE_FIRST);
    EXPECT_EQ(Posted(), (std::vector<SPosted>{{ID_MOVIE_FIRST, 0, 1}}));
}

TEST_F(MainFrameToolBarsTest, AudioChannelsAreListedAndTheChoiceReachesTheMainView)
{
    Start();
    CCheckComboBox* audio = frame->VideoToolBar()->AudioCombo();
    EXPECT_EQ(audio->GetCount(), 1);
    // The one entry present without channels is the root; its id -1 cannot be mistaken for a
    // channel.
    EXPECT_EQ(audio->GetItemId(0), -1);
    frame->SetMovieState(true, true);
    EXPECT_FALSE(audio->isEnabled()) << "only the root entry";

    CStringTable2 names;
    ASSERT_TRUE(SetTableString2(names, 1, 1, "Mic"));
    ASSERT_TRUE(SetTableString2(names, 2, 2, "Door"));
    frame->SetAudioChannels(names);
    EXPECT_EQ(audio->GetCount(), 3) << "the empty names are left out";
    // The id joins the two numbers under which the name was entered: 1 and 1 give 101, 2 and 2
    // give 202.
    EXPECT_EQ(audio->GetItemId(1), 101);
    EXPECT_EQ(audio->GetItemId(2), 202);
    // New channels start checked, so until the user changes something both are chosen.
    EXPECT_TRUE(audio->GetCheck(1) && audio->GetCheck(2));
    EXPECT_TRUE(audio->isEnabled());

    audio->ToggleDropDown();
    ASSERT_TRUE(audio->IsDroppedDown());
    // Takes the check from "Mic", entry 1 in the list; entry 0 is the root.
    audio->OnTreeCheckChanged(1, false);
    EXPECT_TRUE(main->AudioChoices().empty()) << "nothing while the drop-down is open";
    audio->ToggleDropDown();
    ASSERT_EQ(main->AudioChoices().size(), 1u);
    // One row for each first number. "Mic" at 1, 1 was unchecked and gives {0}; the second row has
    // 0 for the nameless place 2, 1 and 1 for "Door" at 2, 2.
    EXPECT_EQ(main->AudioChoices()[0], (std::vector<std::vector<int>>{{0}, {0, 1}}));

    // The root and one channel are two entries: enough to choose from.
    CStringTable2 one;
    ASSERT_TRUE(SetTableString2(one, 1, 1, "Mic"));
    frame->SetAudioChannels(one);
    EXPECT_EQ(audio->GetCount(), 2);
    EXPECT_TRUE(audio->isEnabled());
    // An empty table leaves the root alone in the list, and the choice is switched off again.
    frame->SetAudioChannels({});
    EXPECT_EQ(audio->GetCount(), 1);
    EXPECT_FALSE(audio->isEnabled());
}

TEST_F(MainFrameToolBarsTest, ConnectedStateSwapsTheFirstButtonAndDisconnectReachesTheMainView)
{
    Start();
    frame->show();
    int updates = 0;
    // Counts the message by which the frame asks the installed form to update its own buttons; one
    // is expected for each change of the connection.
    main->Messages().On("KelmViewMainFrameUpdateButtons", [&](WPARAM, LPARAM) {
        ++updates;
        return LRESULT(0);
    });
    frame->SetConnectedState(ID_ZOOM_IN);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_EQ(updates, 0) << "any other value does nothing";

    // The interface thread sits in the wait and runs no events, so the call must return without
    // its help. If it waited for that thread, the five seconds would run out.
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                    frame->SetConnectedState(ID_TB_DISCONNECT);
                }).wait_for(std::chrono::seconds(5)) == std::future_status::ready);
    // The state itself is known at once, even before events have run; the buttons and the form's
    // message follow later.
    EXPECT_TRUE(frame->IsConnected());
    ASSERT_TRUE(WaitUntil([&] { return updates == 1; }));
    EXPECT_TRUE(Button(ID_TB_DISCONNECT)->isVisible());
    EXPECT_FALSE(Button(ID_TB_CONNECT)->isVisible());
    EXPECT_TRUE(Enabled(ID_UPDATE_DATA));
    EXPECT_FALSE(Enabled(ID_CONNECTION_INFO)) << "no dialog installed";
    EXPECT_FALSE(frame->Router().State(ID_AUTOMATION).enabled) << "no unit reports automation";
    EXPECT_EQ(Button(ID_AUTOMATION), nullptr) << "no button carries it";

    Click(ID_TB_DISCONNECT);
    EXPECT_FALSE(frame->IsConnected());
    // The main view is installed, so it is asked to disconnect, once, with these two flags.
    EXPECT_EQ(main->Disconnects(), (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(frame->PaneText(1), "Disconnected");
    EXPECT_TRUE(Button(ID_TB_CONNECT)->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return updates == 2; }));

    // Another form installed: the connection manager disconnects instead.
    frame->SetConnectedState(ID_TB_DISCONNECT);
    frame->PushView(new CKVFormView(IDD_SITE_LIST), IDD_SITE_LIST, false);
    frame->SetConnectionText("North");
    EXPECT_EQ(frame->PaneText(1), "North");
    frame->Router().Execute(ID_TB_DISCONNECT);
    // Still one: the main view lies hidden under the site list and is not asked a second time, yet
    // the status text changes all the same.
    EXPECT_EQ(main->Disconnects().size(), 1u);
    EXPECT_EQ(frame->PaneText(1), "Disconnected");
}

TEST_F(MainFrameToolBarsTest, DialogButtonsNeedTheConnectionAndTheRight)
{
    Start();
    int settings = 0, info = 0;
    frame->SetCommandDialog(ID_IMAGE_SETTINGS, [&] { ++settings; });
    frame->SetCommandDialog(ID_CONNECTION_INFO, [&] { ++info; });
    // A dialog is installed now, but there is no connection, and the button needs both.
    EXPECT_FALSE(Enabled(ID_CONNECTION_INFO));
    frame->SetConnectedState(ID_TB_DISCONNECT);
    EXPECT_FALSE(Enabled(ID_IMAGE_SETTINGS)) << "image settings not available";
    // Image settings have this further condition of their own; the connection info button works
    // without it.
    frame->SetImageSettingsAvailable(true);
    EXPECT_TRUE(Enabled(ID_IMAGE_SETTINGS));
    Click(ID_IMAGE_SETTINGS);
    Click(ID_CONNECTION_INFO);
    EXPECT_EQ(settings, 1);
    EXPECT_EQ(info, 1);
    Click(ID_UPDATE_DATA);
    // The click on Update Data returns only after the handler has run, so a cursor still set here
    // would stay for good.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor goes again";
}

TEST_F(MainFrameToolBarsTest, ImageSettingsNeedTheEditConfigurationRight)
{
    // Everything else that opened the button for ann is set up again: dialog, connection and
    // available settings. So the user's rights alone keep it closed.
    Start("cy", "pw");
    frame->SetCommandDialog(ID_IMAGE_SETTINGS, [] {});
    frame->SetConnectedState(ID_TB_DISCONNECT);
    frame->SetImageSettingsAvailable(true);
    EXPECT_FALSE(Enabled(ID_IMAGE_SETTINGS));
}

TEST_F(MainFrameToolBarsTest, ConnectPushesTheSiteListFormKeepingTheMainView)
{
    Start();
    QPointer<CKVFormView> form;
    // The factory runs only when the button is clicked. The form is noted in passing, to compare
    // it with the view the frame installs.
    frame->SetConnectFormFactory([&] { return form = new CKVFormView(IDD_SITE_LIST); });
    Click(ID_TB_CONNECT);
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(frame->ActiveView(), form.data());
    EXPECT_EQ(frame->FormStack(), (std::vector<unsigned>{IDD_MAIN_VIEW, IDD_SITE_LIST}));
    EXPECT_EQ(frame->FindView(IDD_MAIN_VIEW), main);

    // Forms other than the main view hide the bars while they are open.
    frame->ShowMainToolBars(false);
    frame->ShowVideoToolBar(false);
    EXPECT_TRUE(frame->MainToolBar()->isHidden());
    EXPECT_TRUE(frame->CameraToolBar()->isHidden());
    EXPECT_TRUE(frame->VideoToolBar()->isHidden());
    EXPECT_FALSE(frame->StandardToolBar()->isHidden());
    frame->ShowMainToolBars(true);
    frame->ShowVideoToolBar(true);
    EXPECT_FALSE(frame->MainToolBar()->isHidden());
    EXPECT_FALSE(frame->VideoToolBar()->isHidden());

    frame->Router().Execute(ID_VIEW_TOOLBAR);
    // The menu command toggles the standard bar, which was visible until here, and its check mark
    // must go with it.
    EXPECT_TRUE(frame->StandardToolBar()->isHidden());
    EXPECT_FALSE(frame->Router().State(ID_VIEW_TOOLBAR).checked);
}

// The camera choice fills from the site model after a load and answers the
// live-image thread.
TEST_F(MainFrameToolBarsTest, CameraChoiceFillsFromTheSiteAndIsSelectedFromAWorker)
{
    setenv("KELMVIEW_TIMEOUT_PERCENT", "5", 1);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    SimSite site(home.Path());
    ASSERT_TRUE(site.AddUnit(SimSite::CompleteUnit("North")));
    // Written before Start, because the camera bar has to know the order by the time the frame is
    // up, as checked below.
    ASSERT_TRUE(CRegistry().WriteSortCameras(true));

    Start();
    frame->show();
    ASSERT_TRUE(WaitUntil([&] { return frame->SystemData() != nullptr; }));
    EXPECT_TRUE(frame->CameraToolBar()->IsSorted());
    ASSERT_TRUE(frame->SystemData()->CreateUnits(1, false, true, 1));
    QComboBox* cameras = Combo(ID_CAMERA_COMBO);
    // Creating the units does not fill the list; that happens after the refresh has loaded the
    // cameras.
    EXPECT_EQ(cameras->count(), 0);
    EXPECT_TRUE(std::async(std::launch::async, [&] { return frame->RefreshSiteData(true); }).get());
    ASSERT_TRUE(WaitUntil([&] { return cameras->count() == 4; }));
    EXPECT_EQ(frame->CameraToolBar()->Cameras(), (std::vector<std::string>{"Camera 2", "Dock", "Gate", "Office"}));
    // Nothing was selected before, so the first entry of the sorted list is taken, and it also
    // becomes the selected camera.
    EXPECT_EQ(cameras->currentText(), "Camera 2");
    std::string selected;
    frame->GetSelectedCamera(selected);
    EXPECT_EQ(selected, "Camera 2");

    // From the live-image thread: the name at once, the choice shortly after.
    std::async(std::launch::async, [&] { frame->SelectCamera("office"); }).get();
    // Read before any events run, so the name must already be set. "office" was given, and the
    // answer has the site's spelling, "Office".
    frame->GetSelectedCamera(selected);
    EXPECT_EQ(selected, "Office");
    ASSERT_TRUE(WaitUntil([&] { return cameras->currentText() == QString("Office"); }));
    frame->SelectCamera("nobody");
    frame->GetSelectedCamera(selected);
    // An unknown name does not keep "Office"; the selection goes back to the first entry.
    EXPECT_EQ(selected, "Camera 2");
    EXPECT_EQ(cameras->currentIndex(), 0);

    EXPECT_FALSE(frame->FindAndSelectCamera("gate")) << "exact match only";
    // A failed search leaves the selection alone, unlike SelectCamera, which ignores case and
    // falls back to the first entry.
    EXPECT_EQ(cameras->currentIndex(), 0);
    EXPECT_TRUE(frame->FindAndSelectCamera("Gate"));
    EXPECT_EQ(cameras->currentText(), "Gate");

    // A refill keeps the selected position; the user's choice becomes the
    // selected camera.
    ASSERT_TRUE(frame->FillCameraCombo());
    EXPECT_EQ(cameras->currentText(), "Gate");
    frame->GetSelectedCamera(selected);
    EXPECT_EQ(selected, "Gate");
    // The choice takes keys only while it is enabled, which needs a live picture with cameras in
    // the single layout.
    frame->SetCameraLayoutState(true, 4);
    cameras->setFocus();
    Choose(cameras, Qt::Key_End);
    frame->GetSelectedCamera(selected);
    // End picks the last of the four names. The selected camera follows without a further call.
    EXPECT_EQ(selected, "Office");
    unsetenv("KELMVIEW_TIMEOUT_PERCENT");
}

TEST_F(MainFrameToolBarsTest, UnsortedCameraChoiceKeepsTheListOrderAndFailsWithoutASiteModel)
{
    Start();
    EXPECT_FALSE(frame->FillCameraCombo()) << "no site model before the first paint";
    // Fills the bar directly, without a site model. The capital "A" stays between "b" and "c", so
    // no sorting has taken place.
    frame->CameraToolBar()->SetCameras({"b", "A", "c"});
    EXPECT_EQ(frame->CameraToolBar()->Cameras(), (std::vector<std::string>{"b", "A", "c"}));
}

namespace {

// The summed opacity of a picture's pixels, and how dark they are.
std::pair<int64_t, int64_t> Ink(const QPixmap& picture)
{
    // Brings each picture into one format with a separate alpha value, so the sums of different
    // icons can be compared.
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int64_t opacity = 0;
    int64_t darkness = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            opacity += qAlpha(pixel);
            // Weighs darkness by opacity: an opaque black pixel adds 255, an opaque white one 0,
            // and a black one with alpha 128 adds 128. A fully transparent pixel adds nothing,
            // whatever its colour.
            darkness += qAlpha(pixel) * (255 - qGray(pixel)) / 255;
        }
    return {opacity, darkness};
}

} // namespace

TEST_F(MainFrameToolBarsTest, IconsComeFromTheThemeAndAreFaintWhenDisabled)
{
    // A command with a freedesktop name, and one that keeps the program's
    // own picture (no theme has one for a four-camera layout).
    for (unsigned command : {ID_ZOOM_IN, ID_QUAD_CAM}) {
        SCOPED_TRACE(command);
        const QIcon icon = ToolBarImage(command);
        const auto normal = Ink(icon.pixmap(16, QIcon::Normal));
        const auto disabled = Ink(icon.pixmap(16, QIcon::Disabled));
        // An empty picture would make the comparisons below meaningless, so something must have
        // been drawn.
        ASSERT_GT(normal.first, 0);
        EXPECT_LT(disabled.first * 2, normal.first) << "at most half as opaque";
        EXPECT_LT(disabled.second * 3, normal.second) << "at most a third as dark";
    }
    // The theme the installation brings serves the names the program asks.
    EXPECT_TRUE(QIcon::hasThemeIcon("zoom-in"));
    const QImage themed = QIcon::fromTheme("zoom-in").pixmap(16).toImage();
    // Images in different formats do not compare as equal, so the program's picture is converted
    // to the format of the theme's first.
    EXPECT_EQ(ToolBarImage(ID_ZOOM_IN).pixmap(16).toImage().convertToFormat(themed.format()), themed);

    // On the bar a disabled button shows the faint picture.
    Start();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    frame->SetImageState(true, 100);
    ASSERT_TRUE(WaitUntil([&] { return Enabled(ID_ZOOM_IN); }));
    QToolButton* zoom = nullptr;
    // The button is found through the action it shows, as tool buttons carry no command number of
    // their own here.
    for (QToolButton* button : frame->MainToolBar()->findChildren<QToolButton*>())
        if (button->defaultAction() == Button(ID_ZOOM_IN))
            zoom = button;
    ASSERT_NE(zoom, nullptr);
    // Pixels clearly darker than the bar: the enabled picture has them.
    const auto darkPixels = [&] {
        // grab() renders the button as it is now, so there is no need to wait for a paint event.
        const QImage image = zoom->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qGray(image.pixel(x, y)) < 160;
        return count;
    };
    EXPECT_GT(darkPixels(), 5);
    frame->SetImageState(false, 100);
    // Enabled refreshes the states on each try, so the button has changed before its pixels are
    // counted again.
    ASSERT_TRUE(WaitUntil([&] { return !Enabled(ID_ZOOM_IN); }));
    // The faint picture has no pixel darker than the limit of 160, whereas the enabled one had
    // more than five.
    EXPECT_EQ(darkPixels(), 0);
}
