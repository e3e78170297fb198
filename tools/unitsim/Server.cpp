#include "Server.h"

#include "Options.h"
#include "Connection.h"
#include "StopFlag.h"
#include "platform/TcpSocket.h"

#include <chrono>
#include <atomic>
#include <cstdio>
#include <list>
#include <memory>
#include <thread>

namespace {

constexpr int kBacklog = 5;
// How long --connect keeps trying while the client is not listening yet.
constexpr auto kConnectPatience = std::chrono::seconds(30);

bool OpenListener(CTcpSocket& listener, const std::string& address, uint16_t port)
{
    if (!listener.Create(port, address) || !listener.Listen(kBacklog)) {
        std::fprintf(stderr, "unitsim: cannot listen on %s:%u (error %d)\n", address.c_str(), port,
                     listener.LastErrno());
        return false;
    }
    return true;
}

// One connection being served on a thread of its own.
struct SServedConnection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

// Serves every connection on its own thread, so that a client may hold
// several at once (a unit's main and settings clients); the handlers of
// different connections still take turns (SSimulator::commandMutex).
void Serve(SSimulator& simulator, CTcpSocket& listener, bool openPort)
{
    std::list<SServedConnection> served;
    while (!StopRequested()) {
        served.remove_if([](SServedConnection& connection) {
            if (!connection.done->load())
                return false;
            connection.thread.join();
            return true;
        });
        auto client = std::make_unique<CTcpSocket>();
        if (listener.Accept(*client, kWaitSliceMs) != kSocketOk)
            continue;
        // The second port only takes the connection an "Open Port" answer
        // announced: it skips the log-on, so nobody else may use it.
        if (openPort) {
            int grants = simulator.openPortGrants;
            while (grants > 0 && !simulator.openPortGrants.compare_exchange_weak(grants, grants - 1)) {
            }
            if (grants <= 0)
                continue;
        }
        SServedConnection& connection = served.emplace_back();
        connection.thread = std::thread([&simulator, openPort, done = connection.done, socket = std::move(client)] {
            ServeConnection(simulator, *socket, openPort ? EConnectionStart::Frames : EConnectionStart::LogOn);
            done->store(true);
        });
    }
    for (SServedConnection& connection : served)
        connection.thread.join();
}

int Listen(SSimulator& simulator)
{
    const COptions& options = simulator.options;
    CTcpSocket listener;
    CTcpSocket second;
    if (!OpenListener(listener, options.address, options.port))
        return 1;
    const bool haveSecond = options.openPort && *options.openPort != 0;
    if (haveSecond && !OpenListener(second, options.address, *options.openPort))
        return 1;
    std::printf("LISTENING %u\n", listener.LocalPort());
    std::fflush(stdout);
    std::thread secondThread;
    if (haveSecond)
        secondThread = std::thread([&] { Serve(simulator, second, true); });
    Serve(simulator, listener, false);
    if (secondThread.joinable())
        secondThread.join();
    return 0;
}

int ConnectOut(SSimulator& simulator)
{
    const COptions& options = simulator.options;
    const auto giveUp = std::chrono::steady_clock::now() + kConnectPatience;
    CTcpSocket socket;
    while (!StopRequested()) {
        if (socket.Create(0, "0.0.0.0") &&
            (socket.Connect(options.address, options.port) == kSocketOk || socket.WaitConnected(1000) == kSocketOk))
            break;
        socket.Close();
        if (std::chrono::steady_clock::now() >= giveUp) {
            std::fprintf(stderr, "unitsim: cannot connect to %s:%u\n", options.address.c_str(), options.port);
            return 1;
        }
        SleepUnlessStopped(kWaitSliceMs);
    }
    if (StopRequested())
        return 0;
    std::printf("CONNECTED\n");
    std::fflush(stdout);
    ServeConnection(simulator, socket, EConnectionStart::LogOn);
    return 0;
}

} // namespace

int RunServer(SSimulator& simulator)
{
    return simulator.options.listen ? Listen(simulator) : ConnectOut(simulator);
}
