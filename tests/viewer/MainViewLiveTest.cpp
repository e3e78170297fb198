// Live images from the simulated unit through the main view: the cells of a
// layout cycled in order with the empty ones black, a layout change starting
// again at cell 0, a damaged live file shown as an empty cell while the
// others go on, the unattended session's save of each picture, the maximum
// connection time and a dropped link ending the connection with the view
// still usable, the window's close not waiting for the live worker. The pictures are also written to
// PNG files in the temporary folder to be looked at.
#include "ViewerFixture.h"

#include "platform/Tick.h"
#include "protocol/CommandProcessor.h"
#include "protocol/FieldWriter.h"
#include "support/UnitSim.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "viewcore/workers/LiveWorker.h"

#include <QAction>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

#include <atomic>
#include <cmath>
#include <chrono>
#include <sstream>
#include <thread>

namespace {

constexpr unsigned kSingle = 33102;
constexpr unsigned kFourPanes = 33103;
constexpr unsigned kNinePanes = 33104;
constexpr unsigned kTwelvePanes = 33105;

// A second client of the unit with the simulator's aid that makes a
// register transaction arrive now.
class AidedClient : public CCommandProcessor {
public:
    bool AddRegisterTransaction(const CDateTime& start, const std::string& text)
    {
        std::vector<uint8_t> request = {0xEF, 1, 0x30};
        CFieldWriter writer(request);
        writer.WriteBcd(2, 1);
        writer.WriteDateTime(start);
        writer.WriteDateTime(start + 5 * CDateTime::kSecond);
        writer.WriteBcd(6, 1);
        writer.WriteCountedText(text);
        return Exchange(request, 64, 3000, {});
    }
};

class MainViewLiveTest : public ViewerFixture {
protected:
    // The simulator's own unit (twelve cameras), logging on as the site
    // list does.
    void StartDefaultUnit(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {"--listen",   "127.0.0.2:0", "--user",      "op",
                                         "--password", "pw",          "--frame-log", LogPath()};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(m_sim.Start(args));
        m_site.Directory().units.push_back(IUnitDirectory::Endpoint{0x7F000002, m_sim.Port(), true, false});
        ConnectSite("Demo", "Yard");
    }

    std::string LogPath() const { return m_home.File("live-frames.log"); }

    // The live files asked for, in order, by their names' last character
    // before the extension ("cam3.kvl" is '3').
    std::string Requested(const std::string& log) const
    {
        std::string order;
        for (const std::string& line : FrameLogLines(log, "RX")) {
            std::istringstream fields(line);
            std::string direction, connection, code, length, hex;
            fields >> direction >> connection >> code >> length >> hex;
            if (code != "42")
                continue;
            std::string text;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            const size_t dot = text.rfind('.');
            if (dot != std::string::npos && dot > 0)
                order += text[dot - 1];
        }
        return order;
    }

    bool WaitForRequests(size_t count, const std::string& log)
    {
        return WaitUntil([&] { return Requested(log).size() >= count; }, kLoadWait);
    }

    void StartLive()
    {
        ASSERT_TRUE(WaitUntil([&] { return m_view->ViewLiveButton()->isEnabled(); }));
        m_view->ViewLiveButton()->click();
        ASSERT_TRUE(WaitUntil([&] { return m_view->Core().IsWorkerRunning(EViewWorker::Live); }));
    }

    void StopLive()
    {
        m_view->StopButton()->click();
        ASSERT_TRUE(WaitUntil(
            [&] {
                m_view->Core().ReapWorkers();
                return !m_view->Core().WorkerExists(EViewWorker::Live);
            },
            kLoadWait));
    }

    // The sum of red, green and blue at the centre of a cell of a layout of
    // columns x rows cells.
    int CellLevel(const QImage& picture, int cell, int columns, int rows = 0)
    {
        rows = rows ? rows : columns;
        const int x = picture.width() * (2 * (cell % columns) + 1) / (2 * columns);
        const int y = picture.height() * (2 * (cell / columns) + 1) / (2 * rows);
        const QRgb p = picture.pixel(x, y);
        return qRed(p) + qGreen(p) + qBlue(p);
    }

    // Whether the first cells of a layout of columns x rows cells all show
    // a picture.
    bool CellsLit(const QImage& picture, int cells, int columns, int rows = 0)
    {
        for (int cell = 0; cell < cells; ++cell)
            if (CellLevel(picture, cell, columns, rows) < 60)
                return false;
        return true;
    }

    void Save(const char* name) const
    {
        EXPECT_TRUE(WindowPicture().save(QDir::temp().filePath(QStringLiteral("kelmview-live-%1.png").arg(name))));
    }

    UnitSim m_sim;
};

} // namespace

TEST_F(MainViewLiveTest, NineCellsCycleInOrderAndALayoutChangeStartsAtCellZero)
{
    StartViewer();
    ASSERT_NO_FATAL_FAILURE(StartDefaultUnit());
    m_frame->SetDisplayMode(kNinePanes);
    ASSERT_NO_FATAL_FAILURE(StartLive());
    ASSERT_TRUE(WaitForRequests(18, LogPath()));
    // Twelve cameras in nine cells: the first nine in cell order.
    const std::string nine = Requested(LogPath());
    for (size_t i = 0; i < nine.size(); ++i)
        ASSERT_EQ(nine[i], "123456789"[i % 9]) << nine;

    const bool allShown = WaitUntil([&] { return CellsLit(WindowPicture(), 9, 3); }, kLoadWait);
    Save("nine");
    ASSERT_TRUE(allShown);

    // Four cells: after the file asked for when the layout changed, the
    // cycle starts again at cell 0 and goes no further than cell 3.
    const size_t before = Requested(LogPath()).size();
    m_frame->SetDisplayMode(kFourPanes);
    ASSERT_TRUE(WaitForRequests(before + 10, LogPath()));
    std::string four = Requested(LogPath()).substr(before);
    if (four[0] != '1')
        four = four.substr(1);
    for (size_t i = 0; i < four.size(); ++i)
        ASSERT_EQ(four[i], "1234"[i % 4]) << four;
    ASSERT_TRUE(WaitUntil([&] { return CellsLit(WindowPicture(), 4, 2); }, kLoadWait));
    Save("four");
    const QImage fourPicture = WindowPicture();
    const double cellAspect = double(fourPicture.width()) / fourPicture.height();

    // Twelve cells (four across, three down), then one camera; the
    // pictures move.
    m_frame->Router().UpdateCommands();
    const QAction* twelveButton = m_frame->findChild<QAction*>(QStringLiteral("button%1").arg(kTwelvePanes));
    ASSERT_NE(twelveButton, nullptr);
    EXPECT_TRUE(twelveButton->isEnabled());
    m_frame->SetDisplayMode(kTwelvePanes);
    // Four lit cells light every part of a 4 x 3 grid too: the picture must
    // also have taken the twelve-cell shape (cells of the four-cell aspect).
    const auto twelveShown = [&] {
        const QImage picture = WindowPicture();
        const double aspect = 3.0 * picture.width() / (4.0 * picture.height());
        return std::abs(aspect - cellAspect) < 0.05 * cellAspect && CellsLit(picture, 12, 4, 3);
    };
    ASSERT_TRUE(WaitUntil(twelveShown, kLoadWait));
    Save("twelve");
    m_frame->SetDisplayMode(kSingle);
    ASSERT_TRUE(WaitUntil([&] { return Requested(LogPath()).back() == '1'; }, kLoadWait));
    const QImage single = WindowPicture();
    ASSERT_TRUE(WaitUntil([&] { return WindowPicture() != single; }, kLoadWait));
    Save("single");
    ASSERT_NO_FATAL_FAILURE(StopLive());
    EXPECT_FALSE(m_view->Core().ImageWindowLive());
    EXPECT_TRUE(m_frame->IsConnected());
}

TEST_F(MainViewLiveTest, AnUnattendedSessionSavesEachLiveImageToTheSaveName)
{
    StartViewer();
    ASSERT_TRUE(m_sim.Start({"--listen", "127.0.0.2:0", "--user", "op", "--password", "pw"}));
    m_site.Directory().units.push_back(IUnitDirectory::Endpoint{0x7F000002, m_sim.Port(), true, false});
    AddNetworkSite(m_site.Directory(), "Demo", "Yard");
    const std::string path = m_home.File("live.jpg");
    m_frame->SetDisplayMode(kFourPanes);
    m_view->StartUnattendedSession("Demo", "Yard", "", "", path, "", "", "");
    // The file is rewritten with every picture; each one read holds the
    // picture, as the saves take the image composed, not a later cell.
    int pictures = 0;
    QImage saved;
    EXPECT_TRUE(WaitUntil(
        [&] {
            if (saved.load(QString::fromStdString(path), "JPEG") && CellLevel(saved, 0, 1) >= 60)
                ++pictures;
            return pictures >= 3;
        },
        kLoadWait));
    // Saving leaves the layout shown alone: all four cells keep their pictures.
    EXPECT_TRUE(WaitUntil([&] { return CellsLit(WindowPicture(), 4, 2); }, kLoadWait));
    Save("unattended-four");
    m_view->Disconnect(true, true);
}

TEST_F(MainViewLiveTest, ADamagedLiveFileLeavesItsCellEmptyAndTheOthersGoOn)
{
    StartViewer();
    ASSERT_TRUE(m_site.AddUnit(R"("versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "86": 1, "87": 1,
                 "88": 5, "10": 2, "11": 2, "12": 2, "13": 2, "41": 2},
      "files": {"/home/ftp/kelm/live/bad.kvl": {"hex": "FFFFFFFF00000041DEADBEEF0000000000000000BADBADBAD0"}},
      "cards": [{"name": "Cap1", "channels": [
        {"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 0, 0, 0, 1],
         "cameras": [{"name": "Broken", "caption": "%s", "file": "bad.kvl"},
                     {"name": "Fine", "caption": "%s", "file": "good.kvl"}]}]}])"));
    ConnectSite("Demo", "Yard");
    m_frame->SetDisplayMode(kFourPanes);
    ASSERT_NO_FATAL_FAILURE(StartLive());
    ASSERT_TRUE(WaitForRequests(8, m_site.LogPath(0)));
    ASSERT_TRUE(WaitUntil([&] { return CellLevel(WindowPicture(), 1, 2) > 60; }, kLoadWait));
    Save("damaged");
    EXPECT_LT(CellLevel(WindowPicture(), 0, 2), 30);
    EXPECT_TRUE(m_view->Core().IsWorkerRunning(EViewWorker::Live));
    ASSERT_NO_FATAL_FAILURE(StopLive());
}

TEST_F(MainViewLiveTest, TheMaximumConnectionTimeDisconnects)
{
    StartViewer();
    ASSERT_NO_FATAL_FAILURE(StartDefaultUnit());
    m_frame->SetCommandLineOptions("bob", "pw", "", "", "", "", "", "1", "", "", "60", "", "", "");
    std::atomic<uint32_t> now{1000};
    m_view->Core().SetLiveProc([&](CLiveSession& session, const SLiveStartOptions& options) {
        CLiveWorker(session, options, [&] { return now.load(); }).Run();
    });
    ASSERT_NO_FATAL_FAILURE(StartLive());
    ASSERT_TRUE(WaitForRequests(3, LogPath()));
    EXPECT_TRUE(m_frame->IsConnected());
    now += 60 * 1000 + 1;
    ASSERT_TRUE(WaitUntil([&] { return !m_frame->IsConnected(); }, kLoadWait));
    EXPECT_EQ(m_frame->PaneText(1), "Disconnected");
    // The session's own limit, said as such and without a box.
    EXPECT_EQ(m_frame->PaneText(0), "The maximum connection time has passed: the site was disconnected.");
    ASSERT_TRUE(WaitUntil(
        [&] {
            m_view->Core().ReapWorkers();
            return !m_view->Core().WorkerExists(EViewWorker::Live);
        },
        kLoadWait));
}

TEST_F(MainViewLiveTest, ADroppedLinkEndsLiveViewingAndTheViewStaysUsable)
{
    StartViewer();
    ASSERT_NO_FATAL_FAILURE(StartDefaultUnit());
    m_frame->SetDisplayMode(kFourPanes);
    ASSERT_NO_FATAL_FAILURE(StartLive());
    ASSERT_TRUE(WaitUntil([&] { return CellsLit(WindowPicture(), 4, 2); }, kLoadWait));
    CScriptedMessageBoxes boxes;
    m_sim.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !m_frame->IsConnected(); }, kLoadWait));
    EXPECT_EQ(m_frame->PaneText(1), "Disconnected");
    // Each camera's last picture stays in its cell.
    Save("link-lost");
    EXPECT_TRUE(CellsLit(WindowPicture(), 4, 2));
    // Said where the operator looks: a box naming the site, and the status bar.
    ASSERT_TRUE(WaitUntil([&] { return boxes.Shown().size() == 1; }, kLoadWait));
    EXPECT_EQ(boxes.Shown()[0].caption, "Connection Lost");
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith("'Demo - Yard': ")) << boxes.Shown()[0].text.toStdString();
    EXPECT_TRUE(m_frame->PaneText(0).endsWith("the site was disconnected.")) << m_frame->PaneText(0).toStdString();
    m_frame->grab().save(QDir::temp().filePath(QStringLiteral("kelmview-link-lost.png")));
    ASSERT_TRUE(WaitUntil(
        [&] {
            m_view->Core().ReapWorkers();
            return !m_view->Core().WorkerExists(EViewWorker::Live);
        },
        kLoadWait));
    EXPECT_FALSE(m_view->Core().ImageWindowLive());
    // Not connected: live viewing cannot start again, and nothing hangs.
    EXPECT_FALSE(m_view->ViewLiveButton()->isEnabled());
    EXPECT_FALSE(m_view->StopButton()->isEnabled());
}

// The program's exit while live images run: the frame goes as soon as the
// window closes. The view, closing, takes no more images; the worker's wait
// for its last one (a second) ends with the close, and the unit is still
// logged off.
TEST_F(MainViewLiveTest, ClosingTheWindowDuringLiveImagesEndsAtOnceAndLogsOff)
{
    StartViewer();
    ASSERT_NO_FATAL_FAILURE(StartDefaultUnit());
    ASSERT_NO_FATAL_FAILURE(StartLive());
    ASSERT_TRUE(WaitForRequests(3, LogPath()));
    // The interface thread is busy a moment: an image is posted and the
    // worker waits with the next one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint32_t start = GetTickCount();
    m_frame->close();
    m_frame.reset();
    EXPECT_LT(TicksSince(start), 500u);
    const auto loggedOff = [&] {
        for (const std::string& line : FrameLogLines(LogPath(), "RX")) {
            std::istringstream fields(line);
            std::string direction, connection, code;
            fields >> direction >> connection >> code;
            if (code == "04")
                return true;
        }
        return false;
    };
    EXPECT_TRUE(WaitUntil(loggedOff, kLoadWait));
}

TEST_F(MainViewLiveTest, NewTransactionsShowTheLastThreeForSixtySeconds)
{
    StartViewer();
    std::string unit = SimSite::CompleteUnit("North");
    unit.replace(unit.find(R"("versions": {)"), 13, R"("versions": {"41": 2, )");
    unit.replace(unit.find(R"("name": "Till"})"), 15, R"("name": "Till", "camera": 111})");
    ASSERT_TRUE(m_site.AddUnit(unit));
    ConnectSite("Demo", "Yard");
    std::atomic<uint32_t> now{5000};
    m_view->Core().SetLiveProc([&](CLiveSession& session, const SLiveStartOptions& options) {
        CLiveWorker(session, options, [&] { return now.load(); }).Run();
    });
    m_frame->SelectCamera("Gate");
    // Four arrive before the first look, so one pass finds them all.
    AidedClient client;
    client.SetServerIndex(0);
    ASSERT_TRUE(client.Connect(false, false, false, nullptr));
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE(client.AddRegisterTransaction(CDateTime(2024, 3, 5, 12, 0, i), "Sale " + std::to_string(i)));
    ASSERT_NO_FATAL_FAILURE(StartLive());
    const auto panel = [&] { return m_view->TextPanel()->toPlainText().toStdString(); };
    ASSERT_TRUE(WaitUntil([&] { return panel().find("Sale 4") != std::string::npos; }, kLoadWait)) << panel();
    Save("transactions");
    const std::string shown = panel();
    EXPECT_EQ(shown.find("Sale 1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Sale 2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Sale 3\n===================\nSale 4"), std::string::npos) << shown;
    EXPECT_EQ(m_view->Core().Movie().Transactions()[0].size(), 3u);

    // Still there just before the minute is up, gone after it.
    now += 60000;
    const size_t asked = Requested(m_site.LogPath(0)).size();
    ASSERT_TRUE(WaitForRequests(asked + 2, m_site.LogPath(0)));
    EXPECT_NE(panel().find("Sale 4"), std::string::npos);
    now += 1;
    ASSERT_TRUE(WaitUntil([&] { return panel().find("Sale") == std::string::npos; }, kLoadWait)) << panel();
    ASSERT_NO_FATAL_FAILURE(StopLive());
}

TEST_F(MainViewLiveTest, NtscFieldsAndJpegStillImagesAsTheDescriptionChooses)
{
    StartViewer();
    ASSERT_TRUE(m_site.AddUnit(R"("versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 1, "86": 1, "87": 1,
                 "88": 5, "10": 2, "11": 2, "12": 2, "13": 2, "41": 2},
      "cards": [{"name": "Cap1", "channels": [
        {"settings": [128, 128, 128, 128, 40, 2, 2, 11, 0, 1, 0, 0, 1],
         "cameras": [{"name": "Street", "caption": "%s", "file": "ntsc.kvl"},
                     {"name": "Lobby", "caption": "%s", "file": "lobby.jpg", "live": "jpeg"}]}]}])"));
    ConnectSite("Demo", "Yard");
    const auto held = [&](auto check) {
        const CMainViewPicture::CHold hold(m_view->Core().Picture());
        return hold && check(m_view->Core().Picture().First(hold));
    };
    m_frame->SelectCamera("Street");
    ASSERT_NO_FATAL_FAILURE(StartLive());
    ASSERT_TRUE(WaitUntil(
        [&] { return held([](const CDib& dib) { return dib.Height() == 243 && !dib.Blank && !dib.Image(); }); },
        kLoadWait));
    ASSERT_TRUE(WaitUntil([&] { return CellLevel(WindowPicture(), 0, 1) > 60; }, kLoadWait));
    Save("ntsc");

    // Another camera chosen while the images run.
    m_frame->SelectCamera("Lobby");
    ASSERT_TRUE(WaitUntil(
        [&] { return held([](const CDib& dib) { return dib.Image() && dib.Width() == 720 && dib.Height() == 576; }); },
        kLoadWait));
    EXPECT_FALSE(m_view->Core().Picture().FieldImage());
    // The window takes the still picture's shape (720 x 576) once it shows it.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QImage shown = WindowPicture();
            return std::abs(shown.width() * 576 - shown.height() * 720) < shown.height() * 36 &&
                   CellLevel(shown, 0, 1) > 60;
        },
        kLoadWait))
        << WindowPicture().width() << " x " << WindowPicture().height();
    Save("jpeg");
    ASSERT_NO_FATAL_FAILURE(StopLive());
}
