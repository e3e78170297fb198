/*
 * Uploads queued camera files to one or more FTP servers from a worker thread. AddJob admits or
 * refuses a job under the lock, and the worker takes one job in each pass and sends its files to
 * every server connected at that moment. The state is shared between the sender and the thread;
 * the queue, the gate and the counters are guarded by the lock, while the connections belong to
 * the thread alone. A server that fails loses its connection and is tried again after a growing
 * pause.
 */
#include "viewcore/workers/FTPSender.h"

#include "framework/StringTable.h"
#include "platform/FtpConnection.h"
#include "platform/InternetSession.h"
#include "platform/ManualResetEvent.h"
#include "platform/Tick.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <deque>
#include <mutex>

namespace {

// Both limits are compared with the length before the new job is added, so the queue can reach 7
// jobs through camera 1 and 21 through the others.
constexpr size_t kCameraOneLimit = 6;
constexpr size_t kOtherCameraLimit = 20;
constexpr uint32_t kPassPause = 50;
constexpr uint32_t kRenewal = 1200000; // 20 minutes
constexpr uint32_t kFirstRetry = 1000;
constexpr uint32_t kLongestRetry = 60000;
constexpr uint32_t kConnectTimeout = 15000;
constexpr uint32_t kStopWait = 5000;
constexpr uint16_t kFtpPort = 21;

} // namespace

struct CFTPSender::SState {
    struct SServer {
        std::string address;
        std::unique_ptr<CFtpConnection> connection;
        std::string folder; // where the connection stands, from the log-on folder
        uint32_t connectedAt = 0;
        uint32_t failedAt = 0;
        uint32_t retryAfter = 0; // 0: no failure since the last success
        int attempts = 0;
    };

    SFtpOptions options;
    mutable std::mutex lock;
    std::deque<std::unique_ptr<SFileData>> queue;
    bool gateOpen = false;
    std::vector<SServer> servers; // the thread's; attempts read under the lock
    int jobsDone = 0;

    // Called on the worker thread only. Dropping the connection is what makes the next passes
    // connect again, once retryAfter has gone by. Failures in a row wait 1, 2, 4, 8, 16 and 32
    // seconds, then 60 each time.
    void Failed(SServer& server, const std::string& what, int error)
    {
        // An address may carry a log-on before "@": it is not written out.
        const size_t at = server.address.rfind('@');
        const std::string shown = at == std::string::npos ? server.address : server.address.substr(at + 1);
        std::fprintf(stderr, "FTP %s on %s failed (error %d)\n", what.c_str(), shown.c_str(), error);
        server.connection.reset();
        server.failedAt = GetTickCount();
        server.retryAfter = server.retryAfter == 0 ? kFirstRetry : std::min(server.retryAfter * 2, kLongestRetry);
    }
};

// The server entries are made before the thread starts and none is added or removed later, so
// ConnectAttempts can index them by the order of the addresses.
std::shared_ptr<CFTPSender::SState> CFTPSender::MakeState(SFtpOptions options)
{
    auto state = std::make_shared<SState>();
    state->options = std::move(options);
    for (const std::string& address : state->options.addresses) {
        state->servers.emplace_back();
        state->servers.back().address = address;
    }
    return state;
}

CFTPSender::CFTPSender(SFtpOptions options)
    : m_state(MakeState(std::move(options)))
{
    // The thread holds its own share of the state, but the run event is a reference into m_worker,
    // so the thread has to end before m_worker does; the destructor's Join sees to that.
    m_worker.Start([state = m_state, &run = m_worker.RunEvent()] { Run(state, run); });
}

CFTPSender::~CFTPSender()
{
    // The first wait is limited to 5 seconds, the Join after it is not. Jobs still queued by then
    // are dropped unsent.
    m_worker.StopAndWait(kStopWait);
    // A transfer still running ends within its own time-out.
    m_worker.Join();
    std::lock_guard<std::mutex> hold(m_state->lock);
    m_state->queue.clear();
}

// The job is owned by this call from the start, so a refused one is destroyed. Even a refusal can
// change the gate, since Admit sets it for camera 1.
bool CFTPSender::AddJob(std::unique_ptr<SFileData> job, int camera)
{
    if (!job)
        return false;
    std::lock_guard<std::mutex> hold(m_state->lock);
    if (!Admit(m_state->queue.size(), camera, m_state->gateOpen))
        return false;
    m_state->queue.push_back(std::move(job));
    return true;
}

// Camera 1 decides for the others: with 7 jobs queued it is refused and closes the gate, and the
// other cameras stay refused until camera 1 is admitted again. With the gate open, another camera
// gets in at 20 queued jobs but not at 21.
bool CFTPSender::Admit(size_t queued, int camera, bool& gateOpen)
{
    if (camera == 1) {
        gateOpen = queued <= kCameraOneLimit;
        return gateOpen;
    }
    return gateOpen && queued <= kOtherCameraLimit;
}

size_t CFTPSender::QueueLength() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->queue.size();
}

bool CFTPSender::GateOpen() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->gateOpen;
}

int CFTPSender::ConnectAttempts(size_t server) const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return server < m_state->servers.size() ? m_state->servers[server].attempts : 0;
}

// Counts the jobs the worker has finished with, whether or not a server took their files.
int CFTPSender::JobsDone() const
{
    std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->jobsDone;
}

std::string CFTPSender::CameraFolder(const std::string& format, int camera)
{
    std::string folder;
    const std::string number = std::to_string(camera);
    for (size_t i = 0; i < format.size(); ++i) {
        // Each "%d" is replaced, so "cam%d/%d" becomes "cam3/3" for camera 3. At the last
        // character only that one is compared, so a trailing percent sign is copied.
        if (format.compare(i, 2, "%d") == 0) {
            folder += number;
            ++i;
        } else {
            folder += format[i];
        }
    }
    return folder;
}

// The scheme is optional, and a path or log-on is cut away: "host:2121/pub" gives "host" and 2121.
// The port is 21 when none is given. On false, host is left as it was.
bool CFTPSender::ParseAddress(const std::string& address, std::string& host, uint16_t& port)
{
    std::string rest = address;
    const size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        std::string name = rest.substr(0, scheme);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        if (name != "ftp")
            return false;
        rest = rest.substr(scheme + 3);
    }
    // The path goes first, so that an "@" in it is not taken for the end of a log-on. The last "@"
    // counts, as a password may contain one.
    rest = rest.substr(0, rest.find('/'));
    const size_t at = rest.rfind('@');
    if (at != std::string::npos)
        rest = rest.substr(at + 1);
    port = kFtpPort;
    const size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        const std::string digits = rest.substr(colon + 1);
        // Digits alone, five at most, keep stoul from throwing; a value such as 99999 still gets
        // through here and is refused by the range check.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        const unsigned long value = std::stoul(digits);
        if (value == 0 || value > 65535)
            return false;
        port = static_cast<uint16_t>(value);
        rest = rest.substr(0, colon);
    }
    host = rest;
    return !host.empty();
}

// Each pass connects what is due, handles at most one job, drops connections due for renewal and
// then pauses.
void CFTPSender::Run(std::shared_ptr<SState> state, const CManualResetEvent& run)
{
    std::string agent = LoadString(IDS_APP_NAME);
    CInternetSession session(agent.empty() ? "AppUnknown" : agent);
    session.SetConnectTimeout(kConnectTimeout);
    const SFtpOptions& options = state->options;

    while (run.IsSet()) {
        // Connect every server that has no connection and whose pause is over.
        for (SState::SServer& server : state->servers) {
            if (!run.IsSet())
                break;
            if (server.connection || (server.retryAfter != 0 && TicksSince(server.failedAt) < server.retryAfter))
                continue;
            {
                // Only the counter needs the lock. Connecting can take seconds, and AddJob must
                // not wait for it.
                std::lock_guard<std::mutex> hold(state->lock);
                ++server.attempts;
            }
            std::string host;
            uint16_t port = kFtpPort;
            int error = kInternetFailed;
            if (!ParseAddress(server.address, host, port)) {
                state->Failed(server, "address", error);
                continue;
            }
            server.connection = session.GetFtpConnection(host, options.user, options.password, port, false, error);
            if (!server.connection)
                state->Failed(server, "log-on", error);
            else {
                // A new connection stands in the log-on folder, so the folder remembered from the
                // last one no longer holds.
                server.folder.clear();
                server.connectedAt = GetTickCount();
                server.retryAfter = 0;
            }
        }

        std::unique_ptr<SFileData> job;
        {
            // The job is taken out under the lock and sent without it, so new jobs can be queued
            // during a transfer. It is not put back if an upload fails.
            std::lock_guard<std::mutex> hold(state->lock);
            if (!state->queue.empty()) {
                job = std::move(state->queue.front());
                state->queue.pop_front();
            }
        }
        if (job) {
            for (SState::SServer& server : state->servers) {
                if (!server.connection || !run.IsSet())
                    continue;
                int error = kInternetOk;
                const std::string folder = CameraFolder(options.folder, job->camera);
                if (folder != server.folder) {
                    // A relative folder is one of the log-on folder's.
                    std::string path = folder;
                    if (folder.empty() || folder.front() != '/') {
                        // The depth is the number of levels back up to the log-on folder. From
                        // "cam/1" it is one slash plus 1, so the way to "cam/2" is "../../cam/2".
                        const size_t depth =
                            server.folder.empty() || server.folder.front() == '/'
                                ? 0
                                : size_t(std::count(server.folder.begin(), server.folder.end(), '/')) + 1;
                        path.clear();
                        for (size_t up = 0; up < depth; ++up)
                            path += "../";
                        path += folder.empty() ? "." : folder;
                    }
                    if (!server.connection->SetCurrentDirectory(path, error)) {
                        state->Failed(server, "folder change", error);
                        continue;
                    }
                    // Remembered only once the server has accepted the change, as the next
                    // relative path is built from it.
                    server.folder = folder;
                }
                // Failed drops the connection, which ends this loop: after a failed upload, the
                // job's remaining files are not tried on that server.
                for (int file = 0; file < 3 && server.connection; ++file) {
                    // A job without a thumbnail leaves that file out.
                    if (file == 1 && job->data[1].empty())
                        continue;
                    const std::string& data = job->data[file];
                    if (!server.connection->PutFile(job->names[file], reinterpret_cast<const uint8_t*>(data.data()),
                                                    data.size(), error))
                        state->Failed(server, "upload of " + job->names[file], error);
                }
            }
            std::lock_guard<std::mutex> hold(state->lock);
            ++state->jobsDone;
        }

        // Renewal comes between jobs, so it does not cut off a transfer. As retryAfter is still 0,
        // the next pass connects again without a pause.
        for (SState::SServer& server : state->servers)
            if (server.connection && TicksSince(server.connectedAt) >= kRenewal)
                server.connection.reset();
        // The pause ends at once when the sender is stopped.
        run.WaitReset(kPassPause);
    }
    // The state can outlive this function but the session cannot, so the connections are released
    // while the session still exists.
    for (SState::SServer& server : state->servers)
        server.connection.reset();
}
