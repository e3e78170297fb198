// The auto test against simulated sites, its status window with lines from
// several threads, and the transaction search's progress window with Cancel.
#include "ViewerFixture.h"

#include "framework/TextCodec.h"
#include "site/records/RegisterData.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"
#include "viewcore/rules/AutoTestRules.h"
#include "viewer/AutoTestStatusWnd.h"
#include "viewer/SearchProgress.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace {

std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

QStringList BoxLines(const CAutoTestStatusWnd& window)
{
    return window.LogBox()->toPlainText().split('\n');
}

// The message, past the time and error columns.
std::string Message(const std::string& line)
{
    return line.size() > 26 ? line.substr(26) : std::string();
}

// The frame-log lines of any connection that match the pattern after the
// connection number ("RX 2 4A ..." for "RX", "4A ").
size_t LogCount(const std::string& path, const std::string& kind, const std::string& rest)
{
    const std::vector<std::string> lines = FrameLogLines(path, kind + " ");
    const std::regex pattern("^" + kind + " [0-9]+ " + rest);
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return std::regex_search(line, pattern); }));
}

bool IsError(const std::string& line)
{
    return line.compare(20, 5, "ERROR") == 0;
}

// The messages against their patterns: "?" stands for any one character,
// "*" for a number.
void ExpectMessages(const std::vector<std::string>& seen, const std::vector<std::string>& expected)
{
    ASSERT_EQ(seen.size(), expected.size()) << testing::PrintToString(seen);
    for (size_t i = 0; i < expected.size(); ++i) {
        std::string pattern = std::regex_replace(expected[i], std::regex(R"([().+])"), R"(\$&)");
        pattern = std::regex_replace(pattern, std::regex(R"(\?)"), ".");
        pattern = std::regex_replace(pattern, std::regex(R"(\*)"), "[0-9]+");
        EXPECT_TRUE(std::regex_match(seen[i], std::regex(pattern))) << seen[i] << " / " << expected[i];
    }
}

TEST(AutoTestStatusWindow, LinesFromSeveralThreadsKeepOneOrderAndTheReadersPlace)
{
    TempHome home;
    CAutoTestStatusWnd window(home.Path(), nullptr);
    window.show();
    EXPECT_EQ(window.StopButton()->text(), "Stop Auto Test");
    for (int i = 0; i < 60; ++i)
        window.AddLine(true, false, "first " + std::to_string(i));
    QScrollBar* bar = window.LogBox()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()); // the end in view follows the end

    // The reader scrolls up; lines arrive from three workers and this thread.
    bar->setValue(5);
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&window, t] {
            for (int i = 0; i < 40; ++i)
                window.AddLine(true, i % 7 == 0, "worker " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (int i = 0; i < 20; ++i)
        window.AddLine(false, false, "interface " + std::to_string(i));
    for (std::thread& worker : workers)
        worker.join();
    ASSERT_TRUE(WaitUntil([&] { return BoxLines(window).size() == 60 + 120 + 20; }));
    EXPECT_EQ(bar->value(), 5);

    // The file holds the box's lines in the box's order, each whole.
    const std::vector<std::string> file = FileLines(home.File("AutoTestStatus.txt"));
    const QStringList box = BoxLines(window);
    ASSERT_EQ(file.size(), static_cast<size_t>(box.size()));
    const std::regex timed(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d (ERROR|     ) (first|worker|interface) .*)");
    const std::regex untimed(R"( {20} {5} interface \d+)");
    for (size_t i = 0; i < file.size(); ++i) {
        EXPECT_EQ(file[i], ToCore(box[static_cast<qsizetype>(i)]));
        EXPECT_TRUE(std::regex_match(file[i], timed) || std::regex_match(file[i], untimed)) << file[i];
    }
    // Each worker's lines stay in their own order.
    for (int t = 0; t < 3; ++t) {
        int next = 0;
        for (const std::string& line : file)
            if (line.find("worker " + std::to_string(t) + " ") != std::string::npos) {
                EXPECT_EQ(Message(line), "worker " + std::to_string(t) + " line " + std::to_string(next));
                EXPECT_EQ(IsError(line), next % 7 == 0);
                ++next;
            }
        EXPECT_EQ(next, 40);
    }

    // Back at the end, the end stays in view.
    bar->setValue(bar->maximum());
    std::thread([&window] { window.AddLine(true, false, "late"); }).join();
    ASSERT_TRUE(WaitUntil([&] { return BoxLines(window).back().endsWith("late"); }));
    EXPECT_EQ(bar->value(), bar->maximum());

    // Finished: the button reads OK, lines reach the box but not the file.
    window.SetFinished();
    EXPECT_EQ(window.StopButton()->text(), "OK");
    EXPECT_TRUE(window.StopButton()->isEnabled());
    window.AddLine(true, true, "after the end");
    EXPECT_TRUE(BoxLines(window).back().endsWith("ERROR after the end"));
    const std::vector<std::string> finished = FileLines(home.File("AutoTestStatus.txt"));
    ASSERT_EQ(finished.size(), file.size() + 1);
    EXPECT_EQ(Message(finished.back()), "late");
}

// A long line wraps at the window's width and goes on under its message,
// clear of the time and error columns; the window can be made wider, and the
// line then takes fewer rows.
TEST(AutoTestStatusWindow, LongLinesWrapUnderTheirMessageAsTheWindowResizes)
{
    TempHome home;
    CAutoTestStatusWnd window(home.Path(), nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.isSizeGripEnabled());
    window.AddLine(true, false, "Testing site 'Acme - North'");
    const std::string failure = "Could not connect to site. 'Acme - Gone': Unit 1 (127.0.0.2:40123): The unit refused "
                                "the connection. Unit 2 (127.0.0.3:40124): No answer.";
    window.AddLine(true, true, failure);
    EXPECT_TRUE(BoxLines(window).back().endsWith(QString::fromStdString(failure)));
    QTest::qWait(20);
    EXPECT_EQ(window.LogBox()->horizontalScrollBar()->maximum(), 0);
    QTextDocument* text = window.LogBox()->document();
    const auto rows = [&] { return text->lastBlock().layout()->lineCount(); };
    const auto messageX = [&](int row) { return text->lastBlock().layout()->lineAt(row).x(); };
    const int narrow = rows();
    EXPECT_GT(narrow, 2);
    const qreal column = window.LogBox()->fontMetrics().horizontalAdvance(QString(26, QLatin1Char(' ')));
    for (int row = 1; row < narrow; ++row)
        EXPECT_NEAR(messageX(row), messageX(0) + column, 1.0) << row;
    EXPECT_TRUE(window.grab().save(QDir::temp().filePath(QStringLiteral("kelmview-autoteststatus.png"))));

    window.resize(1400, 500);
    ASSERT_TRUE(WaitUntil([&] { return window.width() == 1400; }));
    ASSERT_TRUE(WaitUntil([&] { return rows() < narrow; })) << narrow;
    EXPECT_LT(window.minimumWidth(), 680);
}

// A unit of one card and channel with the cameras given, the commands the
// auto test asks, the clock offset and drives given.
std::string TestUnit(int count, const std::string& cameras, const std::string& more)
{
    return R"("versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "86": 1, "87": 1, "88": 5, "10": 2,
                 "11": 2, "12": 2, "13": 2, "38": 1, "40": 1, "41": 2, "48": 1, "4A": 1, "7B": 1},
      "cards": [{"name": "Cap1", "channels": [
        {"settings": [128, 128, 128, 128, 40, 2, )" +
           std::to_string(count) + R"(, 11, 0, 0, 0, 0, 1], "cameras": [)" + cameras + "]}]}], " + more;
}

// History frames once a day at the time given, from two days before it to
// the day after, for the cameras listed (card x 100 + channel x 10 +
// camera).
std::string DailyHistory(const CDateTime& time, const std::string& cameras)
{
    return R"(, "historyImages": {"start": ")" + (time - 2.0).Format("%Y-%m-%d %H:%M:%S") +
           R"(", "count": 4, "spacingMs": 86400000, "width": 176, "height": 144, "cameras": [)" + cameras + "]}";
}

// The JPEG files under the folder, by name, in all its subfolders.
std::vector<std::string> JpegFiles(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".jpg")
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

class AutoTestTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        StartViewer();
    }

    // A site of the units, ticked for the auto test or not.
    int AddTestSite(SimSite& units, const std::string& customer, const std::string& site, bool ticked = true)
    {
        const int index = AddNetworkSite(units.Directory(), customer, site);
        m_frame->SiteList().SetAutoTest(index, ticked);
        return index;
    }

    CAutoTestStatusWnd* RunAutoTest()
    {
        CAutoTestStatusWnd* earlier = m_view->AutoTestWindow();
        PostWindowMessage(m_view, AutoTestMessage(), 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return m_view->AutoTestWindow() && m_view->AutoTestWindow() != earlier; }));
        CAutoTestStatusWnd* window = m_view->AutoTestWindow();
        if (!window)
            return nullptr;
        EXPECT_TRUE(WaitUntil([&] { return window->StopButton()->text() == "OK"; }, 4 * kLoadWait));
        return window;
    }

    std::vector<std::string> Messages(const CAutoTestStatusWnd& window, bool errorsOnly = false) const
    {
        std::vector<std::string> messages;
        for (const std::string& line : FileLines(window.Folder() + "/AutoTestStatus.txt"))
            if (!errorsOnly || IsError(line))
                messages.push_back(Message(line));
        return messages;
    }

    SimSite m_north{m_home.Path() + "/north"};
    SimSite m_gone{m_home.Path() + "/gone"};
    SimSite m_south{m_home.Path() + "/south"};
};

TEST_F(AutoTestTest, ThreeSitesAreCheckedInTurnAndWhatIsWrongIsAnError)
{
    std::filesystem::create_directories(m_home.Path() + "/north");
    std::filesystem::create_directories(m_home.Path() + "/gone");
    std::filesystem::create_directories(m_home.Path() + "/south");
    // The image time the test will take ("Get Images" at 12:15:00 becomes
    // 12:15:10); the units hold an image at that time of every day.
    bool added = false;
    const CDateTime imageTime = AutoTestImageTime(CDateTime::GetCurrentTime(), 12, 15, 0, added);
    // A clock 1:02:03 behind, a camera without a live image and one without
    // a history image; no unit answers the second site; the third's drive
    // is nearly full, and a camera's name would lead out of the folder.
    ASSERT_TRUE(m_north.AddUnit(TestUnit(2, R"({"name": "Gate", "file": "c1.kvi", "live": "jpeg"},
                                           {"name": "Blind", "file": "c2.kvi", "live": "none"})",
                                         R"("clockOffset": -3723,
                                            "drives": [{"number": 1, "size": 1000, "free": 600, "entries": 900}])" +
                                             DailyHistory(imageTime, "111"))));
    m_gone.AddDeadUnit();
    ASSERT_TRUE(m_south.AddUnit(TestUnit(1, R"({"name": "Dock", "file": "c3.kvi", "live": "jpeg"})",
                                         R"("clockOffset": 0,
                                            "drives": [{"number": 1, "size": 1000, "free": 30, "entries": 900},
                                                       {"number": 2, "size": 0, "free": 0, "entries": 900}])" +
                                             DailyHistory(imageTime, ""))));
    ASSERT_TRUE(m_south.AddUnit(TestUnit(2, R"({"name": "Yard", "file": "c4.kvi", "live": "jpeg"},
                                           {"name": "../Yard", "file": "c5.kvi", "live": "jpeg"})",
                                         R"("drives": [{"number": 1, "size": 2000, "free": 1500, "entries": 10}])" +
                                             DailyHistory(imageTime, ""))));
    IUnitDirectory::Install(m_directory.get());
    AddTestSite(m_north, "Acme", "North");
    AddTestSite(m_gone, "Acme", "Gone");
    AddTestSite(m_north, "Acme", "Skipped", false);
    AddTestSite(m_south, "Acme", "South");
    CRegistry().WriteAutoTest(true, CDateTime(2000, 1, 1, 12, 15, 0), true);

    CAutoTestStatusWnd* window = RunAutoTest();
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> all = Messages(*window);
    const std::string day = CDateTime::GetCurrentTime().Format("%Y-%m-%d");
    EXPECT_EQ(window->Folder(), m_home.Path() + "/KelmView/AutoTest/" + day);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], "Auto Test commenced - saving images to '" + window->Folder() + "'");
    EXPECT_EQ(all[1], "10 seconds added to Auto Test time to move away from Capture reset time.");
    EXPECT_EQ(m_view->Core().AutoTest().ImageTime().Format("%H:%M:%S"), "12:15:10");
    EXPECT_LE(m_view->Core().AutoTest().ImageTime(), CDateTime::GetCurrentTime());
    EXPECT_GT(m_view->Core().AutoTest().ImageTime(), CDateTime::GetCurrentTime() - 1.0);

    // The lines in order, the clock's seconds as they fell.
    std::vector<std::string> expected = {
        "Connecting to 'Acme - North'",
        "Checking unit 'Unit 1'",
        "Time difference = -01:02:0?",
        "Setting time on the system",
        "Drive 1, Used 40.0, Size 1000Mb, Free 600Mb, Free Files 900",
        "Current image size 'Gate' = * bytes",
        "Getting image size 'Blind'",
        "Image saved for camera 'Gate' (Size = * bytes)",
        "Could not save image for camera 'Blind'",
        "Disconnecting",
        "Connecting to 'Acme - Gone'",
        "Could not connect to site. 'Acme - Gone': Unit 1 (127.0.0.2:*): The unit refused the connection.",
        "Connecting to 'Acme - South'",
        "Checking unit 'Unit 1'",
        "Time difference = +00:00:0?",
        "System 1 Drive 1, Used 97.0, Size 1000Mb, Free 30Mb, Free Files 900",
        "System 1 Drive 2, Size 0Mb, Free 0Mb - the drive reports no size",
        "Current image size 'Dock' = * bytes",
        "Image saved for camera 'Dock' (Size = * bytes)",
        "Checking unit 'Unit 2'",
        "Time difference = ?00:00:0?",
        "System 2 Drive 1, Used 25.0, Size 2000Mb, Free 1500Mb, Free Files 10",
        "Current image size 'Yard' = * bytes",
        "Current image size '../Yard' = * bytes",
        "Image saved for camera 'Yard' (Size = * bytes)",
        "Could not save image for camera '../Yard'",
        "Disconnecting",
        "Testing complete."};
    std::vector<std::string> seen(all.begin() + 2, all.end());
    // Disconnects with nothing connected (the failed site) say so too.
    seen.erase(std::remove_if(seen.begin() + 1, seen.end(),
                              [](const std::string& m) { return m.rfind("Response time", 0) == 0; }),
               seen.end());
    ExpectMessages(seen, expected);
    // The failed site's line names the site, the unit and why.
    std::vector<std::string> errors = Messages(*window, true);
    ASSERT_EQ(errors.size(), 7u);
    EXPECT_TRUE(
        std::regex_match(errors[2], std::regex(R"(Could not connect to site\. 'Acme - Gone': Unit 1 )"
                                               R"(\(127\.0\.0\.2:[0-9]+\): The unit refused the connection\.)")))
        << errors[2];
    errors.erase(errors.begin() + 2);
    EXPECT_EQ(errors, (std::vector<std::string>{"Getting image size 'Blind'", "Could not save image for camera 'Blind'",
                                                "System 1 Drive 1, Used 97.0, Size 1000Mb, Free 30Mb, Free Files 900",
                                                "System 1 Drive 2, Size 0Mb, Free 0Mb - the drive reports no size",
                                                "System 2 Drive 1, Used 25.0, Size 2000Mb, Free 1500Mb, Free Files 10",
                                                "Could not save image for camera '../Yard'"}));
    // One JPEG of the image at the test's time per camera that has one, in
    // the day's folder and nowhere else; each loads as the picture the unit
    // sent, captioned below.
    ASSERT_EQ(m_view->Core().AutoTest().ImageTime(), imageTime);
    const std::string stamp = imageTime.Format("%Y%m%d - %H%M%S");
    const std::string dayFolder = "KelmView/AutoTest/" + day + "/";
    EXPECT_EQ(JpegFiles(m_home.Path()),
              (std::vector<std::string>{dayFolder + "Acme - North - Gate - " + stamp + ".jpg",
                                        dayFolder + "Acme - South - Dock - " + stamp + ".jpg",
                                        dayFolder + "Acme - South - Yard - " + stamp + ".jpg"}));
    for (const std::string& name : JpegFiles(m_home.Path())) {
        std::ifstream file(m_home.Path() + "/" + name, std::ios::binary);
        char magic[2] = {};
        file.read(magic, 2);
        EXPECT_EQ(static_cast<unsigned char>(magic[0]), 0xFF) << name;
        EXPECT_EQ(static_cast<unsigned char>(magic[1]), 0xD8) << name;
        const QImage image(QString::fromStdString(m_home.Path() + "/" + name), "JPG");
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.width(), 176) << name;
        EXPECT_GT(image.height(), 144) << name;
        // The unit's picture changes across a row; a blank one would not.
        int low = 255, high = 0;
        for (int x = 0; x < image.width(); ++x) {
            low = std::min(low, qRed(image.pixel(x, 40)));
            high = std::max(high, qRed(image.pixel(x, 40)));
        }
        EXPECT_GT(high - low, 100) << name;
    }
    EXPECT_FALSE(m_view->Core().AutoTest().IsRunning());
    EXPECT_FALSE(m_frame->IsConnected());
    // The status bar says so, as after the menu's Disconnect.
    EXPECT_EQ(m_frame->PaneText(1), "Disconnected");
    // "Set Time" set the clock that was off, and no other.
    EXPECT_EQ(LogCount(m_north.LogPath(0), "RX", "4A "), 1u);
    EXPECT_EQ(LogCount(m_south.LogPath(0), "RX", "4A "), 0u);
    EXPECT_EQ(LogCount(m_south.LogPath(1), "RX", "4A "), 0u);

    // A second test the same day writes into the day's second folder.
    m_frame->SiteList().SetAutoTest(0, false);
    m_frame->SiteList().SetAutoTest(3, false);
    window = RunAutoTest();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Folder(), m_home.Path() + "/KelmView/AutoTest/" + day + "-02");
    EXPECT_EQ(Messages(*window).back(), "Testing complete.");
    // What the last site's requests said is gone with its connection.
    EXPECT_EQ(m_view->Core().FrameStatusText(), "");
}

TEST_F(AutoTestTest, TheReadmesRecipeAndTheBuiltInUnitAreChecked)
{
    // north.json as the README gives it, with no command versions of its
    // own, and the simulator's own unit; both take the site's log-on.
    const std::string north = WriteUnitFile(m_home.Path(), R"(
        {"user": "username", "password": "quibbler", "clockOffset": -3723,
         "drives": [{"number": 1, "size": 1000, "free": 30, "entries": 900}],
         "cards": [{"name": "Cap1", "channels": [{"settings": [128, 128, 128,
           128, 40, 2, 2, 11, 0, 0, 0, 0, 1], "cameras": [
           {"name": "Gate", "file": "c1.kvi", "live": "jpeg"},
           {"name": "Blind", "file": "c2.kvi", "live": "none"}]}]}]})",
                                            "north.json");
    UnitSim described, builtIn;
    ASSERT_TRUE(described.Start({"--listen", "127.0.0.2:0", "--unit", north, "--user", "op", "--password", "pw"}));
    ASSERT_TRUE(builtIn.Start({"--listen", "127.0.0.2:0", "--user", "op", "--password", "pw"}));
    FakeUnitDirectory northUnits, demoUnits;
    northUnits.units = {IUnitDirectory::Endpoint{0x7F000002, described.Port(), true, false}};
    demoUnits.units = {IUnitDirectory::Endpoint{0x7F000002, builtIn.Port(), true, false}};
    IUnitDirectory::Install(m_directory.get());
    m_frame->SiteList().SetAutoTest(AddNetworkSite(northUnits, "Acme", "North"), true);
    m_frame->SiteList().SetAutoTest(AddNetworkSite(demoUnits, "Demo", "Simulated Site"), true);
    CRegistry().WriteAutoTest(false, CDateTime(2000, 1, 1, 10, 0, 1), true);

    CAutoTestStatusWnd* window = RunAutoTest();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> seen = Messages(*window);
    seen.erase(
        std::remove_if(seen.begin(), seen.end(), [](const std::string& m) { return m.rfind("Response time", 0) == 0; }),
        seen.end());
    std::vector<std::string> expected = {"Connecting to 'Acme - North'",
                                         "Checking unit 'Unit 1'",
                                         "Time difference = -01:02:0?",
                                         "Setting time on the system",
                                         "Drive 1, Used 97.0, Size 1000Mb, Free 30Mb, Free Files 900",
                                         "Current image size 'Gate' = * bytes",
                                         "Getting image size 'Blind'",
                                         "Disconnecting",
                                         "Connecting to 'Demo - Simulated Site'",
                                         "Checking unit 'Unit 1'",
                                         "Time difference = ?00:00:0?",
                                         "Drive 1, Used 36.8, Size 476940Mb, Free 301250Mb, Free Files 250000"};
    for (const char* camera : {"Entrance", "Car Park", "Loading Bay", "Yard", "Reception", "Gate", "Stairs",
                               "Warehouse", "Office", "Corridor", "Side Door", "Roof"})
        expected.push_back(std::string("Current image size '") + camera + "' = * bytes");
    expected.insert(expected.end(), {"Disconnecting", "Testing complete."});
    ASSERT_GE(seen.size(), 1u);
    seen.erase(seen.begin()); // "Auto Test commenced ..."
    ExpectMessages(seen, expected);
    EXPECT_EQ(Messages(*window, true),
              (std::vector<std::string>{"Drive 1, Used 97.0, Size 1000Mb, Free 30Mb, Free Files 900",
                                        "Getting image size 'Blind'"}));
}

// Units in a zone far from the computer's: a right clock is no difference
// and is not set; one 1:02:03 behind is set to the time of its zone, and the
// next test finds it right.
TEST_F(AutoTestTest, AClockIsCheckedAgainstTheTimeOfItsZone)
{
    std::filesystem::create_directories(m_home.Path() + "/north");
    const int machineZone =
        static_cast<int>(std::lround((CDateTime::GetCurrentTime() - CDateTime::GetCurrentUniversalTime()) * 1440.0));
    const int zone = machineZone + 600 > 840 ? machineZone + 600 - 1440 : machineZone + 600;
    const std::string drive = R"("drives": [{"number": 1, "size": 1000, "free": 600, "entries": 900}])";
    ASSERT_TRUE(m_north.AddUnit(TestUnit(1, R"({"name": "Gate", "file": "c1.kvi", "live": "jpeg"})",
                                         R"("zone": )" + std::to_string(zone) + ", " + drive)));
    ASSERT_TRUE(
        m_north.AddUnit(TestUnit(1, R"({"name": "Dock", "file": "c2.kvi", "live": "jpeg"})",
                                 R"("zone": )" + std::to_string(zone) + R"(, "clockOffset": -3723, )" + drive)));
    IUnitDirectory::Install(m_directory.get());
    AddTestSite(m_north, "Acme", "Far");
    CRegistry().WriteAutoTest(false, CDateTime(2000, 1, 1, 10, 0, 1), true);
    const auto lines = [&](const std::string& unit2Clock, bool unit2Set) {
        std::vector<std::string> expected = {"Connecting to 'Acme - Far'",
                                             "Checking unit 'Unit 1'",
                                             "Time difference = ?00:00:0?",
                                             "System 1 Drive 1, Used 40.0, Size 1000Mb, Free 600Mb, Free Files 900",
                                             "Current image size 'Gate' = * bytes",
                                             "Checking unit 'Unit 2'",
                                             "Time difference = " + unit2Clock};
        if (unit2Set)
            expected.push_back("Setting time on the system");
        expected.insert(expected.end(), {"System 2 Drive 1, Used 40.0, Size 1000Mb, Free 600Mb, Free Files 900",
                                         "Current image size 'Dock' = * bytes", "Disconnecting", "Testing complete."});
        return expected;
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CAutoTestStatusWnd* window = RunAutoTest();
        ASSERT_NE(window, nullptr);
        std::vector<std::string> seen = Messages(*window);
        seen.erase(std::remove_if(seen.begin(), seen.end(),
                                  [](const std::string& m) { return m.rfind("Response time", 0) == 0; }),
                   seen.end());
        ASSERT_GE(seen.size(), 1u);
        seen.erase(seen.begin()); // "Auto Test commenced ..."
        ExpectMessages(seen, run == 0 ? lines("-01:02:0?", true) : lines("?00:00:0?", false));
        EXPECT_EQ(LogCount(m_north.LogPath(0), "RX", "4A "), 0u);
        EXPECT_EQ(LogCount(m_north.LogPath(1), "RX", "4A "), 1u);
        m_view->OnAutoTestMessage(1, 0); // OK: the window goes, the menu offers the test again
    }
}

TEST_F(AutoTestTest, StopEndsTheTestAsTerminated)
{
    std::filesystem::create_directories(m_home.Path() + "/north");
    ASSERT_TRUE(
        m_north.AddUnit(TestUnit(1, R"({"name": "Gate", "file": "c1.kvi", "live": "jpeg"})", R"("drives": [])")));
    IUnitDirectory::Install(m_directory.get());
    AddTestSite(m_north, "Acme", "One");
    AddTestSite(m_north, "Acme", "Two");
    CRegistry().WriteAutoTest(false, CDateTime(2000, 1, 1, 10, 0, 1), false);
    PostWindowMessage(m_view, AutoTestMessage(), 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return m_view->AutoTestWindow() != nullptr; }));
    CAutoTestStatusWnd* window = m_view->AutoTestWindow();
    QTest::mouseClick(window->StopButton(), Qt::LeftButton);
    EXPECT_FALSE(window->StopButton()->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return window->StopButton()->text() == "OK"; }, 2 * kLoadWait));
    const std::vector<std::string> all = Messages(*window);
    EXPECT_EQ(all.back(), "Testing terminated.");
    EXPECT_EQ(std::count(all.begin(), all.end(), "Connecting to 'Acme - Two'"), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), "Checking unit 'Unit 1'"), 0);

    // Stop once the test has ended closes the window; the menu offers the test again.
    PostWindowMessage(m_view, AutoTestMessage(), 1, 0);
    ASSERT_TRUE(WaitUntil([&] { return m_view->AutoTestWindow() == nullptr; }));
}

// A register's search on the unit through the program's own progress window.
class SearchProgressTest : public ViewerFixture {
protected:
    void SetUp() override
    {
        ViewerFixture::SetUp();
        StartViewer();
        IRecordScreens::Install(&m_screens);
    }
    void TearDown() override
    {
        IRecordScreens::Install(nullptr);
        ViewerFixture::TearDown();
    }

    std::shared_ptr<CIndividualRegData> ConnectTill(unsigned steps, unsigned stepMs)
    {
        // The complete unit with a register of four texts in its place, and
        // the search of several words.
        std::string unit = SimSite::CompleteUnit("Till");
        unit.replace(unit.find(R"("5B": 1})"), 8, R"("5B": 1, "34": 2})");
        unit += R"(,
            "transactionOptions": {"recordsPerFrame": 1, "searchSteps": )" +
                std::to_string(steps) + R"(, "searchStepMs": )" + std::to_string(stepMs) + R"(},
            "registers": [{"number": 1, "settings": {"enabled": true, "name": "Till"}, "transactions": [
              {"start": "2024-03-01 09:00:00", "end": "2024-03-01 09:00:20", "value": 1, "text": "coffee and cake"},
              {"start": "2024-03-01 10:00:00", "end": "2024-03-01 10:00:20", "value": 2, "text": "tea"},
              {"start": "2024-03-01 11:00:00", "end": "2024-03-01 11:00:20", "value": 3, "text": "cake"},
              {"start": "2024-03-01 12:00:00", "end": "2024-03-01 12:00:20", "value": 4, "text": "milk"}]},
              {"number": 2, "settings": {"enabled": false, "name": "Spare"}}])";
        EXPECT_TRUE(m_site.AddUnit(unit));
        ConnectSite("Acme", "Till");
        return m_frame->SystemData() ? m_frame->SystemData()->GetRegister(0, 1) : nullptr;
    }

    // Watches for the progress window while the search runs.
    CSearchProgress* Shown() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<CSearchProgress*>(widget); progress && progress->isVisible())
                return progress;
        return nullptr;
    }

    CViewerRecordScreens m_screens;
};

TEST_F(SearchProgressTest, ASearchOfSeveralWordsShowsItsProgressAndFindsTheTransactions)
{
    const auto till = ConnectTill(5, 40);
    ASSERT_NE(till, nullptr);
    std::vector<std::pair<int, int>> seen;
    bool cancelEnabled = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (CSearchProgress* progress = Shown()) {
            cancelEnabled = cancelEnabled && progress->CancelButton()->isEnabled();
            // The window may show before the unit's first progress frame.
            if (progress->Searched == 0)
                return;
            if (seen.empty() || seen.back() != std::pair{progress->Searched, progress->Found}) {
                seen.emplace_back(progress->Searched, progress->Found);
                EXPECT_EQ(progress->TotalText(), "4");
                EXPECT_EQ(progress->ProgressBar()->maximum(), 4);
                EXPECT_EQ(progress->ProgressBar()->value(), progress->Searched);
                EXPECT_EQ(progress->SearchedText().toInt(), progress->Searched);
            }
        }
    });
    watch.start(5);
    // "cake" or "milk": three of the four.
    ASSERT_TRUE(till->SearchTransactions({"cake", "milk"}, {2}, true, CDateTime(2024, 3, 1, 0, 0, 0),
                                         CDateTime(2024, 3, 1, 23, 59, 59), m_view));
    watch.stop();
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_TRUE(cancelEnabled);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back(), (std::pair<int, int>{4, 3}));
    const int search = till->GetCurrentSearch();
    ASSERT_EQ(till->GetSearchResultCount(search), 3);
    CDateTime start, end;
    ASSERT_TRUE(till->GetSearchResultTimes(search, 2, start, end));
    EXPECT_EQ(start.Format("%H:%M"), "12:00");
}

TEST_F(SearchProgressTest, CancelAbortsTheSearchOnTheUnitOnce)
{
    // A search that would take a minute on the unit.
    const auto till = ConnectTill(600, 100);
    ASSERT_NE(till, nullptr);
    CSearchProgress* pressed = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CSearchProgress* progress = Shown();
        if (!pressed && progress && progress->Searched > 0) {
            pressed = progress;
            QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
            EXPECT_FALSE(progress->CancelButton()->isEnabled());
            EXPECT_TRUE(progress->IsCancelled());
            progress->reject(); // a second Cancel changes nothing
        }
    });
    watch.start(5);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_FALSE(till->SearchTransactions({"cake"}, {}, false, CDateTime(2024, 3, 1, 0, 0, 0),
                                          CDateTime(2024, 3, 1, 23, 59, 59), m_view));
    watch.stop();
    EXPECT_NE(pressed, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_EQ(LogCount(m_site.LogPath(0), "RX", "02 "), 1u);
    EXPECT_EQ(LogCount(m_site.LogPath(0), "EV", "search aborted"), 1u);
    EXPECT_EQ(till->GetSearchCount(), 0);
}

} // namespace
