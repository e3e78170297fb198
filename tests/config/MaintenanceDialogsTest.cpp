// The battery level, input history and input/output status dialogs against
// simulated units, through their widgets, and the commands that open them.
#include "ConfigSite.h"

#include "codec/WaveletFrame.h"
#include "config/BatteryLevel.h"
#include "config/ImageSettingsDlg.h"
#include "config/InputHistoryDialog.h"
#include "config/IOStatusDialog.h"
#include "config/MaintenanceDialogs.h"
#include "protocol/BuildFile.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace {

class MaintenanceDialogsTest : public ConfigSite {
protected:
    // The hex payloads of the unit's requests of the code (two hex digits).
    std::vector<std::string> Requests(size_t unit, const std::string& code) const
    {
        std::vector<std::string> payloads;
        std::ifstream in(m_site.LogPath(unit));
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string direction, connection, found, length, hex;
            fields >> direction >> connection >> found >> length >> hex;
            if (direction == "RX" && found == code)
                payloads.push_back(hex);
        }
        return payloads;
    }

    static QStringList Lines(const QListWidget* list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }
};

// The battery dialog's text for the unit's answer, read while it runs; OK
// then closes it at the next tick.
std::string BatteryText(CMainFrame& frame, bool& closedByOk)
{
    CBatteryLevel dialog(frame);
    std::string text;
    QTimer::singleShot(0, &dialog, [&] {
        if (!WaitUntil([&] { return !dialog.VoltageBox()->text().isEmpty(); }, 5000))
            return dialog.reject();
        text = dialog.VoltageBox()->text().toStdString();
        dialog.OkButton()->click();
        // OK during polling only asks to close; the next tick does it.
        if (dialog.OkButton()->isEnabled() || !dialog.isVisible())
            dialog.reject();
    });
    closedByOk = dialog.DoModal() == QDialog::Accepted;
    return text;
}

} // namespace

class BatteryLevelTest : public MaintenanceDialogsTest,
                         public testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(BatteryLevelTest, ShowsTheFirstUnitsAnswerAndClosesOnTheTickAfterOk)
{
    const auto [battery, shown] = GetParam();
    ASSERT_NO_FATAL_FAILURE(Connect({SimSite::CompleteUnit("North") + battery, SimSite::CompleteUnit("South")}));
    bool closed = false;
    EXPECT_EQ(BatteryText(*m_frame, closed), shown);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(Requested(1, "08")) << "only the first unit is asked";
}

INSTANTIATE_TEST_SUITE_P(Answers, BatteryLevelTest,
                         testing::Values(std::pair{R"(, "battery": [12, 3456])", "12.35 volts"},
                                         std::pair{"", "Not Installed"},
                                         std::pair{R"(, "battery": "error")", "(Error)"}),
                         [](const testing::TestParamInfo<std::pair<const char*, const char*>>& row) {
                             return std::string(row.index == 0 ? "Volts" : row.index == 1 ? "NotInstalled" : "Error");
                         });

namespace {

const std::string kHistory = R"(, "inputHistory": [
    {"card": 1, "input": 1, "state": true, "time": "2024-03-01 10:00:00.50"},
    {"card": 1, "input": 1, "state": false, "time": "2024-03-01 10:05:00"},
    {"card": 1, "input": 2, "state": true, "time": "2024-03-01 10:06:00"},
    {"card": 2, "input": 1, "state": true, "time": "2024-03-01 10:01:00"},
    {"card": 2, "input": 1, "state": true, "time": "2024-03-01 11:00:00"}])";

} // namespace

TEST_F(MaintenanceDialogsTest, InputHistoryShowsTheChangesOnceAndAsksOnFromTheLastShown)
{
    ASSERT_NO_FATAL_FAILURE(Connect({SimSite::CompleteUnit("North") + kHistory}));
    CInputHistoryDialog dialog(*m_frame);
    dialog.show();
    EXPECT_FALSE(dialog.UnitList()->isEnabled()) << "a site of one unit";
    EXPECT_EQ(dialog.UnitList()->currentText(), "Unit 1");
    EXPECT_TRUE(dialog.CardList()->isEnabled());
    // Window is disabled, so Door is the only input: shown at once.
    EXPECT_EQ(dialog.InputList()->count(), 1);
    EXPECT_FALSE(dialog.InputList()->isEnabled());
    const QStringList first = Lines(dialog.ChangeList());
    ASSERT_EQ(first.size(), 2);
    EXPECT_TRUE(first[0].endsWith(" Active  (Door )")) << first[0].toStdString();
    EXPECT_TRUE(first[1].endsWith(" Inactive  (Door )")) << first[1].toStdString();

    EXPECT_TRUE(dialog.NoteLine()->isHidden());
    dialog.UpdateButton()->click();
    EXPECT_EQ(Lines(dialog.ChangeList()), first) << "nothing new since the last change shown";
    EXPECT_EQ(Requests(0, "5A").size(), 2u);
    EXPECT_TRUE(dialog.NoteLine()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.NoteLine()->text(), "No change of this input since the last one shown.");

    // The same input number on card 2: the list empties and nothing is asked
    // until Update, which asks card 2 from the last time shown (10:05).
    Choose(dialog.CardList(), "2");
    EXPECT_TRUE(dialog.ChangeList()->count() == 0);
    EXPECT_EQ(Requests(0, "5A").size(), 2u);
    dialog.UpdateButton()->click();
    const std::vector<std::string> asked = Requests(0, "5A");
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_TRUE(QString::fromStdString(asked[2]).startsWith("5A00020001", Qt::CaseInsensitive)) << asked[2];
    const QStringList second = Lines(dialog.ChangeList());
    ASSERT_EQ(second.size(), 1) << "the 10:01 change is older than the last shown";
    EXPECT_TRUE(second[0].endsWith(" Active  (Door )"));
}

// A unit that logged no change says so under the empty list, on the first
// reading and on Update; a unit that stops answering is named as the cause.
TEST_F(MaintenanceDialogsTest, InputHistorySaysWhyTheListIsEmpty)
{
    ASSERT_NO_FATAL_FAILURE(Connect({SimSite::CompleteUnit("North")}));
    CInputHistoryDialog dialog(*m_frame);
    dialog.show();
    const QString none = QStringLiteral("The unit has no change of this input logged.");
    EXPECT_EQ(dialog.ChangeList()->count(), 0);
    EXPECT_TRUE(dialog.NoteLine()->isVisibleTo(&dialog));
    EXPECT_EQ(dialog.NoteLine()->text(), none);
    dialog.UpdateButton()->click();
    EXPECT_EQ(Requests(0, "5A").size(), 2u);
    EXPECT_EQ(dialog.NoteLine()->text(), none);
    QDir().mkpath(QDir::tempPath());
    dialog.grab().save(QDir::temp().filePath("input-history-empty.png"));

    m_site.Sim(0).Stop();
    dialog.UpdateButton()->click();
    EXPECT_EQ(dialog.ChangeList()->count(), 0);
    EXPECT_EQ(dialog.NoteLine()->text(), "The unit did not send the input's history.");
}

namespace {

// Input 2 of card 1 is active from the start, input 5 joins it a little
// later; the unit keeps a live image for the concurrency case.
const std::string kChangingInputs =
    R"(, "io": {"inputs": [{"name": "Door"}, {"name": "Window", "enabled": false}], "outputs": [{"name": "Siren"}],
               "inputSteps": [{"afterMs": 0, "card": 1, "active": [2]},
                              {"afterMs": 300, "card": 1, "active": [2, 5]}]},
       "files": {"/live/c1.kvi": "a live image of some bytes"})";

CIOStatusDialog* OpenIOStatus(CMainFrame& frame)
{
    OpenMaintenanceDialog(frame, ID_IO_STATUS);
    const QList<CIOStatusDialog*> open = frame.findChildren<CIOStatusDialog*>();
    return open.size() == 1 ? open.front() : nullptr;
}

} // namespace

TEST_F(MaintenanceDialogsTest, IOStatusFollowsTheInputsAndTogglesAnOutput)
{
    ASSERT_NO_FATAL_FAILURE(Connect({SimSite::CompleteUnit("North") + kChangingInputs}));
    CIOStatusDialog* dialog = OpenIOStatus(*m_frame);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->UnitList()->isEnabled());
    EXPECT_EQ(dialog->CardList()->count(), 2);

    ASSERT_TRUE(WaitUntil([&] { return dialog->InputField(5)->text() == "Active"; }));
    EXPECT_EQ(dialog->InputField(2)->text(), "Active");
    EXPECT_EQ(dialog->InputField(1)->text(), "Inactive");
    EXPECT_EQ(dialog->OutputField(8)->text(), "Inactive");

    // The box keeps showing the output as last read until the unit reports it.
    dialog->ToggleBox(8)->click();
    EXPECT_FALSE(dialog->ToggleBox(8)->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return dialog->OutputField(8)->text() == "Active"; }));
    EXPECT_TRUE(dialog->ToggleBox(8)->isChecked());
    const std::vector<std::string> sets = Requests(0, "52");
    ASSERT_EQ(sets.size(), 1u);
    dialog->ToggleBox(8)->click();
    ASSERT_TRUE(WaitUntil([&] { return dialog->OutputField(8)->text() == "Inactive"; }));
    EXPECT_FALSE(dialog->ToggleBox(8)->isChecked());

    Choose(dialog->CardList(), "2");
    ASSERT_TRUE(WaitUntil([&] { return dialog->InputField(2)->text() == "Inactive"; }));

    // A second use replaces the dialog; OK stops its worker.
    const QPointer<CIOStatusDialog> first(dialog);
    CIOStatusDialog* again = OpenIOStatus(*m_frame);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(again->IsPolling());
    again->OkButton()->click();
    EXPECT_FALSE(again->IsPolling());
    EXPECT_FALSE(again->isVisible());

    // Disconnecting the site stops the worker of an open dialog too.
    CIOStatusDialog* third = OpenIOStatus(*m_frame);
    ASSERT_NE(third, nullptr);
    m_frame->SetConnectedState(ID_TB_CONNECT);
    ASSERT_TRUE(WaitUntil([&] { return !third->IsPolling(); }));
}

TEST_F(MaintenanceDialogsTest, LiveImagesKeepComingWhileIOStatusPolls)
{
    ASSERT_NO_FATAL_FAILURE(Connect({SimSite::CompleteUnit("North") + kChangingInputs}));
    CIOStatusDialog* dialog = OpenIOStatus(*m_frame);
    ASSERT_NE(dialog, nullptr);
    CCommandProcessor* unit = System()->GetCommandProcessor(0);
    std::atomic<int> images{0};
    std::atomic<bool> stop{false};
    std::thread live([&] {
        while (!stop && images < 20) {
            CBuildFile file;
            if (unit->GetFile("/live/c1.kvi", file, nullptr, true, nullptr))
                ++images;
        }
    });
    const size_t pollsBefore = Requests(0, "50").size();
    const bool both = WaitUntil([&] { return images >= 20 && Requests(0, "50").size() >= pollsBefore + 5; }, 15000);
    stop = true;
    live.join();
    EXPECT_TRUE(both) << images << " live images";
    EXPECT_EQ(dialog->InputField(2)->text(), "Active");
}

namespace {

// One card with one channel of two cameras: Gate has a live picture made
// from its settings, Yard a live file of 1025 bytes.
std::string PictureUnit(const std::string& extra = "")
{
    return SimSite::CompleteUnit("North") + R"(,
        "cards": [{"name": "Cap1", "channels": [
            {"settings": [128, 128, 128, 128, 30, 2, 2, 11, 0, 1, 0, 1, 5],
             "cameras": [{"name": "Gate", "caption": "Gate", "file": "c1.kvi"},
                         {"name": "Yard", "caption": "Yard", "file": "c2.kvi"}]}]}],
        "files": {"/home/ftp/kelm/live/c2.kvi": ")" +
           std::string(1025, 'y') + "\"}" + extra;
}

using ESetting = CImageSettingsDlg::ESetting;

// Moves the slider to the value and lets it go, as the operator does.
void Release(CImageSettingsDlg& dialog, ESetting setting, int value)
{
    dialog.Slider(setting)->setValue(CImageSettingsDlg::PositionOf(setting, value));
    emit dialog.Slider(setting)->sliderReleased();
}

} // namespace

TEST(ImageSettingsSliders, BottomIsLowTopIsHigh)
{
    struct Case {
        ESetting setting;
        int position;
        int value;
    };
    for (const Case& c :
         {Case{ESetting::Quality, 1, 96}, Case{ESetting::Quality, 96, 1}, Case{ESetting::Brightness, 0, 255},
          Case{ESetting::Hue, 255, 0}, Case{ESetting::Contrast, 55, 200}}) {
        EXPECT_EQ(CImageSettingsDlg::ValueOf(c.setting, c.position), c.value) << c.position;
        EXPECT_EQ(CImageSettingsDlg::PositionOf(c.setting, c.value), c.position) << c.value;
    }
}

TEST_F(MaintenanceDialogsTest, ImageSettingsChangeTheLivePictureAndShowItsSize)
{
    ASSERT_NO_FATAL_FAILURE(Connect({PictureUnit()}));
    CCommandProcessor* unit = System()->GetCommandProcessor(0);
    const auto livePicture = [&] {
        CBuildFile file;
        SRgbImage image;
        EXPECT_TRUE(unit->GetFile("/home/ftp/kelm/live/c1.kvi", file, nullptr, true, nullptr));
        EXPECT_TRUE(DecodeWaveletField(file.Data(), file.Length(), image));
        double sum = 0;
        for (uint8_t value : image.pixels)
            sum += value;
        return image.pixels.empty() ? 0.0 : sum / static_cast<double>(image.pixels.size());
    };
    const double darker = livePicture();
    m_frame->SetDisplayMode(ID_QUAD_CAM);

    CImageSettingsDlg dialog(*m_frame);
    dialog.show();
    EXPECT_EQ(m_frame->DisplayMode(), static_cast<unsigned>(ID_SINGLE_CAM));
    EXPECT_EQ(dialog.CardList()->currentText(), "Card 1");
    EXPECT_FALSE(dialog.CardList()->isEnabled());
    EXPECT_EQ(dialog.ChannelList()->currentText(), "Channel 1");
    EXPECT_FALSE(dialog.ChannelList()->isEnabled());
    EXPECT_EQ(dialog.CameraName(0)->text(), "Gate");
    EXPECT_EQ(dialog.CameraName(1)->text(), "Yard");
    for (int row = 2; row < CImageSettingsDlg::kCameraRows; ++row)
        EXPECT_TRUE(dialog.CameraName(row)->isHidden()) << row;
    EXPECT_EQ(dialog.CameraList()->currentText(), "Gate");
    EXPECT_EQ(dialog.ValueBox(ESetting::Quality)->text(), "30");
    EXPECT_TRUE(dialog.Slider(ESetting::Brightness)->isEnabled());

    uint64_t size = 0;
    ASSERT_TRUE(unit->GetFileSize("/home/ftp/kelm/live/c1.kvi", size));
    ASSERT_TRUE(WaitUntil([&] { return !dialog.CameraSize(1)->text().isEmpty(); }));
    EXPECT_EQ(dialog.CameraSize(1)->text(), "2 KB") << "1025 bytes";
    EXPECT_EQ(dialog.CameraSize(0)->text(), QStringLiteral("%1 KB").arg((size + 1023) / 1024));

    // The first release after the camera was chosen goes out like any other.
    const size_t sentBefore = Requests(0, "13").size();
    Release(dialog, ESetting::Brightness, 200);
    EXPECT_EQ(dialog.ValueBox(ESetting::Brightness)->text(), "200");
    ASSERT_TRUE(WaitUntil([&] { return !dialog.HasPending(); }));
    EXPECT_EQ(Requests(0, "13").size(), sentBefore + 1);
    EXPECT_GT(livePicture(), darker + 30) << "the unit's picture is brighter";
    // Let go at the same value: nothing to send.
    emit dialog.Slider(ESetting::Brightness)->sliderReleased();
    EXPECT_FALSE(dialog.HasPending());

    Release(dialog, ESetting::Quality, 90);
    ASSERT_TRUE(WaitUntil([&] { return !dialog.HasPending(); }));
    uint64_t finer = 0;
    ASSERT_TRUE(unit->GetFileSize("/home/ftp/kelm/live/c1.kvi", finer));
    EXPECT_GT(finer, size) << "a higher quality makes a larger live image";
    EXPECT_EQ(System()->GetQuality(0, 1, 1), 90);

    dialog.OkButton()->click();
    EXPECT_EQ(m_frame->DisplayMode(), static_cast<unsigned>(ID_QUAD_CAM));
}

namespace {

// When the watched widget was first shown.
class ShowClock : public QObject {
public:
    std::optional<std::chrono::steady_clock::time_point> shown;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !shown)
            shown = std::chrono::steady_clock::now();
        return false;
    }
};

} // namespace

TEST_F(MaintenanceDialogsTest, ImageSettingARefusedIsShownAndTriedLessOften)
{
    ASSERT_NO_FATAL_FAILURE(Connect({PictureUnit(R"(, "rawReplies": {"13": ["1301"]})")}));
    CImageSettingsDlg dialog(*m_frame);
    dialog.show();
    // The refusal's own moment: the dialog goes on to ask the unit for its
    // image sizes before the test sees the note, which under load takes a
    // good part of the wait measured below.
    ShowClock refusedClock;
    dialog.RefusalNote()->installEventFilter(&refusedClock);
    const size_t before = Requests(0, "13").size();
    Release(dialog, ESetting::Contrast, 40);
    ASSERT_TRUE(WaitUntil([&] { return dialog.RefusalNote()->isVisible(); }));
    EXPECT_TRUE(dialog.RefusalNote()->text().contains("refused the contrast of Gate"))
        << dialog.RefusalNote()->text().toStdString();
    EXPECT_TRUE(dialog.HasPending());
    ASSERT_TRUE(refusedClock.shown);
    const auto refused = *refusedClock.shown;
    // The attempts of one send (the client's own retries) before the next.
    const size_t attempts = Requests(0, "13").size() - before;
    ASSERT_GE(attempts, 1u);
    ASSERT_TRUE(WaitUntil([&] { return Requests(0, "13").size() > before + attempts; }));
    EXPECT_GE(std::chrono::steady_clock::now() - refused, std::chrono::milliseconds(400))
        << "the second try waits, not the next 100 ms tick";
}
