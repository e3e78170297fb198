// Connects and loads sites of simulated units over loopback. A site of 16
// units that all answer: the client's processor time (all its threads) per
// exchange against a minimal blocking client that replays the same
// exchanges (the connects and log-ons, each request's bytes, each reply's
// size, the 16 units side by side; not the log-offs, which the client makes
// after its clock stops) against the same simulated units, legs in turns in
// the same run, their order reversed from round to round; the ratio is the
// median of the rounds' own. The simulated units are processes of their own.
// A site of 64 units: the cost per unit against the site of 16. A site of
// 64 units of which 4 stall (they take the connection and never answer) and
// 4 refuse (2 the connection, 2 the log-on): the time until it is usable
// against one stalled unit's give-up time, measured in the same run.
// Time-outs are shortened the program's way, so that the stalled units give
// up within seconds.
#include "BenchSupport.h"
#include "platform/HttpFile.h"
#include "protocol/CommandProcessor.h"
#include "site/comms/UnitComms.h"
#include "site/model/SystemData.h"
#include "support/SimSite.h"
#include "support/TempHome.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSmallSite = 16;
constexpr int kLargeSite = 64;
constexpr int kBadEach = 4;
// A single load of either leg moves by a quarter on a shared machine; the
// medians of 9 moved the ratio by 0.16 from run to run, those of 25 by 0.06.
constexpr int kRounds = 25;
constexpr const char* kTimeoutPercent = "2";
constexpr size_t kHeaderSize = 8;
// The log-off request's code as the unit's frame log writes it.
constexpr const char* kLogOffCode = "04";

class NoRelay : public IUnitComms {
public:
    CCommandProcessor* GetRelayClient() const override { return nullptr; }
    bool SendCgiRequest(int, const std::string&) override { return false; }
    std::unique_ptr<CHttpFile> SendHTTPRequest(int, const std::string&, int*) override { return nullptr; }
};

// The times this process's threads slept waiting (for a reply, a lock).
long Waits()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One request as the unit's frame log shows it, with the bytes of the
// frames that answered it.
struct SExchange {
    std::vector<uint8_t> frame; // header and payload
    size_t replyBytes = 0;
};

// One connection of the client to a unit: its exchanges in order.
struct SConnection {
    uint16_t port = 0;
    std::vector<SExchange> exchanges;
};

std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The exchanges of the unit's log from the offset on (one run of the
// client), by connection in the order the connections began. A reply goes
// with the last request received on its connection. The log-off and its
// reply are left out: the client logs off after its clock stops, so both
// legs count the same exchanges.
std::vector<SConnection> Exchanges(const std::string& log, std::streamoff from, uint16_t port)
{
    std::ifstream in(log);
    in.seekg(from);
    std::map<int, size_t> index;
    std::map<int, bool> loggingOff;
    std::vector<SConnection> connections;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string direction, code, hex;
        int connection = 0;
        size_t length = 0;
        fields >> direction >> connection >> code >> length >> hex;
        if (direction != "RX" && direction != "TX")
            continue;
        if (!index.count(connection)) {
            index[connection] = connections.size();
            connections.push_back({port, {}});
        }
        std::vector<SExchange>& exchanges = connections[index[connection]].exchanges;
        if (direction == "RX") {
            loggingOff[connection] = code == kLogOffCode;
            if (!loggingOff[connection])
                exchanges.push_back({KVFrame(FromHex(hex)), 0});
        } else if (!exchanges.empty() && !loggingOff[connection]) {
            exchanges.back().replyBytes += kHeaderSize + length;
        }
    }
    return connections;
}

std::streamoff LogSize(const std::string& log)
{
    std::ifstream in(log, std::ios::ate);
    return in ? static_cast<std::streamoff>(in.tellg()) : 0;
}

// The minimal client of one connection: blocking reads and writes, the
// text log-on by hand, then each request and exactly its reply's bytes.
bool Replay(const SConnection& connection, std::vector<uint8_t>& buffer)
{
    const int fd = MinimalLogOn(0x7F000002, connection.port, "op", "pw");
    bool ok = fd >= 0;
    for (const SExchange& exchange : connection.exchanges) {
        if (!ok)
            break;
        ok = ::send(fd, exchange.frame.data(), exchange.frame.size(), MSG_NOSIGNAL) ==
             static_cast<ssize_t>(exchange.frame.size());
        buffer.resize(std::max(buffer.size(), exchange.replyBytes));
        for (size_t got = 0; ok && got < exchange.replyBytes;) {
            const ssize_t n = ::recv(fd, buffer.data() + got, exchange.replyBytes - got, 0);
            ok = n > 0;
            got += ok ? static_cast<size_t>(n) : 0;
        }
    }
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Every unit the benchmarks use, started once: kLargeSite complete units,
// then the stalled, the log-on refusing and the dead ones. Each benchmark
// lists the units of its site in the directory.
class BenchSite {
public:
    static BenchSite& Get()
    {
        static BenchSite site;
        return site;
    }
    bool Started() const { return m_started; }
    // The first count good units.
    void ListGood(int count) { m_site.Directory().units.assign(m_all.begin(), m_all.begin() + count); }
    // kLargeSite units, the bad ones spread over the site, a stalled one first.
    void ListWithBadUnits()
    {
        std::vector<IUnitDirectory::Endpoint>& units = m_site.Directory().units;
        units.clear();
        size_t good = 0;
        size_t bad = kLargeSite;
        for (int u = 0; u < kLargeSite; ++u)
            units.push_back(m_all[u % (kLargeSite / (2 * kBadEach)) == 0 ? bad++ : good++]);
    }
    // One stalled unit alone.
    void ListStalled() { m_site.Directory().units.assign(1, m_all[kLargeSite]); }
    std::string LogPath(int unit) const { return m_site.LogPath(size_t(unit)); }
    uint16_t Port(int unit) const { return m_all[size_t(unit)].port; }

private:
    BenchSite()
        : m_site(m_home.Path())
    {
        m_started = true;
        // The good units log their requests whole, for the minimal client.
        for (int u = 0; u < kLargeSite && m_started; ++u)
            m_started = m_site.AddUnit(SimSite::CompleteUnit("Unit " + std::to_string(u)), {"--frame-log-whole"});
        // Alternately stalled and refusing, so that every eighth unit is bad.
        for (int b = 0; b < kBadEach && m_started; ++b) {
            m_started = m_site.AddUnit(SimSite::CompleteUnit("Stalled"), {"--fault", "stall"});
            if (b % 2 == 0)
                m_started =
                    m_started && m_site.AddUnit(SimSite::CompleteUnit("Refusing"), {"--fault", "refuse-log-on"});
            else
                m_site.AddDeadUnit();
        }
        m_all = m_site.Directory().units;
    }

    TempHome m_home;
    SimSite m_site;
    std::vector<IUnitDirectory::Endpoint> m_all;
    bool m_started = false;
};

// The units (on the same cores) handle the closed connections and the
// client its logged-off units before the next leg: no leg pays for the
// one before it.
void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Each run of a leg; its figures are the medians, as the machine's load
// strikes single runs.
struct SLeg {
    std::vector<double> seconds;
    std::vector<double> processorSeconds;
    std::vector<double> waits;
    void Add(double wall, double processor, long slept)
    {
        seconds.push_back(wall);
        processorSeconds.push_back(processor);
        waits.push_back(double(slept));
    }
    double Wall() const { return Median(seconds); }
    double Processor() const { return Median(processorSeconds); }
    double Waited() const { return Median(waits); }
};

// The client connects and loads the first units of the site; false when it
// did not load.
bool ClientRun(BenchSite& site, int units, SLeg& leg)
{
    site.ListGood(units);
    NoRelay comms;
    CSystemData system;
    system.SetComms(&comms);
    const double processorStart = ProcessSeconds();
    const long waits = Waits();
    const auto start = std::chrono::steady_clock::now();
    system.CreateUnits(units, false, true, 1);
    const bool loaded = system.LoadAll();
    leg.Add(SecondsSince(start), ProcessSeconds() - processorStart, Waits() - waits);
    const bool complete = loaded && system.GetTotalCameraCount() == units * 4;
    system.DisconnectAll();
    Settle();
    return complete;
}

// The minimal client: each unit's connections on a thread of its own, the
// units side by side. Its processor time is its own threads' (and this
// one's, which starts and joins them): the client's units, disconnected
// before, may still be logging off on threads of the client's.
bool MinimalRun(const std::vector<std::vector<SConnection>>& units, SLeg& leg)
{
    const double threadStart = ThreadSeconds();
    const long waits = Waits();
    const auto start = std::chrono::steady_clock::now();
    std::vector<char> ok(units.size(), 0);
    std::vector<double> processor(units.size(), 0);
    std::vector<std::thread> threads;
    for (size_t u = 0; u < units.size(); ++u)
        threads.emplace_back([&, u] {
            std::vector<uint8_t> buffer;
            ok[u] = 1;
            for (const SConnection& connection : units[u])
                ok[u] = ok[u] && Replay(connection, buffer);
            processor[u] = ThreadSeconds();
        });
    for (std::thread& thread : threads)
        thread.join();
    double total = ThreadSeconds() - threadStart;
    for (const double seconds : processor)
        total += seconds;
    leg.Add(SecondsSince(start), total, Waits() - waits);
    Settle();
    return std::all_of(ok.begin(), ok.end(), [](char done) { return done != 0; });
}

bool StalledRun(BenchSite& site, double& siteSeconds, double& giveUpSeconds)
{
    NoRelay comms;
    // The anchor: how long one stalled unit takes to give up.
    site.ListStalled();
    {
        CSystemData system;
        system.SetComms(&comms);
        const auto start = std::chrono::steady_clock::now();
        system.CreateUnits(1, false, true, 1);
        giveUpSeconds += SecondsSince(start);
    }
    // The site is usable once every unit that answers is loaded and every
    // other has given up.
    site.ListWithBadUnits();
    CSystemData system;
    system.SetComms(&comms);
    const auto start = std::chrono::steady_clock::now();
    system.CreateUnits(kLargeSite, false, true, 1);
    system.LoadAll();
    siteSeconds += SecondsSince(start);
    int connected = 0;
    for (int u = 0; u < kLargeSite; ++u)
        connected += system.GetCommandProcessor(u) != nullptr;
    const bool good = connected == kLargeSite - 2 * kBadEach && system.GetTotalCameraCount() == connected * 4;
    system.DisconnectAll();
    return good;
}

} // namespace

int main()
{
    // Before the first time-out is read: the program reads the setting once.
    setenv("KELMVIEW_TIMEOUT_PERCENT", kTimeoutPercent, 1);
    setenv("KELMVIEW_BIND_ADDRESS", "127.0.0.1", 1);
    BenchSite& site = BenchSite::Get();
    if (!site.Started()) {
        std::fprintf(stderr, "the simulated units did not start\n");
        return 1;
    }
    // A first load, untimed, whose exchanges the minimal client replays.
    std::vector<std::streamoff> offsets;
    for (int u = 0; u < kSmallSite; ++u)
        offsets.push_back(LogSize(site.LogPath(u)));
    SLeg warm;
    if (!ClientRun(site, kSmallSite, warm)) {
        std::fprintf(stderr, "the site did not load\n");
        return 1;
    }
    std::vector<std::vector<SConnection>> replay;
    size_t exchanges = 0, connections = 0;
    for (int u = 0; u < kSmallSite; ++u) {
        replay.push_back(Exchanges(site.LogPath(u), offsets[size_t(u)], site.Port(u)));
        for (const SConnection& connection : replay.back())
            exchanges += connection.exchanges.size();
        connections += replay.back().size();
    }
    if (exchanges == 0 || !MinimalRun(replay, warm)) {
        std::fprintf(stderr, "the minimal client's replay failed\n");
        return 1;
    }

    // A change of the machine's speed within a round falls on both legs
    // alike, whichever runs first.
    SLeg client, minimal, large;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        const bool clientFirst = round % 2 == 0;
        const bool done = clientFirst ? ClientRun(site, kSmallSite, client) && MinimalRun(replay, minimal)
                                      : MinimalRun(replay, minimal) && ClientRun(site, kSmallSite, client);
        if (!done || !ClientRun(site, kLargeSite, large)) {
            std::fprintf(stderr, "a load or its replay failed\n");
            return 1;
        }
        if (minimal.processorSeconds.back() > 0)
            ratios.push_back(client.processorSeconds.back() / minimal.processorSeconds.back());
    }
    double stalledSite = 0, giveUp = 0;
    constexpr int kStalledRuns = 3;
    for (int run = 0; run < kStalledRuns; ++run)
        if (!StalledRun(site, stalledSite, giveUp)) {
            std::fprintf(stderr, "the good units did not load\n");
            return 1;
        }

    const double perExchange = client.Processor() / double(exchanges);
    const double minimalPerExchange = minimal.Processor() / double(exchanges);
    std::printf("site of %d units (%zu connections, %zu exchanges), medians of %d runs: %.1f ms per connect and load, "
                "client processor time %.1f ms (%.1f us an exchange); minimal client %.1f ms, processor time %.1f ms "
                "(%.1f us an exchange)\n",
                kSmallSite, connections, exchanges, kRounds, client.Wall() * 1e3, client.Processor() * 1e3,
                perExchange * 1e6, minimal.Wall() * 1e3, minimal.Processor() * 1e3, minimalPerExchange * 1e6);
    std::printf("threads put to sleep (waiting) an exchange: client %.2f, minimal client %.2f\n",
                client.Waited() / double(exchanges), minimal.Waited() / double(exchanges));
    std::printf("site of %d units: %.1f ms per connect and load, client processor time %.1f ms\n", kLargeSite,
                large.Wall() * 1e3, large.Processor() * 1e3);
    const double wall = (large.Wall() / kLargeSite) / (client.Wall() / kSmallSite);
    const double processor = (large.Processor() / kLargeSite) / (client.Processor() / kSmallSite);
    std::printf("per unit, %d against %d units: wall time %.2fx, the client's processor time %.2fx\n", kLargeSite,
                kSmallSite, wall, processor);
    std::printf("site of %d units, %d stalled and %d refusing: usable after %.0f ms, one stalled unit gives up after "
                "%.0f ms: stalled site ratio %.2f\n",
                kLargeSite, kBadEach, kBadEach, stalledSite / kStalledRuns * 1e3, giveUp / kStalledRuns * 1e3,
                giveUp > 0 ? stalledSite / giveUp : 0.0);
    // Both legs make the same exchanges, so a round's ratio per exchange is
    // that of its processor times.
    std::printf("client CPU per exchange / minimal client ratio %.2f (%s)\n", Median(ratios), Spread(ratios).c_str());
    return 0;
}
