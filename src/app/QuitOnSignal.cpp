#include "app/QuitOnSignal.h"

#include "platform/AppLog.h"
#include "platform/ProgramStop.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end for the handler; -1 while no object listens.
volatile sig_atomic_t g_writeEnd = -1;
// What the handler sets: lock-free, so that the handler may.
std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnQuitSignal(int signal)
{
    const int saved = errno;
    g_stopRequested.store(true);
    const char byte = static_cast<char>(signal);
    if (g_writeEnd >= 0) [[maybe_unused]]
        const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

// A dialog's close is its Cancel (a message box's escape button); one that
// refuses it (an update that must not be cut off) stays.
void CloseDialog(QWidget* widget)
{
    if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isWindow() && dialog->isVisible())
        dialog->close();
}

void CloseDialogs()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        CloseDialog(widget);
}

// How often, after a stop, the dialogs that opened since are looked for: a
// timer runs in every event loop, a modal dialog's own included. (Watching
// every event instead would read the events other threads post.)
constexpr int kCloserMs = 20;

} // namespace

CQuitOnSignal::CQuitOnSignal()
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    InstallProgramStop(&g_stopRequested);
    g_writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CQuitOnSignal::OnSignal);
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

CQuitOnSignal::~CQuitOnSignal()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    g_writeEnd = -1;
    InstallProgramStop(nullptr);
    delete m_notifier;
    for (int fd : m_pipe)
        if (fd >= 0)
            ::close(fd);
}

bool CQuitOnSignal::Requested() const
{
    return g_stopRequested.load();
}

// The dialogs open now are closed, each ending its own loop; one that opens
// later (the next step of the start-up, a box on the way out) is closed
// from its loop as soon as it shows. Every event loop ends, so that start-up
// or the main loop returns and the application's exit runs as after a close.
void CQuitOnSignal::OnSignal()
{
    char bytes[16];
    int first = 0;
    for (ssize_t n; (n = ::read(m_pipe[0], bytes, sizeof bytes)) > 0;)
        if (first == 0)
            first = bytes[0];
    if (!m_logged) {
        m_logged = true;
        WriteAppLog("Stopping KelmView: " + SignalName(first) + " received");
        m_closer = new QTimer(this);
        connect(m_closer, &QTimer::timeout, this, [] { CloseDialogs(); });
        m_closer->start(kCloserMs);
    }
    CloseDialogs();
    QCoreApplication::quit();
}
