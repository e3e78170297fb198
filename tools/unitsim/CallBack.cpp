/*
 * Makes a simulated unit dial back to a given address after a relay service was asked for it, then
 * serves that connection as a plain unit. StartCallBack records a ticket for the unit and leaves
 * the rest to a detached thread, which waits, tries to connect and answers commands. The pending
 * map, shared under one mutex, is how a cancel or a newer request reaches a thread still trying.
 */
#include "CallBack.h"

#include "CommandHandlers.h"
#include "Connection.h"
#include "FrameLog.h"
#include "Options.h"
#include "StopFlag.h"
#include "UnitDescription.h"
#include "platform/TcpSocket.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

std::mutex g_mutex;
std::map<unsigned, uint64_t> g_pending; // unit number -> ticket of its pending call-back
// Raised before use under g_mutex, so tickets start at 1 and no two requests share one.
uint64_t g_nextTicket = 0;

// If unit 5 gets ticket 1 and then ticket 2, the thread holding 1 finds 2 here and gives up; a
// missing entry ends it as well.
bool StillPending(unsigned unit, uint64_t ticket)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_pending.find(unit);
    return it != g_pending.end() && it->second == ticket;
}

// Everything the called-back unit needs, owned by its thread.
struct SCallBackUnit {
    COptions options;
    CUnitDescription unit;
    CCommandRegistry registry;
};

} // namespace

void StartCallBack(SSimulator& relay, const SRelayUnit& record, const std::string& address, uint16_t port)
{
    uint64_t ticket;
    {
        std::lock_guard lock(g_mutex);
        ticket = ++g_nextTicket;
        g_pending[record.number] = ticket;
    }
    auto owned = std::make_shared<SCallBackUnit>();
    // The called-back unit plays the plain dialogue, whatever switches the
    // relay service was started with.
    owned->options.mode = ESimMode::Unit;
    owned->unit.name = "Unit " + std::to_string(record.number);
    owned->unit.user = record.user;
    owned->unit.password = record.password;
    // Built from the options, so the mode has to be set before this.
    owned->registry = BuildRegistry(owned->options);
    // The thread uses the relay's faults and log by reference, so both must outlive it.
    CFaultPlan& faults = relay.faults;
    CFrameLog& log = relay.log;
    const unsigned number = record.number;
    const std::string from = record.address;
    const unsigned delay = record.callBackDelayMs;
    std::thread([owned, &faults, &log, number, ticket, address, port, from, delay] {
        SSimulator simulator(owned->options, faults, owned->unit, owned->registry, log);
        SleepUnlessStopped(delay);
        // Patience counts from the end of the delay, so a long delay does not use it up.
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        CTcpSocket socket;
        while (!StopRequested() && StillPending(number, ticket) && std::chrono::steady_clock::now() < giveUp) {
            // The unit calls from the address the relay service reports for it.
            if (socket.Create(0, from) &&
                (socket.Connect(address, port) == kSocketOk || socket.WaitConnected(kWaitSliceMs) == kSocketOk)) {
                {
                    // The inner block frees the mutex before ServeConnection, which would
                    // otherwise hold up other units' call-backs.
                    std::lock_guard lock(g_mutex);
                    g_pending.erase(number);
                }
                log.Event(0, "unit " + std::to_string(number) + " called back " + address + " from " + from);
                ServeConnection(simulator, socket, EConnectionStart::LogOn);
                return;
            }
            socket.Close();
            SleepUnlessStopped(kWaitSliceMs);
        }
    }).detach();
}

void CancelCallBack(unsigned unitNumber)
{
    std::lock_guard lock(g_mutex);
    // The thread notices at its next check; a connection already being served goes on.
    g_pending.erase(unitNumber);
}
