// The history request form in the frame, against a site of one simulated
// unit: the main view's History Images command opens it, the track, day and
// camera choices enable it, OK hands the request to the main view, which
// downloads it; the command-line start; the end-before-start refusal;
// Cancel; and a form without a target view. The register and
// access-control tracks: the day's transactions and their texts, the search
// of several words with its connectors, a failed search, and the search
// version of the track's own unit. The layout of this form and of the
// save-history form in a small window.
#include "ViewerFixture.h"

#include "controls/HalvekCalendar.h"
#include "controls/TumbixListCtrl.h"
#include "framework/CommandIds.h"
#include "protocol/CommandProcessor.h"
#include "shell/ScrollingFormLayout.h"
#include "support_gui/KeyboardCheck.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "viewcore/image/TextMask.h"
#include "viewer/MainViewHistoryLink.h"
#include "viewer/RequestHistory.h"
#include "viewer/RequestSaveHistory.h"
#include "viewer/SearchProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractItemView>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimeEdit>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

// The complete unit with history frames of its own on 1 March from
// 10:00:00, 40 ms apart, and the file stream.
std::string UnitWithHistory()
{
    std::string body = SimSite::CompleteUnit();
    const std::string versions = R"("versions": {)";
    body.replace(body.find(versions), versions.size(), versions + R"("41": 2, "7A": 3, )");
    return body + R"(, "historyImages": {"start": "2024-03-01 10:00:00", "count": 12, "spacingMs": 40,
                                          "width": 176, "height": 288, "caption": "%s Gate"})";
}

class RequestHistoryTest : public ViewerFixture {
protected:
    // The description bodies of the site's units, in order.
    virtual std::vector<std::string> Units() const { return {UnitWithHistory()}; }

    // The form as it shows, in the temporary folder to be looked at.
    void SaveLook(QWidget* form, const QString& name)
    {
        EXPECT_TRUE(form->grab().save(QDir::temp().filePath(QStringLiteral("kelmview-transactions-%1.png").arg(name))));
    }

    // Starts the site's units.
    virtual void AddUnits()
    {
        for (const std::string& unit : Units())
            ASSERT_TRUE(m_site.AddUnit(unit));
    }

    void SetUp() override
    {
        ViewerFixture::SetUp();
        AddUnits();
        ASSERT_FALSE(HasFatalFailure());
        StartViewer();
        ASSERT_NO_FATAL_FAILURE(ConnectSite("Kelm", "Depot"));
    }

    // Opens the form with the View History Images button and waits for its set-up.
    CRequestHistory* OpenForm()
    {
        m_view->ViewHistoryButton()->click();
        auto* form = qobject_cast<CRequestHistory*>(m_frame->ActiveView());
        if (form) {
            EXPECT_TRUE(WaitUntil([&] { return form->IsInitialised(); }, kLoadWait));
        }
        return form;
    }

    template <typename T>
    T* Child(QWidget* form, const char* name)
    {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    // The entries of the Track list.
    QStringList Tracks(CRequestHistory* form)
    {
        QStringList tracks;
        auto* track = Child<QComboBox>(form, "track");
        for (int i = 0; i < track->count(); ++i)
            tracks << track->itemText(i);
        return tracks;
    }

    void ChooseTrack(CRequestHistory* form, const QString& text)
    {
        auto* track = Child<QComboBox>(form, "track");
        const int index = track->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        track->setCurrentIndex(index);
    }

    void ChooseCamera(CRequestHistory* form, const QString& text)
    {
        auto* camera = Child<QComboBox>(form, "camera");
        const int index = camera->findText(text);
        ASSERT_GE(index, 0);
        camera->setCurrentIndex(index);
    }

    // A click on the calendar's day.
    void ClickDay(CRequestHistory* form, int year, int month, int day)
    {
        emit form->Calendar()->clicked(QDate(year, month, day));
    }

    bool Enabled(CRequestHistory* form, const char* name)
    {
        QWidget* widget = Child<QWidget>(form, name);
        return widget && widget->isEnabled() && widget->isVisibleTo(form);
    }

    bool DownloadDone()
    {
        return WaitUntil([&] { return !m_view->Core().IsWorkerRunning(EViewWorker::History); }, kLoadWait);
    }

    // The entries of the event list, which lists the transactions.
    QStringList Listed(CRequestHistory* form)
    {
        QStringList texts;
        auto* list = Child<QListWidget>(form, "events");
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    QString Heading(CRequestHistory* form) { return Child<QLabel>(form, "heading")->text(); }

    QComboBox* Word(CRequestHistory* form, int j)
    {
        return form->findChild<QComboBox*>(QStringLiteral("word%1").arg(j));
    }

    void ChooseConnector(CRequestHistory* form, int j, const QString& text)
    {
        auto* connector = form->findChild<QComboBox*>(QStringLiteral("connector%1").arg(j));
        connector->setCurrentIndex(connector->findText(text));
    }

    QTime Shown(CRequestHistory* form, const char* field) { return Child<QTimeEdit>(form, field)->time(); }

    // The searches the unit was asked to run.
    size_t Searches(size_t unit) const
    {
        const std::vector<std::string> codes = m_site.RequestCodes(unit);
        return static_cast<size_t>(std::count(codes.begin(), codes.end(), "34"));
    }
};

TEST_F(RequestHistoryTest, ChosenDayAndCameraAreDownloaded)
{
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    const QStringList tracks = Tracks(form);
    EXPECT_EQ(tracks.front(), "Hours Of Operation");
    for (const char* expected : {"Motion - Gate", "Register - Till", "Access Control - Gate", "Police"})
        EXPECT_TRUE(tracks.contains(expected)) << expected << " in " << tracks.join(", ").toStdString();
    EXPECT_FALSE(tracks.contains("Register - Spare")) << "disabled registers are left out";
    EXPECT_FALSE(Enabled(form, "ok"));

    ChooseTrack(form, "Hours Of Operation");
    EXPECT_TRUE(Enabled(form, "calendar"));
    EXPECT_TRUE(form->Calendar()->IsMarked(QDate(2024, 3, 1)));
    EXPECT_FALSE(form->Calendar()->IsMarked(QDate(2024, 3, 3)));
    EXPECT_FALSE(Enabled(form, "startTime"));
    ClickDay(form, 2024, 3, 1);
    EXPECT_TRUE(form->DayHasEvents());
    EXPECT_TRUE(Enabled(form, "startTime"));
    // The first camera until another is chosen (an empty box kept OK greyed).
    EXPECT_EQ(Child<QComboBox>(form, "camera")->currentText(), "Gate");
    EXPECT_TRUE(Enabled(form, "ok"));
    ChooseCamera(form, "Dock");
    ChooseCamera(form, "Gate");
    EXPECT_TRUE(Enabled(form, "ok"));
    Child<QTimeEdit>(form, "startTime")->setTime(QTime(10, 0, 0));
    Child<QTimeEdit>(form, "endTime")->setTime(QTime(10, 0, 1));
    Child<QComboBox>(form, "everyXth")->setCurrentText("5");
    Child<QPushButton>(form, "ok")->click();

    // The main view reads the request back and closes the form.
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    ASSERT_TRUE(DownloadDone());
    CMainViewHistory& history = m_view->Core().History();
    EXPECT_EQ(history.Request().Start, CDateTime(2024, 3, 1, 10, 0, 0));
    EXPECT_EQ(history.RequestEndTime(), CDateTime(2024, 3, 1, 10, 0, 1));
    EXPECT_EQ(history.CameraCode(), 111);
    EXPECT_EQ(history.Request().EveryXth, 5);
    EXPECT_EQ(m_view->Core().Movie().FrameCount(), 12);
    EXPECT_TRUE(WaitUntil([&] { return m_view->FrameStatus()->text() == "Frame 12 of 12"; }));
    EXPECT_EQ(First().Caption, "01/03/2024 10:00:00 Gate");

    // The next form opens with the request.
    form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Child<QComboBox>(form, "camera")->currentText(), "Gate");
    EXPECT_EQ(Child<QTimeEdit>(form, "endTime")->time(), QTime(10, 0, 1));
    EXPECT_EQ(Child<QComboBox>(form, "everyXth")->currentText(), "5");
    EXPECT_TRUE(Enabled(form, "ok"));
    Child<QPushButton>(form, "cancel")->click();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
}

// The form from the keyboard, as a dialog is: the first track is chosen at
// once and the focus is on it; Return on the calendar picks the day the
// arrows went to and the focus stays there; Tab follows the layout; Escape
// is Cancel; and Return in a time field presses OK, leaving End Time or
// Duration as it was.
TEST_F(RequestHistoryTest, TheFormIsDrivenFromTheKeyboard)
{
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Child<QComboBox>(form, "track")->currentText(), "Hours Of Operation");
    EXPECT_EQ(form->TrackKind(), 1);
    EXPECT_TRUE(form->Calendar()->IsMarked(QDate(2024, 3, 1)));
    EXPECT_EQ(form->window()->focusWidget(), Child<QWidget>(form, "track"));
    const auto pickDay = [&] {
        QWidget* days = form->Calendar()->findChild<QAbstractItemView*>();
        days->setFocus();
        form->Calendar()->setSelectedDate(QDate(2024, 3, 2));
        QTest::keyClick(days, Qt::Key_Left);
        QTest::keyClick(days, Qt::Key_Return);
        EXPECT_EQ(form->Day(), CDateTime(2024, 3, 1, 0, 0, 0));
        EXPECT_TRUE(form->DayHasEvents());
        EXPECT_EQ(form->window()->focusWidget(), days) << "the day's reading keeps the focus on the calendar";
        ChooseCamera(form, "Gate");
    };
    pickDay();
    EXPECT_EQ(m_frame->ActiveView(), form) << "Return on the calendar picks the day, not OK";
    // The walk starts where the form opens.
    Child<QWidget>(form, "track")->setFocus();
    ExpectKeyboardDrivable(*form, {}, [&] { return WaitUntil([&] { return m_frame->ActiveView() == m_view; }); });

    form = OpenForm();
    ASSERT_NE(form, nullptr);
    pickDay();
    Child<QTimeEdit>(form, "startTime")->setTime(QTime(10, 0, 0));
    Child<QTimeEdit>(form, "endTime")->setTime(QTime(10, 0, 1));
    ASSERT_TRUE(Child<QRadioButton>(form, "endMode")->isChecked());
    auto* duration = Child<QTimeEdit>(form, "duration");
    duration->setFocus();
    QTest::keyClick(duration, Qt::Key_Return);
    EXPECT_TRUE(Child<QRadioButton>(form, "endMode")->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    ASSERT_TRUE(DownloadDone());
    EXPECT_TRUE(m_view->Core().History().Request().bEndTime);
    EXPECT_EQ(m_view->Core().History().RequestEndTime(), CDateTime(2024, 3, 1, 10, 0, 1));
    EXPECT_TRUE(boxes.Shown().empty());
}

// The demo's unit (the simulator's own) as the README tells of it: the
// history form offers its motion, register, access-control and police
// tracks and no alarm track (the program reads no trigger records from a
// unit, and the alarm tracks follow them).
class DemoUnitHistoryTest : public RequestHistoryTest {
protected:
    void AddUnits() override { ASSERT_TRUE(m_site.AddBuiltInUnit()); }

    // The form with yesterday picked, a day of the unit's history.
    CRequestHistory* OpenFormOnYesterday()
    {
        CRequestHistory* form = OpenForm();
        const QDate yesterday = QDate::currentDate().addDays(-1);
        if (form)
            ClickDay(form, yesterday.year(), yesterday.month(), yesterday.day());
        return form;
    }
};

TEST_F(DemoUnitHistoryTest, TheTracksAreTheReadmes)
{
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    const QStringList tracks = Tracks(form);
    EXPECT_EQ(tracks, (QStringList{"Hours Of Operation", "Motion - Entrance", "Register - Till",
                                   "Access Control - Staff Door", "Police"}));
    ChooseTrack(form, "Motion - Entrance");
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(form->Calendar()->IsMarked(today.addDays(-5)));
    EXPECT_TRUE(form->Calendar()->IsMarked(today.addDays(-2)));
    EXPECT_FALSE(form->Calendar()->IsMarked(today.addDays(-4)));
}

// On a fresh start (no request before) the Camera box stayed empty after a
// day was picked, so OK stayed greyed; a Start Time typed after End Time
// left End Time where it was, so OK said "Invalid End Time". The first
// camera is chosen, and End Time keeps its distance to Start Time.
TEST_F(DemoUnitHistoryTest, ADayPickedOnAFreshStartAndATypedStartTimeAreRequested)
{
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenFormOnYesterday();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->DayHasEvents());
    const QDate yesterday = QDate::currentDate().addDays(-1);
    EXPECT_EQ(Child<QComboBox>(form, "camera")->currentText(), "Entrance");
    EXPECT_TRUE(Enabled(form, "ok"));

    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    auto* start = Child<QTimeEdit>(form, "startTime");
    auto* end = Child<QTimeEdit>(form, "endTime");
    start->setTime(QTime(10, 0, 0));
    end->setTime(QTime(10, 0, 5));
    ASSERT_TRUE(Child<QRadioButton>(form, "endMode")->isChecked());
    // Typed over, digit by digit, as the operator does.
    start->setFocus(Qt::TabFocusReason);
    start->setSelectedSection(QDateTimeEdit::HourSection);
    QTest::keyClicks(start, "12");
    EXPECT_EQ(start->time(), QTime(12, 0, 0));
    EXPECT_EQ(end->time(), QTime(12, 0, 5)) << "End Time keeps its distance";
    EXPECT_TRUE(Child<QRadioButton>(form, "endMode")->isChecked());
    start->setTime(QTime(23, 59, 58));
    EXPECT_EQ(end->time(), QTime(23, 59, 59)) << "within the day";
    start->setTime(QTime(12, 0, 0));
    EXPECT_EQ(end->time(), QTime(12, 0, 1));
    SaveLook(form, QStringLiteral("demo-unit"));
    Child<QPushButton>(form, "ok")->click();
    EXPECT_TRUE(boxes.Shown().empty()) << (boxes.Shown().empty() ? "" : boxes.Shown()[0].text.toStdString());
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    ASSERT_TRUE(DownloadDone());
    EXPECT_EQ(m_view->Core().History().Request().Start,
              CDateTime(yesterday.year(), yesterday.month(), yesterday.day(), 12, 0, 0));
    EXPECT_GT(m_view->Core().Movie().FrameCount(), 0);
}

// A movie of camera 111, whose register "Till" rang up "Total 4.50" from
// 10:00:00 to 10:00:05 yesterday (shown for its minimum of 15 s), downloaded
// every 5th frame and saved: each frame shows the same text panel, shown or
// hidden, with the same text, whether downloaded or opened again from the
// file. The frame at 10:00:15 showed no panel downloaded, as the widened
// end fell short of its second; the file's end, read back whole, held it.
TEST_F(DemoUnitHistoryTest, AFrameShowsTheSameTransactionPanelDownloadedAndReopened)
{
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenFormOnYesterday();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->DayHasEvents());
    ChooseCamera(form, "Entrance");
    Child<QTimeEdit>(form, "startTime")->setTime(QTime(10, 0, 0));
    Child<QTimeEdit>(form, "endTime")->setTime(QTime(10, 0, 30));
    Child<QComboBox>(form, "everyXth")->setCurrentText("5");
    Child<QPushButton>(form, "ok")->click();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    ASSERT_TRUE(DownloadDone());
    ASSERT_EQ(m_view->Core().History().CameraCode(), 111);
    CMainViewMovie& movie = m_view->Core().Movie();
    const int frames = movie.FrameCount();
    const int kAtWidenedEnd = 16; // 10:00:15
    ASSERT_GT(frames, kAtWidenedEnd);

    struct SPanel {
        bool shown = false;
        std::string text;
    };
    const auto panel = [&] {
        QCoreApplication::processEvents();
        return SPanel{m_view->TextPanel()->isVisible(), m_view->TextPanel()->toPlainText().toStdString()};
    };
    const auto look = [&](const QString& name) {
        EXPECT_TRUE(
            m_view->grab().save(QDir::temp().filePath(QStringLiteral("kelmview-history-panel-%1.png").arg(name))));
    };
    // The last previewed frame as the download leaves it, then each frame.
    const int left = movie.CurrentFrame();
    const SPanel leftShown = panel();
    look(QStringLiteral("downloaded"));
    std::vector<SPanel> downloaded;
    for (int k = 1; k <= frames; ++k) {
        ASSERT_TRUE(m_view->Core().History().ShowFrame(k));
        downloaded.push_back(panel());
        if (k == kAtWidenedEnd)
            look(QStringLiteral("downloaded-at-end"));
    }
    for (int k : {1, kAtWidenedEnd}) {
        EXPECT_TRUE(downloaded[k - 1].shown) << "frame " << k;
        EXPECT_EQ(downloaded[k - 1].text, "Total 4.50") << "frame " << k;
    }
    EXPECT_FALSE(downloaded[kAtWidenedEnd].shown) << "after the transaction";

    const std::string path = (std::filesystem::path(m_home.Path()) / "till.mwf").string();
    std::string error;
    ASSERT_TRUE(movie.Write(path, &error)) << error;
    ASSERT_TRUE(m_view->OpenDocumentFile(path));
    ASSERT_EQ(movie.FrameCount(), frames);
    const SPanel reopenedFirst = panel();
    look(QStringLiteral("reopened"));
    EXPECT_EQ(reopenedFirst.shown, downloaded[0].shown);
    EXPECT_EQ(reopenedFirst.text, downloaded[0].text);
    for (int k = 1; k <= frames; ++k) {
        ASSERT_TRUE(m_view->Core().History().ShowFrame(k));
        const SPanel reopened = panel();
        if (k == kAtWidenedEnd)
            look(QStringLiteral("reopened-at-end"));
        EXPECT_EQ(reopened.shown, downloaded[k - 1].shown) << "frame " << k;
        EXPECT_EQ(reopened.text, downloaded[k - 1].text) << "frame " << k;
        if (k == left) {
            EXPECT_EQ(reopened.shown, leftShown.shown) << "frame " << k << " as the download left it";
            EXPECT_EQ(reopened.text, leftShown.text) << "frame " << k << " as the download left it";
        }
    }
    EXPECT_TRUE(boxes.Shown().empty());
}

// A day clicked on the calendar keeps the focus on its day table, where
// Escape is Cancel as in the other fields; a day without images, after its
// warning, too.
TEST_F(RequestHistoryTest, EscapeOnTheCalendarAfterAClickIsCancel)
{
    CScriptedMessageBoxes boxes;
    for (const int day : {1, 3}) {
        SCOPED_TRACE(day);
        CRequestHistory* form = OpenForm();
        ASSERT_NE(form, nullptr);
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
        auto* days = form->Calendar()->findChild<QAbstractItemView*>();
        form->Calendar()->setCurrentPage(2024, 3);
        QModelIndex cell;
        for (int row = 1; row < days->model()->rowCount() && !cell.isValid(); ++row)
            for (int column = 0; column < days->model()->columnCount() && !cell.isValid(); ++column)
                if (days->model()->index(row, column).data().toInt() == day)
                    cell = days->model()->index(row, column);
        ASSERT_TRUE(cell.isValid());
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(cell).center());
        EXPECT_EQ(form->Day(), CDateTime(2024, 3, day, 0, 0, 0));
        EXPECT_EQ(form->DayHasEvents(), day == 1);
        ASSERT_EQ(QApplication::focusWidget(), days);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    }
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The selected date does not contain any Long Term Storage images.");
}

TEST_F(RequestHistoryTest, SwitchingTheTrackKeepsTheDay)
{
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    ChooseTrack(form, "Hours Of Operation");
    ClickDay(form, 2024, 3, 2);
    ASSERT_TRUE(form->DayHasEvents());
    ChooseTrack(form, "Motion - Gate");
    EXPECT_EQ(form->Day(), CDateTime(2024, 3, 2, 0, 0, 0));
    EXPECT_TRUE(form->DayHasEvents());
    EXPECT_EQ(Child<QComboBox>(form, "camera")->currentText(), "Gate");
    EXPECT_TRUE(Enabled(form, "events"));
    EXPECT_TRUE(form->Calendar()->IsMarked(QDate(2024, 3, 2)));
    // No box for the quiet re-selection.
    EXPECT_TRUE(boxes.Shown().empty());
    // A day without motion, chosen on the calendar, says so.
    ClickDay(form, 2024, 3, 1);
    EXPECT_FALSE(form->DayHasEvents());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The selected date does not contain any Motion images.");
    EXPECT_EQ(boxes.Shown()[0].caption, "No Images Available");
    EXPECT_FALSE(Enabled(form, "ok"));
    ChooseTrack(form, "Hours Of Operation");
    EXPECT_EQ(form->Day(), CDateTime(2024, 3, 1, 0, 0, 0));
    EXPECT_TRUE(form->DayHasEvents());
}

TEST_F(RequestHistoryTest, EndBeforeStartIsRefusedUnlessInDurationMode)
{
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    ChooseTrack(form, "Hours Of Operation");
    ClickDay(form, 2024, 3, 1);
    ChooseCamera(form, "Gate");
    Child<QTimeEdit>(form, "startTime")->setTime(QTime(10, 0, 5));
    Child<QTimeEdit>(form, "endTime")->setTime(QTime(10, 0, 1));
    EXPECT_TRUE(Child<QRadioButton>(form, "endMode")->isChecked());
    Child<QPushButton>(form, "ok")->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Invalid End Time");
    EXPECT_EQ(m_frame->ActiveView(), form);
    EXPECT_FALSE(m_view->Core().IsWorkerRunning(EViewWorker::History));

    // Changing the duration chooses Duration, where any end time goes.
    Child<QTimeEdit>(form, "duration")->setTime(QTime(0, 0, 2));
    EXPECT_TRUE(Child<QRadioButton>(form, "durationMode")->isChecked());
    Child<QPushButton>(form, "ok")->click();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    ASSERT_TRUE(DownloadDone());
    EXPECT_EQ(m_view->Core().History().RequestEndTime().Format("%H:%M:%S"), "10:00:07");
    // The unit has no image in those two seconds, and a plain request says so.
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 2; }));
    EXPECT_EQ(boxes.Shown()[1].text, "No images exist for the requested time frame.");
    EXPECT_EQ(m_view->FrameStatus()->text(), "No Images");
}

TEST_F(RequestHistoryTest, CommandLineStart)
{
    CScriptedMessageBoxes boxes;
    // Month 13: the texts are emptied, the form opens as before and waits.
    SUnattendedOptions options;
    options.camera = "Gate";
    options.historyStart = "20241301100000";
    m_view->Session().Start(options);
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(m_view->Session().HistoryStart().empty());
    EXPECT_EQ(Child<QComboBox>(form, "track")->currentIndex(), 0);
    EXPECT_FALSE(form->DayHasEvents());
    Child<QPushButton>(form, "cancel")->click();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));

    // A start in range: that minute of that camera, OK pressed by the form.
    options.historyStart = "20240301100000";
    m_view->Session().Start(options);
    m_view->ViewHistoryButton()->click();
    ASSERT_NE(m_view->HistoryLink().PendingForm(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }, kLoadWait));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return m_view->Core().Movie().FrameCount() == 12 && !m_view->Core().IsWorkerRunning(EViewWorker::History);
        },
        kLoadWait));
    EXPECT_TRUE(boxes.Shown().empty());
    const SHistoryRequest& request = m_view->Core().History().Request();
    EXPECT_EQ(request.Start, CDateTime(2024, 3, 1, 10, 0, 0));
    EXPECT_EQ(request.End, CDateTime(2024, 3, 1, 10, 1, 0));
    EXPECT_EQ(request.FrequencyMs, 1000);
    EXPECT_FALSE(request.bFrequency);
    EXPECT_EQ(request.TrackKind, 1);
    EXPECT_EQ(request.Camera, 1);
}

TEST_F(RequestHistoryTest, FormWithoutTargetOnlyCloses)
{
    m_frame->PushFormView(IDD_REQUEST_HISTORY, false);
    auto* form = qobject_cast<CRequestHistory*>(m_frame->ActiveView());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return form->IsInitialised(); }, kLoadWait));
    ChooseTrack(form, "Hours Of Operation");
    ClickDay(form, 2024, 3, 1);
    ChooseCamera(form, "Gate");
    Child<QPushButton>(form, "ok")->click();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    EXPECT_FALSE(m_view->Core().IsWorkerRunning(EViewWorker::History));
    EXPECT_EQ(m_view->Core().Movie().FrameCount(), 0);
}

// A unit whose register (named as the unit) keeps the texts of five transactions on two
// days and whose search takes several words; its first camera is called
// camera.
std::string ShopUnit(const std::string& name, int searchVersion, const std::string& camera = "Gate")
{
    std::string body = SimSite::CompleteUnit(name);
    const std::string versions = R"("versions": {)";
    body.replace(body.find(versions), versions.size(),
                 versions + R"("34": )" + std::to_string(searchVersion) + R"(, "6E": 2, )");
    const std::string gate = R"("name": "Gate", "caption")";
    body.replace(body.find(gate), gate.size(), R"("name": ")" + camera + R"(", "caption")");
    return body + R"(, "transactionOptions": {"searchSteps": 2, "searchStepMs": 5},
        "registers": [{"number": 1, "settings": {"enabled": true, "name": ")" +
           name + R"(", "minimumDuration": 3},
          "transactions": [
            {"start": "2024-03-01 09:00:00", "end": "2024-03-01 09:00:20", "value": 1, "text": "Coffee and cake"},
            {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:01", "value": 2, "text": "Tea"},
            {"start": "2024-03-01 11:00:00", "end": "2024-03-01 11:01:05", "value": 3,
             "text": "CAKE\nTotal 4.50 paid by card, thank you"},
            {"start": "2024-03-01 12:00:00", "end": "2024-03-01 12:00:20", "value": 4, "text": "Milk"},
            {"start": "2024-03-02 10:00:00", "end": "2024-03-02 10:00:20", "value": 5, "text": "cake"}]}])";
}

// A client of the unit with the simulator's aid that cuts the next search
// short.
class HistoryAidedClient : public CCommandProcessor {
public:
    bool CutNextSearch() { return Exchange({0xEF, 2}, 64, 3000, {}); }
};

// The police track lists the chosen day's events with the texts of the
// police form: the download time as the user's short date and the 24-hour
// time (it was a fixed day/month/year), the start trigger and the other
// triggers joined.
class PoliceTrackTest : public RequestHistoryTest {
protected:
    std::vector<std::string> Units() const override
    {
        std::string body = UnitWithHistory();
        const size_t from = body.find("\"police\": [");
        const size_t to = body.find("\"registers\": [");
        body.replace(from, to - from, R"("police": [{"card": 1, "channel": 1, "camera": 1, "events": [
            {"start": "2024-03-01 09:00:00", "end": "2024-03-01 10:00:05", "triggers": [1, 0, 2, 3],
             "downloaded": "2024-03-03 08:00:00"},
            {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:45", "triggers": [1]}]}],
        )");
        return {body};
    }
};

TEST_F(PoliceTrackTest, TheDaysEventsShowAsInThePoliceForm)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    ChooseTrack(form, "Police");
    ClickDay(form, 2024, 3, 1);
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_TRUE(form->DayHasEvents());
    auto* list = Child<CTumbixListCtrl>(form, "policeEvents");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 0), "09:00:00");
    EXPECT_EQ(list->GetItemText(0, 1), "1h 0m 5s");
    EXPECT_EQ(list->GetItemText(0, 2), "3/3/24 08:00:00");
    EXPECT_FALSE(list->GetItemText(0, 3).isEmpty());
    // Triggers 2 and 3; the empty one between is left out.
    EXPECT_EQ(list->GetItemText(0, 4).count(QStringLiteral(", ")), 1);
    EXPECT_EQ(list->GetItemText(1, 1), "45s");
    EXPECT_TRUE(list->GetItemText(1, 2).isEmpty());
    EXPECT_TRUE(list->GetItemText(1, 4).isEmpty());
    SaveLook(form, QStringLiteral("police"));
    QLocale::setDefault(before);
}

class TransactionSearchTest : public RequestHistoryTest {
protected:
    std::vector<std::string> Units() const override { return {ShopUnit("Yard", 2)}; }

    void SetUp() override
    {
        RequestHistoryTest::SetUp();
        IRecordScreens::Install(&m_screens);
    }
    void TearDown() override
    {
        IRecordScreens::Install(nullptr);
        RequestHistoryTest::TearDown();
    }

    // Opens the form on the register's day.
    CRequestHistory* OpenRegisterDay(int day)
    {
        CRequestHistory* form = OpenForm();
        if (!form)
            return nullptr;
        ChooseTrack(form, "Register - Yard");
        ChooseCamera(form, "Gate");
        ClickDay(form, 2024, 3, day);
        return form;
    }

    CViewerRecordScreens m_screens;
};

TEST_F(TransactionSearchTest, TheDaysTransactionsAreListedAndPickingOneShowsItsText)
{
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenRegisterDay(1);
    ASSERT_NE(form, nullptr);
    // The ten-second transaction lists with the register's minimum of three.
    EXPECT_EQ(Listed(form), (QStringList{"09:00:00 (20)", "10:00:00 (3)", "11:00:00 (65)", "12:00:00 (20)"}));
    EXPECT_EQ(Heading(form), "Time (Duration) (Full List)");
    EXPECT_TRUE(Enabled(form, "searchText"));
    EXPECT_TRUE(Child<QWidget>(form, "word1")->isVisibleTo(form));
    EXPECT_FALSE(Child<QWidget>(form, "word1")->isEnabled()) << "Search Text: is not checked";

    // The text box's font never falls below the minimum text size.
    m_frame->SetMinimumTextSize(60);
    Child<QListWidget>(form, "events")->setCurrentRow(2);
    EXPECT_EQ(Shown(form, "startTime"), QTime(11, 0, 0));
    EXPECT_EQ(Shown(form, "endTime"), QTime(11, 1, 5));
    EXPECT_EQ(Shown(form, "duration"), QTime(0, 1, 5));
    auto* text = Child<QPlainTextEdit>(form, "transactionText");
    EXPECT_EQ(text->toPlainText(), "CAKE\nTotal 4.50 paid by card, thank you");
    EXPECT_EQ(text->font().pixelSize(), TextFont(kFixedFace, 60).pixelSize());
    SaveLook(form, "text");
    EXPECT_TRUE(Enabled(form, "ok"));

    auto* show = Child<QCheckBox>(form, "showRegisterText");
    EXPECT_EQ(show->text(), "Show Register Text (Yes)");
    show->click();
    EXPECT_EQ(show->text(), "Show Register Text (No)");
    EXPECT_TRUE(text->toPlainText().isEmpty());
    Child<QListWidget>(form, "events")->setCurrentRow(3);
    EXPECT_EQ(Shown(form, "startTime"), QTime(12, 0, 0));
    EXPECT_TRUE(text->toPlainText().isEmpty());

    // The access controller's day, which has no texts; a day without
    // transactions says so when it is chosen.
    ChooseTrack(form, "Access Control - Gate");
    EXPECT_TRUE(boxes.Shown().empty());
    ClickDay(form, 2024, 3, 2);
    EXPECT_EQ(Listed(form), QStringList{"10:00:00 (1)"});
    ClickDay(form, 2024, 3, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "The selected date does not contain any Register Transaction images.");
    EXPECT_EQ(boxes.Shown()[0].caption, "No Images Available");
    EXPECT_FALSE(Enabled(form, "events"));
    EXPECT_FALSE(Enabled(form, "ok"));
}

TEST_F(TransactionSearchTest, ASearchOfSeveralWordsNarrowsTheList)
{
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenRegisterDay(1);
    ASSERT_NE(form, nullptr);
    Child<QCheckBox>(form, "searchText")->click();
    for (const char* on : {"word1", "connector1", "ignoreCase", "updateList"})
        EXPECT_TRUE(Enabled(form, on)) << on;
    EXPECT_FALSE(Enabled(form, "word2"));
    auto* update = Child<QPushButton>(form, "updateList");

    // Nothing to search: the unit is not asked.
    update->click();
    EXPECT_EQ(Searches(0), 0u);
    EXPECT_EQ(Listed(form).size(), 4);
    EXPECT_EQ(Heading(form), "Time (Duration) (Full List)");

    // An empty first word followed by And lets the second decide.
    ChooseConnector(form, 1, "And");
    EXPECT_TRUE(Enabled(form, "word2"));
    EXPECT_FALSE(Enabled(form, "word3"));
    Word(form, 2)->setEditText("milk");
    update->click();
    EXPECT_EQ(Searches(0), 1u);
    EXPECT_EQ(Listed(form), QStringList{"12:00:00 (20)"});
    EXPECT_EQ(Heading(form), "Time (Duration) (Search Results)");
    EXPECT_TRUE(boxes.Shown().empty());

    // Choosing connector 1 puts connector 2 back to None.
    ChooseConnector(form, 2, "And");
    EXPECT_TRUE(Enabled(form, "word3"));
    ChooseConnector(form, 1, "Or");
    EXPECT_EQ(Child<QComboBox>(form, "connector2")->currentText(), "None");
    EXPECT_FALSE(Enabled(form, "word3"));
    Word(form, 1)->setEditText("cake");
    update->click();
    EXPECT_EQ(Listed(form), (QStringList{"09:00:00 (20)", "11:00:00 (65)", "12:00:00 (20)"}));
    // Picking a result takes its times from the search.
    Child<QListWidget>(form, "events")->setCurrentRow(1);
    EXPECT_EQ(Shown(form, "startTime"), QTime(11, 0, 0));
    EXPECT_EQ(Shown(form, "endTime"), QTime(11, 1, 5));

    Child<QCheckBox>(form, "ignoreCase")->click();
    update->click();
    EXPECT_EQ(Listed(form), QStringList{"09:00:00 (20)"});
    SaveLook(form, "search");

    // Unchecking brings the full list back; another day searches again.
    Child<QCheckBox>(form, "searchText")->click();
    EXPECT_EQ(Listed(form).size(), 4);
    EXPECT_EQ(Heading(form), "Time (Duration) (Full List)");
    Child<QCheckBox>(form, "searchText")->click();
    ClickDay(form, 2024, 3, 2);
    EXPECT_EQ(Listed(form), QStringList{"10:00:00 (20)"});
    EXPECT_EQ(Heading(form), "Time (Duration) (Search Results)");
    const size_t searches = Searches(0);
    EXPECT_EQ(searches, 4u);

    SHistoryRequest criteria;
    ASSERT_TRUE(form->GetSearchCriteria(criteria));
    EXPECT_TRUE(criteria.bSearchText);
    EXPECT_EQ(criteria.SearchWords, (std::vector<std::string>{"cake", "milk", ""}));
    EXPECT_EQ(criteria.SearchConnectors, (std::vector<uint32_t>{2, 0}));
    EXPECT_FALSE(criteria.bIgnoreCase);

    // A form pre-filled with the search starts with it, answered from the
    // register's cache.
    Child<QListWidget>(form, "events")->setCurrentRow(0);
    CMainViewHistory& history = m_view->Core().History();
    SHistoryRequest chosen = history.Request();
    form->GetSearchCriteria(chosen);
    form->GetRequest(chosen);
    history.Prefill(chosen);
    ASSERT_EQ(m_frame->ActiveView(), m_view);
    form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Child<QCheckBox>(form, "searchText")->isChecked());
    EXPECT_EQ(Word(form, 1)->currentText(), "cake");
    EXPECT_EQ(Word(form, 2)->currentText(), "milk");
    EXPECT_EQ(Child<QComboBox>(form, "connector1")->currentText(), "Or");
    EXPECT_FALSE(Child<QCheckBox>(form, "ignoreCase")->isChecked());
    EXPECT_EQ(Listed(form), QStringList{"10:00:00 (20)"});
    EXPECT_EQ(Heading(form), "Time (Duration) (Search Results)");
    EXPECT_EQ(Searches(0), searches);
}

TEST_F(TransactionSearchTest, AFailedSearchShowsTheFullList)
{
    CScriptedMessageBoxes boxes;
    CRequestHistory* form = OpenRegisterDay(1);
    ASSERT_NE(form, nullptr);
    Child<QCheckBox>(form, "searchText")->click();
    Word(form, 1)->setEditText("cake");
    HistoryAidedClient aid;
    aid.SetServerIndex(0);
    ASSERT_TRUE(aid.Connect(false, false, false, nullptr));
    ASSERT_TRUE(aid.CutNextSearch());
    Child<QPushButton>(form, "updateList")->click();
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "The requested transaction search failed. The full list of transactions will be shown. Click "
              "\"Update List\" to try again.\nIf the problem continues please contact Kelmora to report the "
              "problem.");
    EXPECT_EQ(boxes.Shown()[0].caption, "Transaction Search Failed");
    EXPECT_EQ(boxes.Shown()[0].buttons, MessageButtons::Ok);
    EXPECT_EQ(Listed(form).size(), 4);
    EXPECT_EQ(Heading(form), "Time (Duration) (Full List)");
    EXPECT_TRUE(Enabled(form, "updateList"));
    EXPECT_TRUE(Enabled(form, "track"));

    // Trying again works.
    Child<QPushButton>(form, "updateList")->click();
    EXPECT_EQ(Listed(form), (QStringList{"09:00:00 (20)", "11:00:00 (65)"}));
    EXPECT_EQ(Heading(form), "Time (Duration) (Search Results)");
}

class TwoUnitSearchTest : public TransactionSearchTest {
protected:
    std::vector<std::string> Units() const override { return {ShopUnit("Yard", 1), ShopUnit("Quay", 2, "Pier")}; }
};

TEST_F(TwoUnitSearchTest, SeveralWordsGoAsTheTracksOwnUnitAllows)
{
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    ChooseTrack(form, "Register - Quay");
    ChooseCamera(form, "Pier");
    ClickDay(form, 2024, 3, 1);
    Child<QCheckBox>(form, "searchText")->click();
    EXPECT_TRUE(Enabled(form, "connector1"));
    ChooseConnector(form, 1, "Or");
    EXPECT_TRUE(Enabled(form, "word2"));

    // The first unit's search takes one word only.
    ChooseTrack(form, "Register - Yard");
    ChooseCamera(form, "Gate");
    ClickDay(form, 2024, 3, 1);
    EXPECT_TRUE(Enabled(form, "word1"));
    EXPECT_FALSE(Enabled(form, "connector1"));
    EXPECT_FALSE(Enabled(form, "word2"));
    EXPECT_TRUE(Child<QWidget>(form, "connector1")->isVisibleTo(form));
}

// The form keeps its shape whatever is picked: a day, another track, a
// transaction day, a track without events; no calendar day moves under the
// pointer, and the lists' column keeps its room.
TEST_F(TransactionSearchTest, TheFormKeepsItsShapeWhateverIsPicked)
{
    CScriptedMessageBoxes boxes;
    m_frame->resize(800, 600);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->size() == QSize(800, 600); }));
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    QTest::qWait(20);
    const auto place = [&](const char* name) {
        QWidget* widget = Child<QWidget>(form, name);
        return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
    };
    const QRect calendar = place("calendar");
    const QRect events = place("events");
    const QRect text = place("transactionText");
    EXPECT_GE(calendar.height(), form->Calendar()->sizeHint().height());
    EXPECT_GT(events.width(), 0);
    const std::function<void()> steps[] = {
        [&] { ClickDay(form, 2024, 3, 1); },         [&] { ChooseTrack(form, "Register - Yard"); },
        [&] { ChooseCamera(form, "Gate"); },         [&] { ClickDay(form, 2024, 3, 2); },
        [&] { ChooseTrack(form, "Motion - Gate"); }, [&] { ChooseTrack(form, "Hours Of Operation"); },
    };
    int step = 0;
    for (const auto& pick : steps) {
        SCOPED_TRACE(step++);
        pick();
        QTest::qWait(20);
        EXPECT_EQ(place("calendar"), calendar);
        EXPECT_EQ(place("events"), events);
        EXPECT_EQ(place("transactionText"), text);
    }
    SaveLook(form, QStringLiteral("shape"));
}

// At the frame's maximised size off-screen (the demo's window) and at the
// frame's minimum the history and save-history forms show the calendar's
// whole month and every field, list and button at least its minimum size:
// no row or list takes room the fields need. At the demo's size the form
// shows whole; at the minimum, where a tall font (Nimbus Sans) needs more
// than the window has, the form scrolls, and each field brought into view
// shows whole.
TEST_F(TransactionSearchTest, ASmallWindowKeepsTheCalendarAndTheFieldsWhole)
{
    CScriptedMessageBoxes boxes;
    const struct {
        const char* name;
        std::function<CKVFormView*()> open;
        std::vector<const char*> fields;
    } forms[] = {
        {"history",
         [&]() -> CKVFormView* { return OpenRegisterDay(1); },
         {"track", "calendar", "camera", "startTime", "endTime", "duration", "frequency", "everyXth", "events",
          "transactionText", "word1", "connector1", "word2", "connector2", "word3", "updateList", "ok", "cancel"}},
        {"save",
         [&]() -> CKVFormView* {
             m_frame->Router().Execute(ID_SAVE_HISTORY_IMAGES);
             auto* form = qobject_cast<CRequestSaveHistory*>(m_frame->ActiveView());
             if (!form || !WaitUntil([&] { return form->IsInitialised(); }))
                 return nullptr;
             const CDateTime day(2024, 3, 1, 0, 0, 0);
             SendWindowMessage(form, CHalvekCalendar::DateSelectedMessage(), 1, reinterpret_cast<LPARAM>(&day));
             return form;
         },
         {"track",        "calendar",       "camera",       "addCamera",     "deleteCamera", "cameraList",
          "startTime",    "endTime",        "frequency",    "fileDuration",  "everyXth",     "directory",
          "altName",      "altCaption",     "sessionKind",  "sessionNumber", "sessionSpin",  "sessionOther",
          "incidentKind", "incidentNumber", "incidentSpin", "incidentOther", "ok",           "cancel"}},
    };
    for (const auto& [formName, open, fields] : forms) {
        SCOPED_TRACE(formName);
        m_frame->resize(800, 600);
        CKVFormView* form = open();
        ASSERT_NE(form, nullptr);
        auto* calendar = Child<QWidget>(form, "calendar");
        auto* scroller = dynamic_cast<CScrollingFormLayout*>(form->layout());
        ASSERT_NE(scroller, nullptr);
        for (const QSize size : {QSize(800, 600), QSize(CMainFrame::kMinimumWidth, CMainFrame::kMinimumHeight)}) {
            SCOPED_TRACE(size.width());
            m_frame->resize(size);
            ASSERT_TRUE(WaitUntil([&] { return m_frame->size() == size; }));
            QTest::qWait(20);
            // On a busy machine the form may take its place later.
            ASSERT_TRUE(WaitUntil([&] { return scroller->geometry() == form->rect(); }));
            if (size.width() == 800) {
                EXPECT_TRUE(scroller->VerticalBar()->isHidden());
                EXPECT_TRUE(scroller->HorizontalBar()->isHidden());
            }
            EXPECT_GE(calendar->height(), calendar->sizeHint().height());
            EXPECT_GE(calendar->width(), calendar->sizeHint().width());
            for (const char* name : fields) {
                QWidget* field = Child<QWidget>(form, name);
                ASSERT_NE(field, nullptr) << name;
                EXPECT_TRUE(field->isVisible()) << name;
                EXPECT_GE(field->height(), field->minimumSizeHint().height()) << name;
                EXPECT_GE(field->width(), field->minimumSizeHint().width()) << name;
                scroller->EnsureVisible(field);
                EXPECT_TRUE(scroller->View().contains(QRect(field->mapTo(form, QPoint(0, 0)), field->size()))) << name;
            }
            scroller->EnsureVisible(Child<QWidget>(form, "track"));
            SaveLook(form, QStringLiteral("%1-%2").arg(formName, size.width() == 800 ? "800" : "minimum"));
        }
        Child<QPushButton>(form, "cancel")->click();
        ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    }
}

} // namespace
