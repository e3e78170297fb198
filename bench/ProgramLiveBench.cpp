// The program as an operator's unattended station runs it, measured from
// outside: kelmview, off-screen, logged on and connected by its command
// line, showing the live images of a unit of twelve cameras (each its own
// 720 x 576 photograph, in 4 KB blocks each acknowledged before the next, as
// LiveBench's unit sends them) in 4 and then 12 panes. Its processor time on
// all its threads (from /proc) per live image the unit was asked for (the
// requests in the unit's frame log), against libjpeg-turbo's decode of the
// same photographs on this thread, timed right before and after each leg.
// The legs go in turns, 4, 12, 4, 12, 4, 12; each layout's figure is the
// median of its three. The program and the unit run on the processors this
// benchmark may use (scripts/bench.sh pins them). KV_PROGRAM_SECONDS sets
// the seconds each leg is measured (10 by default), after the program has
// shown images for a few seconds.
#include "BenchSupport.h"
#include "LiveStills.h"
#include "shell/PasswordListData.h"
#include "site/sitelist/SiteListData.h"
#include "support/ProgramSpawn.h"
#include "support/TempHome.h"

#include <QGuiApplication>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 3;
constexpr double kAnchorSeconds = 2;
// The program shows images for this long before a leg is measured: its
// connect, its first images and the unit's encoding of each camera's loop.
constexpr double kWarmSeconds = 5;
constexpr auto kFirstImageWait = std::chrono::seconds(60);
// The live request's code as the unit's frame log writes it.
constexpr const char* kLiveRequestCode = "42";

void SleepSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The processor seconds of every thread of a process so far (user and
// system, from /proc/<pid>/stat); -1 when it cannot be read.
double ProcessorSecondsOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's name, which is in parentheses and may
    // hold spaces: the state is the third field, utime the 14th.
    const size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    for (int n = 3; n < 14 && fields >> field; ++n) {
    }
    long long user = -1, system = -1;
    fields >> user >> system;
    return user < 0 || system < 0 ? -1 : double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// The live requests in a growing frame log: each count reads what was
// written since the last one, whole lines only.
class LiveRequestCounter {
public:
    explicit LiveRequestCounter(std::string path)
        : m_path(std::move(path))
    {
    }
    long Count()
    {
        std::ifstream in(m_path, std::ios::binary);
        in.seekg(m_offset);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof())
                break; // a line still being written: read again next time
            m_offset += std::streamoff(line.size() + 1);
            std::istringstream fields(line);
            std::string direction, connection, code;
            fields >> direction >> connection >> code;
            m_requests += direction == "RX" && code == kLiveRequestCode;
        }
        return m_requests;
    }

private:
    std::string m_path;
    std::streamoff m_offset = 0;
    long m_requests = 0;
};

// libjpeg-turbo's decode of the photographs in turn, for about the anchor's
// seconds of this thread's processor time: seconds a picture.
double AnchorSecondsAPicture(const std::vector<std::vector<uint8_t>>& pictures)
{
    static std::vector<uint8_t> pixels;
    const double start = ThreadSeconds();
    long decoded = 0;
    while (ThreadSeconds() - start < kAnchorSeconds)
        for (const std::vector<uint8_t>& picture : pictures) {
            DecodeJpeg(picture.data(), picture.size(), 1, pixels);
            ++decoded;
        }
    return (ThreadSeconds() - start) / double(decoded);
}

// One leg's figures.
struct SLeg {
    double seconds = 0;   // wall
    double processor = 0; // the program's
    long images = 0;
    double anchor = 0; // libjpeg-turbo's seconds a picture
    double PerImage() const { return images > 0 ? processor / double(images) : 0; }
    double Ratio() const { return PerImage() > 0 ? anchor / PerImage() : 0; }
};

class ProgramRun {
public:
    ProgramRun(const std::string& home, int panes)
        : m_output(home + "/kelmview-" + std::to_string(panes) + ".out")
        , m_pid(SpawnWithOutput({KELMVIEW_PATH, "/User:bob", "/Password:pw", "/Customer:Bench", "/Site:Live",
                                 "/View:" + std::to_string(panes)},
                                m_output))
    {
    }
    // Stops the program as a stop signal does, and reaps it.
    ~ProgramRun()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        const double end = WallSeconds() + 10;
        while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (WallSeconds() > end) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                break;
            }
            SleepSeconds(0.02);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t Pid() const { return m_pid; }
    // False once it has ended (and been reaped).
    bool Running()
    {
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) != 0)
            m_pid = -1;
        return m_pid > 0;
    }
    const std::string& OutputPath() const { return m_output; }

private:
    std::string m_output;
    pid_t m_pid = -1;
};

// The program in a layout for the leg's seconds, once it shows images;
// false (and why, on standard error) when it did not.
bool RunLeg(const std::string& home, int panes, LiveRequestCounter& requests, double seconds, SLeg& leg)
{
    ProgramRun program(home, panes);
    const long before = requests.Count();
    const auto deadline = std::chrono::steady_clock::now() + kFirstImageWait;
    while (program.Running() && requests.Count() == before && std::chrono::steady_clock::now() < deadline)
        SleepSeconds(0.1);
    if (!program.Running() || requests.Count() == before) {
        std::fprintf(stderr, "kelmview showed no live image in %d panes (its output: %s)\n", panes,
                     program.OutputPath().c_str());
        return false;
    }
    SleepSeconds(kWarmSeconds);
    const double processorStart = ProcessorSecondsOf(program.Pid());
    const long imagesStart = requests.Count();
    const double start = WallSeconds();
    SleepSeconds(seconds);
    const double processorEnd = ProcessorSecondsOf(program.Pid());
    leg.images = requests.Count() - imagesStart;
    leg.seconds = WallSeconds() - start;
    leg.processor = processorEnd - processorStart;
    if (!program.Running() || processorStart < 0 || processorEnd < 0 || leg.images <= 0) {
        std::fprintf(stderr, "kelmview stopped showing live images in %d panes (its output: %s)\n", panes,
                     program.OutputPath().c_str());
        return false;
    }
    return true;
}

// The photographs' JPEG files as the unit's description names them.
std::vector<std::vector<uint8_t>> ReadPictures(const std::vector<std::string>& paths)
{
    std::vector<std::vector<uint8_t>> pictures;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (pictures.back().empty())
            return {};
    }
    return pictures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TempHome home;
    // The program's data folder: its users, its site list, its settings and
    // its log, none of the user's own.
    const std::string data = home.File("program");
    std::filesystem::create_directories(data);
    setenv("KELMVIEW_HOME", data.c_str(), 1);
    SimSite site(home.Path());
    std::vector<std::string> photographs;
    if (!StartTwelveCameraUnit(site, home.Path(), photographs))
        return 1;
    const std::vector<std::vector<uint8_t>> pictures = ReadPictures(photographs);
    if (pictures.empty()) {
        std::fprintf(stderr, "the photographs cut for the unit could not be read back\n");
        return 1;
    }
    CPasswordListData users;
    CSiteListData sites;
    sites.Load();
    const IUnitDirectory::Endpoint& unit = site.Directory().units[0];
    if (!users.ParseLine("bob\t15\tpw", '\t') || !users.Save() || !sites.AddSite() || !sites.SetCustomer("Bench") ||
        !sites.SetSite("Live") || !sites.SetConnectionType(2) ||
        !sites.SetUnits({unit.address}, {unit.port}, {true}, "op", "pw") || !sites.Save()) {
        std::fprintf(stderr, "the program's user list or site list was not written in %s\n", data.c_str());
        return 1;
    }
    const char* secondsText = std::getenv("KV_PROGRAM_SECONDS");
    const double seconds = secondsText ? std::max(1.0, std::atof(secondsText)) : 10.0;

    LiveRequestCounter requests(site.LogPath(0));
    constexpr std::array<int, 2> kLayouts = {4, 12};
    std::array<std::vector<SLeg>, kLayouts.size()> legs;
    AnchorSecondsAPicture(pictures); // warm
    for (int round = 0; round < kRounds; ++round)
        for (size_t layout = 0; layout < kLayouts.size(); ++layout) {
            SLeg leg;
            const double anchorBefore = AnchorSecondsAPicture(pictures);
            if (!RunLeg(home.Path(), kLayouts[layout], requests, seconds, leg))
                return 1;
            leg.anchor = (anchorBefore + AnchorSecondsAPicture(pictures)) / 2;
            std::printf("%2d panes, round %d: %.0f images/s at %.0f %% of a core, %.3f ms processor time an image; "
                        "libjpeg-turbo %.3f ms a picture: ratio %.2f\n",
                        kLayouts[layout], round + 1, double(leg.images) / leg.seconds,
                        100 * leg.processor / leg.seconds, leg.PerImage() * 1e3, leg.anchor * 1e3, leg.Ratio());
            std::fflush(stdout);
            legs[layout].push_back(leg);
        }
    for (size_t layout = 0; layout < kLayouts.size(); ++layout) {
        std::vector<double> perImage, ratios;
        for (const SLeg& leg : legs[layout]) {
            perImage.push_back(leg.PerImage());
            ratios.push_back(leg.Ratio());
        }
        std::printf("program %d panes / libjpeg-turbo ratio %.2f (%.3f ms processor time an image; ratios %.2f to "
                    "%.2f, medians of %d legs)\n",
                    kLayouts[layout], Median(ratios), Median(perImage) * 1e3,
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
                    kRounds);
    }
    return 0;
}
