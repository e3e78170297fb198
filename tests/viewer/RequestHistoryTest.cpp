// The history request form in the frame, against a site of one simulated
// unit: the main view's History Images command opens it, the track, day and
// camera choices enable it, OK hands the request to the main view, which
// downloads it; the command-line start; the end-before-start refusal;
// Cancel; and a form without a target view.
#include "ViewerFixture.h"

#include "controls/HalvekCalendar.h"
#include "framework/CommandIds.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "viewer/MainViewHistoryLink.h"
#include "viewer/RequestHistory.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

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
    void SetUp() override
    {
        ViewerFixture::SetUp();
        ASSERT_TRUE(m_site.AddUnit(UnitWithHistory()));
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
    T* Child(CRequestHistory* form, const char* name)
    {
        return form->findChild<T*>(QString::fromLatin1(name));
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
        return WaitUntil([&] { return !m_view->IsWorkerRunning(EViewWorker::History); }, kLoadWait);
    }
};

TEST_F(RequestHistoryTest, ChosenDayAndCameraAreDownloaded)
{
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    QStringList tracks;
    auto* track = Child<QComboBox>(form, "track");
    for (int i = 0; i < track->count(); ++i)
        tracks << track->itemText(i);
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
    EXPECT_FALSE(Enabled(form, "ok")) << "no camera yet";
    ChooseCamera(form, "Gate");
    EXPECT_TRUE(Enabled(form, "ok"));
    Child<QTimeEdit>(form, "startTime")->setTime(QTime(10, 0, 0));
    Child<QTimeEdit>(form, "endTime")->setTime(QTime(10, 0, 1));
    Child<QComboBox>(form, "everyXth")->setCurrentText("5");
    Child<QPushButton>(form, "ok")->click();

    // The main view reads the request back and closes the form.
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    ASSERT_TRUE(DownloadDone());
    CMainViewHistory& history = m_view->HistoryLink().History();
    EXPECT_EQ(history.m_request.Start, CDateTime(2024, 3, 1, 10, 0, 0));
    EXPECT_EQ(history.m_timeRequestEnd, CDateTime(2024, 3, 1, 10, 0, 1));
    EXPECT_EQ(history.m_nCameraCode, 111);
    EXPECT_EQ(history.m_request.EveryXth, 5);
    EXPECT_EQ(m_view->m_movie.GetFrameCount(), 12);
    EXPECT_TRUE(WaitUntil([&] { return m_view->FrameStatus()->text() == "Frame 12 of 12"; }));
    EXPECT_EQ(m_view->m_dibField1.Caption, "01/03/2024 10:00:00 Gate");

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
    EXPECT_FALSE(m_view->IsWorkerRunning(EViewWorker::History));

    // Changing the duration chooses Duration, where any end time goes.
    Child<QTimeEdit>(form, "duration")->setTime(QTime(0, 0, 2));
    EXPECT_TRUE(Child<QRadioButton>(form, "durationMode")->isChecked());
    Child<QPushButton>(form, "ok")->click();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));
    ASSERT_TRUE(DownloadDone());
    EXPECT_EQ(m_view->HistoryLink().History().m_timeRequestEnd.Format("%H:%M:%S"), "10:00:07");
    // The unit has no image in those two seconds, and a plain request says so.
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 2; }));
    EXPECT_EQ(boxes.Shown()[1].text, "No images exist for the requested time frame.");
    EXPECT_EQ(m_view->FrameStatus()->text(), "No Images");
}

TEST_F(RequestHistoryTest, CommandLineStart)
{
    CScriptedMessageBoxes boxes;
    // Month 13: the texts are emptied, the form opens as before and waits.
    m_view->m_strCmdHistoryStart = "20241301100000";
    m_view->m_strCmdCamera = "Gate";
    CRequestHistory* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(m_view->m_strCmdHistoryStart.empty());
    EXPECT_EQ(Child<QComboBox>(form, "track")->currentIndex(), -1);
    Child<QPushButton>(form, "cancel")->click();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }));

    // A start in range: that minute of that camera, OK pressed by the form.
    m_view->m_strCmdHistoryStart = "20240301100000";
    m_view->ViewHistoryButton()->click();
    ASSERT_NE(m_view->HistoryLink().PendingForm(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return m_frame->ActiveView() == m_view; }, kLoadWait));
    ASSERT_TRUE(WaitUntil([&] { return m_view->m_movie.GetFrameCount() == 12 &&
                                       !m_view->IsWorkerRunning(EViewWorker::History); }, kLoadWait));
    EXPECT_TRUE(boxes.Shown().empty());
    const SHistoryRequest& request = m_view->HistoryLink().History().m_request;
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
    EXPECT_FALSE(m_view->IsWorkerRunning(EViewWorker::History));
    EXPECT_EQ(m_view->m_movie.GetFrameCount(), 0);
}

} // namespace
