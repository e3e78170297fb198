// The auto test: per ticked site connect, check every unit on the auto-test
// worker, disconnect, pause a second, go on with the next site; every step
// logged to the auto-test status window.
#include "viewer/MainView.h"

#include "framework/CommandIds.h"
#include "framework/WindowTimers.h"
#include "platform/DataRoot.h"
#include "shell/MainFrame.h"
#include "shell/SiteList.h"
#include "site/settings/Registry.h"
#include "site/sitelist/SiteListData.h"
#include "viewcore/rules/AutoTestRules.h"
#include "viewer/AutoTestStatusWnd.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr unsigned kStepDelay = 1000;
constexpr WPARAM kAutoTestStart = 0;

// Made when missing; true when the folder is there.
bool EnterFolder(const std::string& path)
{
    // The error code keeps a failure from throwing. Only the last folder of the path is made, so
    // StartAutoTest enters the root before the folder below it.
    std::error_code error;
    std::filesystem::create_directory(path, error);
    return std::filesystem::is_directory(path, error);
}

} // namespace

void CMainView::OnAutoTest()
{
    m_session.EndForAutoTest();
    auto* form = new CSiteList(m_mainFrame);
    form->SetConnectMode(false);
    form->SetAutoTestMode(true, this);
    m_mainFrame.PushView(form, IDD_SITE_LIST, false);
}

// A stop acts in two ways: a running test is told to stop and keeps its window for the closing
// lines, while a test that has ended just has its window closed.
LRESULT CMainView::OnAutoTestMessage(WPARAM wParam, LPARAM)
{
    if (wParam == kAutoTestStart) {
        StartAutoTest();
        return 0;
    }
    if (m_core->AutoTest().IsRunning()) {
        // The running worker ends; the next step timer ends the test.
        m_core->AutoTest().Stop();
        // The auto-test worker runs as the History worker, hence that worker's run event.
        m_core->RunEvent(EViewWorker::History).Reset();
    } else {
        CloseAutoTestWindow();
    }
    return 0;
}

void CMainView::CloseAutoTestWindow()
{
    if (!m_pAutoTestStatus)
        return;
    // Uninstalled before the delete, so that the status log is not left pointing at a deleted
    // window.
    CAutoTestStatus::Install(nullptr);
    delete m_pAutoTestStatus;
    m_pAutoTestStatus = nullptr;
}

void CMainView::StartAutoTest()
{
    CSiteListData& sites = m_mainFrame.SiteList();
    m_core->AutoTest().Begin(&sites, CAutoTest::TickedSites(sites));
    // A test that Begin did not set running ends here, before the previous test's window is
    // closed.
    if (!m_core->AutoTest().IsRunning())
        return;

    const std::string root = MapWindowsPath("C:\\KelmView");
    const std::string base = MapWindowsPath("C:\\KelmView\\AutoTest");
    bool noDayFolder = false;
    std::string folder;
    // The folder falls back a level at a time: the day's folder, else AutoTest, else KelmView,
    // else an empty name when not even the root can be entered.
    if (EnterFolder(root)) {
        folder = root;
        if (EnterFolder(base)) {
            std::string day;
            noDayFolder = !ChooseAutoTestFolder(base, CDateTime::GetCurrentTime(), day);
            folder = noDayFolder ? base : day;
        }
    }
    m_core->AutoTest().SetFolder(folder);

    CloseAutoTestWindow();
    m_pAutoTestStatus = new CAutoTestStatusWnd(folder, this, this);
    m_pAutoTestStatus->setWindowFlag(Qt::Window);
    m_pAutoTestStatus->show();
    CAutoTestStatus::Install(m_pAutoTestStatus);
    if (noDayFolder)
        m_pAutoTestStatus->AddLine(true, true, "No free folder for today's images in '" + base + "'");
    m_pAutoTestStatus->AddLine(true, false, "Auto Test commenced - saving images to '" + folder + "'");

    bool getImages = true, setTime = false;
    CDateTime time;
    CRegistry().ReadAutoTest(getImages, time, setTime);
    bool added = false;
    // Only the hour, minute and second of the stored time are used; the date comes from the
    // current time.
    m_core->AutoTest().SetOptions(
        getImages, setTime,
        AutoTestImageTime(CDateTime::GetCurrentTime(), time.GetHour(), time.GetMinute(), time.GetSecond(), added));
    if (added)
        m_pAutoTestStatus->AddLine(true, false,
                                   "10 seconds added to Auto Test time to move away from Capture reset time.");
    ConnectToAutoTestSite();
}

void CMainView::ConnectToAutoTestSite()
{
    std::string customer, name;
    m_core->AutoTest().CurrentSite(customer, name);
    ConnectToSite(customer, name);
}

// True means only that the site list was opened to connect, not that the site was reached.
bool CMainView::ConnectToSite(const std::string& customer, const std::string& site)
{
    if (m_pAutoTestStatus)
        m_pAutoTestStatus->AddLine(true, false, "Connecting to '" + customer + " - " + site + "'");
    m_session.BeginAutoTestConnect();
    auto* form = new CSiteList(m_mainFrame);
    form->SetAutoConnect(customer, site, true, true);
    m_mainFrame.PushView(form, IDD_SITE_LIST, false);
    return true;
}

void CMainView::StartAutoTestWorker()
{
    // The checks run whatever "Get Images" says, so that every ticked site
    // is checked; the worker posts the end of the site back to this view.
    const bool started = m_core->StartWorker(EViewWorker::History, [this](CMainViewCore& core) {
        // This runs on the worker, so the end is queued to the view's thread: OnAutoTestSiteDone
        // disconnects, which waits for the workers, and a direct call would make this one wait for
        // itself.
        core.RunAutoTestSteps();
        QMetaObject::invokeMethod(
            this, [this] { OnAutoTestSiteDone(); }, Qt::QueuedConnection);
    });
    // A worker that did not start counts as a finished site, so the test moves on instead of
    // stalling.
    if (!started)
        OnAutoTestSiteDone();
}

void CMainView::OnAutoTestSiteDone()
{
    // Disconnect comes first because it stops the heartbeat timer, which shares id 1 with the step
    // timer; the other way round it would kill the step just set and the test would stand still.
    Disconnect(true, false);
    m_timers->SetTimer(kAutoTestStepTimer, kStepDelay);
}

void CMainView::OnAutoTestStep()
{
    // Killed at once, so each finished site gives a single step.
    m_timers->KillTimer(kAutoTestStepTimer);
    if (m_core->AutoTest().NextSite()) {
        ConnectToAutoTestSite();
        return;
    }
    if (m_pAutoTestStatus) {
        // IsStopped is read before End closes the test below, to tell a stopped test from a
        // completed one.
        m_pAutoTestStatus->AddLine(
            true, false, std::string("Testing ") + (m_core->AutoTest().IsStopped() ? "terminated." : "complete."));
        m_pAutoTestStatus->SetFinished();
    }
    m_core->AutoTest().End();
}
