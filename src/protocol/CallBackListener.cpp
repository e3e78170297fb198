/*
 * Lets several threads wait side by side for call-backs on shared ports. Await joins or opens the
 * port's listener and then polls it: under the one mutex it accepts whoever has connected, keeps
 * its own caller, parks a caller that another waiter expects and closes the rest. AwaitedText
 * builds its line from the list of waits that Await keeps under the same mutex.
 */
#include "protocol/CallBackListener.h"

#include "platform/MessagePump.h"
#include "platform/ProgramStop.h"
#include "platform/Tick.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace {

constexpr uint32_t kAcceptSlice = 10;

struct SCallBackPort {
    CTcpSocket listener;
    int users = 0;
    std::set<uint32_t> awaited;             // the addresses waited for now
    std::map<uint32_t, CTcpSocket> arrived; // taken for a waiter not yet looking
};

struct SAwaitedCallBack {
    std::string who;
    uint32_t start;
    uint32_t waitMs;
};

// Guards the ports, the waits and the wait counter below; Await gives it up between polls so that
// the other waiters get their turn.
std::mutex g_callBackMutex;
std::map<uint16_t, SCallBackPort> g_callBackPorts;
// Every wait under way, in the order they began.
std::map<uint64_t, SAwaitedCallBack> g_awaitedCallBacks;
uint64_t g_nextCallBackWait = 0;

// A stop request ends the wait as the caller's cancel does.
bool CallBackCancelled(const std::atomic<bool>* cancel)
{
    return (cancel && cancel->load(std::memory_order_relaxed)) || ProgramStopRequested();
}

} // namespace

int CCallBackListener::Await(uint16_t port, uint32_t peer, uint32_t waitMs, const std::atomic<bool>* cancel,
                             CTcpSocket& accepted, const std::string& who)
{
    // Taken before the listener is opened, so the time spent behind another waiter for the same
    // address counts against waitMs too.
    const uint32_t start = GetTickCount();
    uint64_t wait = 0;
    {
        std::lock_guard lock(g_callBackMutex);
        SCallBackPort& entry = g_callBackPorts[port];
        if (entry.users == 0) {
            if (!entry.listener.Create(port) || !entry.listener.Listen(5)) {
                // The error is read before Close and erase, because erase destroys the entry that
                // holds the listener.
                const int error = entry.listener.LastError();
                entry.listener.Close();
                g_callBackPorts.erase(port);
                return error == kSocketOk ? kSocketFailed : error;
            }
        }
        ++entry.users;
        wait = ++g_nextCallBackWait;
        g_awaitedCallBacks[wait] = {who.empty() ? "a unit" : who, start, waitMs};
    }
    bool waiting = false; // peer is this waiter's in awaited
    bool taken = false;
    while (!taken && TicksSince(start) < waitMs && !CallBackCancelled(cancel)) {
        {
            std::lock_guard lock(g_callBackMutex);
            SCallBackPort& entry = g_callBackPorts[port];
            // The insert fails while another waiter has this address, so this one tries again at
            // each poll until that waiter has removed it.
            if (!waiting && peer != 0 && entry.awaited.insert(peer).second)
                waiting = true;
            if (waiting) {
                if (const auto it = entry.arrived.find(peer); it != entry.arrived.end()) {
                    accepted = std::move(it->second);
                    entry.arrived.erase(it);
                    taken = true;
                }
            }
            CTcpSocket caller;
            while (!taken && entry.listener.Accept(caller, 0) == kSocketOk) {
                const uint32_t from = caller.PeerAddress();
                if (waiting && from == peer) {
                    accepted = std::move(caller);
                    taken = true;
                } else if (entry.awaited.count(from) != 0 && entry.arrived.count(from) == 0) {
                    // At most one connection is parked per address; a further one from there is
                    // closed while the first is still unclaimed.
                    entry.arrived.emplace(from, std::move(caller));
                } else {
                    caller.Close();
                }
            }
        }
        if (!taken) {
            PumpMessages();
            Sleep(kAcceptSlice);
        }
    }
    std::lock_guard lock(g_callBackMutex);
    g_awaitedCallBacks.erase(wait);
    SCallBackPort& entry = g_callBackPorts[port];
    if (waiting) {
        entry.awaited.erase(peer);
        // A connection parked but not collected goes too, so the next waiter for this address is
        // not handed an old one.
        entry.arrived.erase(peer);
    }
    // The listener lives only while a call-back is awaited.
    if (--entry.users == 0)
        g_callBackPorts.erase(port);
    return taken ? kSocketOk : kSocketFailed;
}

std::string CCallBackListener::AwaitedText()
{
    std::lock_guard lock(g_callBackMutex);
    std::string text;
    for (const auto& [number, awaited] : g_awaitedCallBacks) {
        text += text.empty() ? "Awaiting the call-back of " : "; ";
        char limit[32];
        // Whole seconds print without a fraction: 30000 gives "30 s", 2500 gives "2.5 s".
        if (awaited.waitMs % 1000 == 0)
            std::snprintf(limit, sizeof limit, "%u s", awaited.waitMs / 1000);
        else
            std::snprintf(limit, sizeof limit, "%.1f s", awaited.waitMs / 1000.0);
        text += awaited.who + ": " + std::to_string(TicksSince(awaited.start) / 1000) + " of " + limit;
    }
    return text;
}
