// The save-history and police-history forms against a site of one
// simulated unit: what they show and enable, what they hand over, and the
// folder the save request needs.
#include "ViewerFixture.h"

#include "controls/HalvekCalendar.h"
#include "controls/TumbixListCtrl.h"
#include "framework/CommandIds.h"
#include "platform/DataRoot.h"
#include "site/settings/Registry.h"
#include "support_gui/KeyboardCheck.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "viewer/RequestPoliceHistory.h"
#include "viewer/RequestSaveHistory.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtTest/QTest>

#include <atomic>
#include <filesystem>

namespace {

// Finds a widget of the form by its type and object name. Both must match what the form sets,
// since the callers use the returned pointer straight away.
template <typename T>
T* Child(QWidget* form, const char* name)
{
    T* child = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

class SaveHistoryFormsTest : public ViewerFixture {
protected:
    // Starts the viewer, adds the simulated unit and connects to it, in that order. Another body
    // has to be passed in here, before the connection is made. Tests check HasFatalFailure() after
    // the call, because a failed ASSERT in here returns from this method only.
    void Connect(const std::string& body = SimSite::CompleteUnit())
    {
        StartViewer();
        // StartViewer's own fatal failures do not stop this method, so they are looked for before
        // the site is touched.
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(m_site.AddUnit(body));
        ConnectSite("Acme", "Depot");
    }

    // The form pushed and set up, with 2024-03-01 (a day with history)
    // chosen on the calendar.
    CRequestSaveHistory* OpenSaveForm(QObject* target)
    {
        // The form is handed to the frame by PushView, and no test deletes it. The target is set
        // before the push, so the form knows whom to tell from the start.
        auto* form = new CRequestSaveHistory(*m_frame);
        form->SetTargetView(target);
        m_frame->PushView(form, IDD_REQUEST_SAVE_HISTORY, false);
        // The set-up finishes some time after PushView returns, so the day is only chosen once the
        // form reports itself ready.
        EXPECT_TRUE(WaitUntil([&] { return form->IsInitialised(); }));
        const CDateTime day(2024, 3, 1, 0, 0, 0);
        // The message carries the address of a local date, so the form has to handle it before the
        // call returns and may not keep the pointer.
        SendWindowMessage(form, CHalvekCalendar::DateSelectedMessage(), 1, reinterpret_cast<LPARAM>(&day));
        return form;
    }

    // Hears the form's OK.
    struct SHeard {
        // 99 stands for "nothing heard yet": the save-history form reports kind 1 and the police
        // form kind 2.
        WPARAM kind = 99;
        LPARAM form = 0;
    };
    // Makes a bare object that stores the form's OK message in heard. The handler holds heard by
    // reference, so the SHeard must outlive the returned object; the tests declare it first for
    // that reason.
    std::unique_ptr<QObject> Listener(SHeard& heard)
    {
        auto window = std::make_unique<QObject>();
        auto* messages = new CMessageMap(window.get());
        messages->On(HistorySelectedMessage(), [&heard](WPARAM kind, LPARAM form) {
            heard = {kind, form};
            return LRESULT(0);
        });
        return window;
    }
};

// Walks the save form from an empty camera list to an accepted request, through both refusals on
// the way: a zero file duration, and No to making the folder. It then compares the request with
// the fields and opens a second form to see the settings return.
TEST_F(SaveHistoryFormsTest, SaveFormHandsOverTheRequestWithItsFolderMade)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    CScriptedMessageBoxes boxes;
    SHeard heard;
    std::unique_ptr<QObject> target = Listener(heard);
    CRequestSaveHistory* form = OpenSaveForm(target.get());
    auto* ok = Child<QPushButton>(form, "ok");
    auto* camera = Child<QComboBox>(form, "camera");
    EXPECT_TRUE(Child<QTimeEdit>(form, "startTime")->isEnabled());
    EXPECT_FALSE(ok->isEnabled()); // no camera yet
    EXPECT_EQ(camera->count(), 4);

    // Add "Gate" twice and "Dock"; delete "Office", which is not in the list.
    camera->setCurrentIndex(camera->findText("Gate"));
    // The second click on the same camera must leave one "Gate" in the list. The expected result
    // is "Gate", "Dock" in the order they were added.
    QTest::mouseClick(Child<QPushButton>(form, "addCamera"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(form, "addCamera"), Qt::LeftButton);
    camera->setCurrentIndex(camera->findText("Dock"));
    QTest::mouseClick(Child<QPushButton>(form, "addCamera"), Qt::LeftButton);
    camera->setCurrentIndex(camera->findText("Office"));
    QTest::mouseClick(Child<QPushButton>(form, "deleteCamera"), Qt::LeftButton);
    EXPECT_EQ(form->Cameras(), (std::vector<std::string>{"Gate", "Dock"}));
    EXPECT_EQ(Child<QListWidget>(form, "cameraList")->count(), 2);
    EXPECT_TRUE(ok->isEnabled());

    Child<QTimeEdit>(form, "startTime")->setTime(QTime(10, 0, 0));
    // The end time lies before the start time, which means the next day: with 1 March chosen,
    // 10:00 to 9:00 becomes 1 March 10:00 to 2 March 09:00 in the request.
    Child<QTimeEdit>(form, "endTime")->setTime(QTime(9, 0, 0));
    // A step typed by hand need not be one the request can carry: 7 comes out as 25 below.
    Child<QComboBox>(form, "everyXth")->setEditText("7");
    auto* sessionKind = Child<QComboBox>(form, "sessionKind");
    sessionKind->setCurrentIndex(sessionKind->findData(6405));
    // Qt emits activated() only when the user chooses an entry, not for setCurrentIndex(), so the
    // test emits it to make the form react to the new kind.
    emit sessionKind->activated(sessionKind->currentIndex());
    Child<QSpinBox>(form, "sessionSpin")->setValue(3);
    // The spin button writes its value into the session field, while the incident field,
    // untouched, still shows "(None)".
    EXPECT_EQ(Child<QLineEdit>(form, "sessionNumber")->text(), "3");
    EXPECT_EQ(Child<QLineEdit>(form, "incidentNumber")->text(), "(None)");
    // The placeholders stand for the connected customer and site, so this pattern leads to
    // saves/Acme/Depot. None of these levels exists yet, which is what brings up the folder
    // question.
    const std::string pattern = m_home.File("saves/%%CUST%%/%%SITE%%");
    Child<QLineEdit>(form, "directory")->setText(QString::fromStdString(pattern));
    Child<QCheckBox>(form, "altNameCheck")->setChecked(true);
    Child<QLineEdit>(form, "altName")->setText("%%SESSION%% %%INCIDENT%%");

    // A file duration of 00:00 is refused.
    Child<QTimeEdit>(form, "fileDuration")->setTime(QTime(0, 0, 0));
    // The duration is checked before the folder: one box is shown, and it is not the folder
    // question.
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Invalid File Duration");
    Child<QTimeEdit>(form, "fileDuration")->setTime(QTime(0, 15, 0));

    // No keeps the form; Yes makes the missing levels.
    boxes.Answer(IDNO);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[1].caption, "Directory doesn't exist");
    EXPECT_TRUE(boxes.Shown()[1].text.contains(QString::fromStdString(m_home.File("saves/Acme/Depot"))));
    // The OK message would arrive through the event loop, so pending events are run first; without
    // that, the unchanged 99 would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.kind, 99u);
    boxes.Answer(IDYES);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(std::filesystem::is_directory(m_home.File("saves/Acme/Depot")));
    // The folder is already there when the click returns, but the message to the target comes
    // later and has to be waited for.
    ASSERT_TRUE(WaitUntil([&] { return heard.kind == 1; }));
    EXPECT_EQ(heard.form, reinterpret_cast<LPARAM>(form));

    SSaveHistoryRequest request;
    // The request is read while the form is still at hand, before the wait that lets the frame go
    // back to the main view.
    ASSERT_TRUE(form->GetRequest(request));
    EXPECT_EQ(request.Start, CDateTime(2024, 3, 1, 10, 0, 0));
    EXPECT_EQ(request.End, CDateTime(2024, 3, 2, 9, 0, 0));
    // 0:15:00 in the duration field is 15 * 60 = 900 seconds.
    EXPECT_EQ(request.FileDurationSec, 900);
    EXPECT_EQ(request.EveryXth, 25);
    // The request carries both forms of the folder: the expanded one that the files go to, and the
    // pattern as typed, which is what gets stored.
    EXPECT_EQ(request.Directory, m_home.File("saves/Acme/Depot"));
    EXPECT_EQ(request.DirectoryPattern, pattern);
    // The session placeholder gives kind and number, "Race 3". The incident placeholder gives only
    // its label, as no number was set.
    EXPECT_EQ(request.AltName, "Race 3 Incident");
    EXPECT_EQ(request.Cameras, (std::vector<std::string>{"Gate", "Dock"}));
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));

    // The settings come back in the next form.
    std::string folder, altName, altCaption;
    int duration = 0, step = 0;
    bool useAltName = false, useAltCaption = false;
    // The stored folder is the pattern and not the expanded path, so the placeholders can be
    // filled in afresh for another site.
    ASSERT_TRUE(
        CRegistry().ReadSaveHistorySettings(folder, duration, step, useAltName, altName, useAltCaption, altCaption));
    EXPECT_EQ(folder, pattern);
    EXPECT_EQ(duration, 900);
    EXPECT_TRUE(useAltName);
    CRequestSaveHistory* again = OpenSaveForm(nullptr);
    EXPECT_EQ(Child<QTimeEdit>(again, "fileDuration")->time(), QTime(0, 15, 0));
    EXPECT_EQ(Child<QComboBox>(again, "sessionKind")->currentData().toInt(), 6405);
    EXPECT_EQ(Child<QLineEdit>(again, "sessionNumber")->text(), "3");
    QTest::mouseClick(Child<QPushButton>(again, "cancel"), Qt::LeftButton);
}

// A good day is chosen first, then one without history. The second choice must take back what the
// first one showed: the time fields are hidden again and OK stays off.
TEST_F(SaveHistoryFormsTest, SaveFormKeepsOkOffForADayWithoutHistory)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    CScriptedMessageBoxes boxes;
    CRequestSaveHistory* form = OpenSaveForm(nullptr);
    const CDateTime empty(2024, 3, 9, 0, 0, 0);
    // The box is counted directly after this call, so the form has to warn while it handles the
    // message.
    SendWindowMessage(form, CHalvekCalendar::DateSelectedMessage(), 1, reinterpret_cast<LPARAM>(&empty));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The selected date does not contain any Long Term Storage images.");
    EXPECT_FALSE(Child<QPushButton>(form, "ok")->isEnabled());
    EXPECT_FALSE(Child<QTimeEdit>(form, "startTime")->isVisible());
}

// A pre-filled day without history is warned of by each run of the day
// selection, the set-up's track change too (as in the history request
// form), not only by the set-up timer's.
TEST_F(SaveHistoryFormsTest, SaveFormWarnsOfAPrefilledDayWithoutHistoryAtEachRun)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    CScriptedMessageBoxes boxes;
    auto* form = new CRequestSaveHistory(*m_frame);
    // The request is set before the push, because the push itself already runs the day selection
    // once. The box count is therefore 1 right after PushView and 2 when the set-up has finished.
    form->SetRequest(CDateTime(2024, 3, 9, 10, 0, 0), CDateTime(2024, 3, 9, 11, 0, 0), 60, 1000, false, 50, {"Gate"});
    m_frame->PushView(form, IDD_REQUEST_SAVE_HISTORY, false);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return form->IsInitialised(); }));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    for (const SMessageBox& box : boxes.Shown()) {
        EXPECT_EQ(box.text, "The selected date does not contain any Long Term Storage images.");
        EXPECT_EQ(box.caption, "No Images Available");
    }
    EXPECT_FALSE(Child<QPushButton>(form, "ok")->isEnabled());
}

// The folder shown is the one the files go to: the default and a folder
// kept in the Windows program's form both appear under the data root, and
// the question before a missing folder is made names that real folder.
TEST_F(SaveHistoryFormsTest, SaveFormShowsTheFolderTheFilesGoTo)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    CScriptedMessageBoxes boxes;
    CRequestSaveHistory* form = OpenSaveForm(nullptr);
    auto* directory = Child<QLineEdit>(form, "directory");
    // With nothing stored, the form offers a folder directly below the data root, written with
    // forward slashes only.
    EXPECT_EQ(directory->text().toStdString(), DataRoot() + "/KelmView");
    EXPECT_FALSE(directory->text().contains('\\'));
    form->grab().save(QDir::temp().filePath(QStringLiteral("save-history-folder.png")));
    QTest::mouseClick(Child<QPushButton>(form, "cancel"), Qt::LeftButton);

    // The drive is dropped, the data root takes its place and the backslashes become slashes. The
    // placeholder stays visible in the field and is filled in only for the question, which names
    // /KelmView/Saves/Acme.
    ASSERT_TRUE(CRegistry().WriteSaveHistorySettings("C:\\KelmView\\Saves\\%%CUST%%", 60, 25, false, "", false, ""));
    form = OpenSaveForm(nullptr);
    directory = Child<QLineEdit>(form, "directory");
    EXPECT_EQ(directory->text().toStdString(), DataRoot() + "/KelmView/Saves/%%CUST%%");
    auto* camera = Child<QComboBox>(form, "camera");
    // A camera is needed before OK is enabled; without one the click below would do nothing and no
    // question would come.
    camera->setCurrentIndex(camera->findText("Gate"));
    QTest::mouseClick(Child<QPushButton>(form, "addCamera"), Qt::LeftButton);
    // No leaves the data root without the new folder and keeps the form open, so it can still be
    // cancelled below.
    boxes.Answer(IDNO);
    QTest::mouseClick(Child<QPushButton>(form, "ok"), Qt::LeftButton);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Directory doesn't exist");
    EXPECT_TRUE(boxes.Shown()[0].text.contains(QString::fromStdString(DataRoot() + "/KelmView/Saves/Acme")))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_FALSE(boxes.Shown()[0].text.contains(QStringLiteral("C:")));
    QTest::mouseClick(Child<QPushButton>(form, "cancel"), Qt::LeftButton);
}

TEST_F(SaveHistoryFormsTest, PoliceFormListsEventsInOrderAndSelects)
{
    // The unit's police section is cut out, from its key up to the "registers" key, and replaced
    // by three events. The new text keeps its trailing comma, so the body stays valid JSON. Within
    // the first channel the later event is listed first, so the form has to sort.
    std::string body = SimSite::CompleteUnit();
    const size_t from = body.find("\"police\": [");
    const size_t to = body.find("\"registers\": [");
    ASSERT_NE(from, std::string::npos);
    body.replace(from, to - from, R"("police": [
        {"card": 1, "channel": 1, "camera": 1, "events": [
          {"start": "2024-03-02 09:00:00", "end": "2024-03-02 10:00:05", "triggers": [1],
           "downloaded": "2024-03-03 08:00:00"},
          {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:45", "triggers": [1, 2, 0, 3]}]},
        {"card": 1, "channel": 2, "camera": 1, "events": [
          {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:02:00", "triggers": [2]}]}],
    )");
    Connect(body);
    ASSERT_FALSE(HasFatalFailure());
    SHeard heard;
    std::unique_ptr<QObject> target = Listener(heard);
    auto* form = new CRequestPoliceHistory(*m_frame);
    form->SetTargetView(target.get());
    m_frame->PushView(form, IDD_REQUEST_POLICE_HISTORY, false);
    CTumbixListCtrl* list = form->List();
    // The events arrive after the push, so all three rows are awaited before any is read.
    ASSERT_TRUE(WaitUntil([&] { return list->GetItemCount() == 3; }));

    // Equal starts by camera name: "Dock" before "Gate".
    struct SRow {
        const char* duration;
        const char* trigger;
        int card, channel;
        bool downloaded;
    };
    // The expected rows in sorted order. 10:00:00 to 10:02:00 gives "2m 0s", with the seconds
    // shown even when zero; 45 seconds gives "45s"; 9:00:00 to 10:00:05 is 3605 seconds and gives
    // "1h 0m 5s". The last row is the one event that carries a download time.
    const SRow rows[] = {{"2m 0s", "", 1, 2, false}, {"45s", "", 1, 1, false}, {"1h 0m 5s", "", 1, 1, true}};
    for (int i = 0; i < 3; ++i) {
        int unit = -1, card = 0, channel = 0, camera = 0;
        CDateTime start, end;
        ASSERT_TRUE(form->GetEvent(i, unit, card, channel, camera, start, end));
        EXPECT_EQ(card, rows[i].card) << i;
        EXPECT_EQ(channel, rows[i].channel) << i;
        EXPECT_EQ(list->GetItemText(i, 3).toStdString(), rows[i].duration) << i;
        // Column 1 is filled just for an event that was downloaded.
        EXPECT_EQ(list->GetItemText(i, 1).isEmpty(), !rows[i].downloaded) << i;
    }
    // Row 1 is the event with several triggers, 1, 2, 0 and 3, so both trigger columns must hold
    // text.
    EXPECT_FALSE(list->GetItemText(1, 4).isEmpty());
    EXPECT_FALSE(list->GetItemText(1, 5).isEmpty()); // the other triggers
    int unit = 0, card = 0, channel = 0, camera = 0;
    CDateTime start, end;
    // Row numbers outside the list are refused and do not fail: 3 is one past the last row, and -1
    // lies before the first.
    EXPECT_FALSE(form->GetEvent(3, unit, card, channel, camera, start, end));
    EXPECT_FALSE(form->IsEventSelected(-1));
    EXPECT_TRUE(form->grab().save(QDir::temp().filePath("kelmview-police-history.png")));

    // Ticks rows 0 and 1 and leaves out row 2, which has a download time.
    QTest::mouseClick(Child<QPushButton>(form, "selectNotDownloaded"), Qt::LeftButton);
    EXPECT_TRUE(form->IsEventSelected(0));
    EXPECT_TRUE(form->IsEventSelected(1));
    EXPECT_FALSE(form->IsEventSelected(2));
    // The list's item data follows the tick: 0 for a row not selected, 1 for a selected one.
    EXPECT_EQ(list->GetItemData(2), 0);
    QTest::mouseClick(Child<QPushButton>(form, "deselectAll"), Qt::LeftButton);
    EXPECT_FALSE(form->IsEventSelected(0));
    QTest::mouseClick(Child<QPushButton>(form, "selectAll"), Qt::LeftButton);
    EXPECT_TRUE(form->IsEventSelected(2));
    EXPECT_EQ(list->GetItemData(2), 1);

    QTest::mouseClick(Child<QPushButton>(form, "ok"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return heard.kind == 2; }));
    EXPECT_EQ(heard.form, reinterpret_cast<LPARAM>(form));
}

} // namespace

namespace {

// The police and save-history forms driven from the keyboard as the dialogs
// are: the focus opens on the first field (the save-history form's calendar,
// its Track list being disabled) and stays there when a day is picked, Tab
// follows the layout, OK is the default button, Escape is Cancel.
TEST_F(SaveHistoryFormsTest, TheFormsAreDrivenFromTheKeyboard)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    CScriptedMessageBoxes boxes;
    // Passed to the keyboard check as its test that the form has closed and the main view is back.
    const auto backAtTheView = [&] { return WaitUntil([&] { return m_frame->ActiveView() == m_view; }); };
    m_frame->Router().Execute(ID_SAVE_POLICE_FILES);
    auto* police = qobject_cast<CRequestPoliceHistory*>(m_frame->ActiveView());
    ASSERT_NE(police, nullptr);
    // The standard unit has one police event. It has to be listed before the keys are tried, or
    // the form could still change under the check.
    ASSERT_TRUE(WaitUntil([&] { return police->GetEventCount() == 1; }));
    ExpectKeyboardDrivable(*police, {}, backAtTheView);

    m_frame->Router().Execute(ID_SAVE_HISTORY_IMAGES);
    auto* form = qobject_cast<CRequestSaveHistory*>(m_frame->ActiveView());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return form->IsInitialised(); }));
    // The focus sits on the item view inside the calendar, not on the calendar widget, so the
    // inner widget is the one to compare.
    QWidget* days = Child<CHalvekCalendar>(form, "calendar")->findChild<QAbstractItemView*>();
    EXPECT_EQ(form->window()->focusWidget(), days);
    const CDateTime day(2024, 3, 1, 0, 0, 0);
    SendWindowMessage(form, CHalvekCalendar::DateSelectedMessage(), 1, reinterpret_cast<LPARAM>(&day));
    EXPECT_EQ(form->window()->focusWidget(), days);
    // The keyboard check needs OK to be enabled, which takes a day with history and at least one
    // camera.
    auto* camera = Child<QComboBox>(form, "camera");
    camera->setCurrentIndex(camera->findText("Gate"));
    Child<QPushButton>(form, "addCamera")->click();
    ExpectKeyboardDrivable(*form, {}, backAtTheView);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Before, the calendar moved about 27 pixels when a day was picked (the
// fields the day shows took their room only then), so a second click landed
// on another day; the history form keeps its shape the same way.
TEST_F(SaveHistoryFormsTest, PickingADayMovesNoCalendarDay)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    CScriptedMessageBoxes boxes;
    // The frame gets a fixed size, and that size is awaited, so that a late resize cannot pass for
    // a move of the calendar.
    m_frame->resize(1024, 768);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->size() == QSize(1024, 768); }));
    m_frame->Router().Execute(ID_SAVE_HISTORY_IMAGES);
    auto* form = qobject_cast<CRequestSaveHistory*>(m_frame->ActiveView());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return form->IsInitialised(); }));
    // Lets the pending layout work run before the first measurement; the same wait follows the
    // choice of the day.
    QTest::qWait(20);
    auto* calendar = Child<CHalvekCalendar>(form, "calendar");
    QWidget* days = calendar->findChild<QAbstractItemView*>();
    // Position and size in the form's own coordinates, so moving the window does not count but a
    // shift or stretch within the form does.
    const auto place = [&](QWidget* widget) { return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size()); };
    const QRect before = place(calendar);
    const QRect daysBefore = place(days);
    EXPECT_TRUE(form->grab().save(QDir::temp().filePath("kelmview-save-history-no-day.png")));
    const CDateTime day(2024, 3, 1, 0, 0, 0);
    SendWindowMessage(form, CHalvekCalendar::DateSelectedMessage(), 1, reinterpret_cast<LPARAM>(&day));
    QTest::qWait(20);
    // The comparison below means something only if the fields for the day have really appeared.
    ASSERT_TRUE(Child<QWidget>(form, "startTime")->isVisible());
    EXPECT_EQ(place(calendar), before);
    EXPECT_EQ(place(days), daysBefore);
    EXPECT_TRUE(form->grab().save(QDir::temp().filePath("kelmview-save-history-day.png")));
    Child<QPushButton>(form, "cancel")->click();
    EXPECT_TRUE(boxes.Shown().empty());
}

// Runs both menu commands through to their end, with the download replaced by a counter. The
// police form with nothing ticked must start no worker; the save form must start one, which calls
// the counter once per file and then reports the result.
TEST_F(SaveHistoryFormsTest, TheViewsCommandsOpenTheFormsAndTheirOkStartsTheLoop)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    CScriptedMessageBoxes boxes;
    CMainViewSaveHistory& save = m_view->Core().SaveHistory();
    // Atomic because the counter is raised from the history worker and read here. The handler
    // holds it by reference, so the test waits for the worker to end before this variable goes.
    std::atomic<int> downloads{0};
    save.SetDownload([&downloads](const SDownloadTarget&) {
        ++downloads;
        // An empty result stands for a download without images, which is why the closing message
        // counts 0 files after two calls.
        return SHistoryDownloadResult{};
    });

    // A police form with nothing ticked only closes.
    m_frame->Router().Execute(ID_SAVE_POLICE_FILES);
    // The command pushes its form at once, so the active view can be taken without waiting; only
    // its contents come later.
    auto* police = qobject_cast<CRequestPoliceHistory*>(m_frame->ActiveView());
    ASSERT_NE(police, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return police->GetEventCount() == 1; }));
    QTest::mouseClick(Child<QPushButton>(police, "ok"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    EXPECT_FALSE(m_view->Core().WorkerExists(EViewWorker::History));

    m_frame->Router().Execute(ID_SAVE_HISTORY_IMAGES);
    auto* form = qobject_cast<CRequestSaveHistory*>(m_frame->ActiveView());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return form->IsInitialised(); }));
    const CDateTime day(2024, 3, 1, 0, 0, 0);
    SendWindowMessage(form, CHalvekCalendar::DateSelectedMessage(), 1, reinterpret_cast<LPARAM>(&day));
    auto* camera = Child<QComboBox>(form, "camera");
    camera->setCurrentIndex(camera->findText("Gate"));
    QTest::mouseClick(Child<QPushButton>(form, "addCamera"), Qt::LeftButton);
    Child<QTimeEdit>(form, "startTime")->setTime(QTime(10, 0, 0));
    // Half an hour in files of 15 minutes from one camera makes two downloads: 10:00 to 10:15 and
    // 10:15 to 10:30.
    Child<QTimeEdit>(form, "endTime")->setTime(QTime(10, 30, 0));
    Child<QTimeEdit>(form, "fileDuration")->setTime(QTime(0, 15, 0));
    Child<QLineEdit>(form, "directory")->setText(QString::fromStdString(m_home.File("out")));
    // The folder "out" does not exist yet, so OK first asks whether to make it. That question is
    // the first of the two boxes counted below.
    boxes.Answer(IDYES);
    QTest::mouseClick(Child<QPushButton>(form, "ok"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    // Both conditions are needed: the count reaches 2 inside the last call, when the worker is
    // still running.
    ASSERT_TRUE(WaitUntil([&] { return downloads == 2 && !m_view->Core().WorkerExists(EViewWorker::History); }, 30000));
    EXPECT_EQ(save.Request().Cameras, std::vector<std::string>{"Gate"});
    // The result names the folder the files went to.
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 2; }));
    // Box 0 was the folder question, so the result is box 1.
    EXPECT_EQ(boxes.Shown()[1].caption, "Save History Images");
    // The downloads here bring no image: no file holds one.
    EXPECT_EQ(boxes.Shown()[1].text.toStdString(), "History files saved: 0.\nFolder: " + m_home.File("out"));
}

} // namespace
