#pragma once

#include <atomic>
#include <functional>

class CWorkerPool;

// Runs one job for each unit of a site on a few threads of its own while the
// calling thread pumps its messages and waits for them: the units of a site
// connect and load side by side, so a site with dead units is ready once the
// slowest unit has given up, not after every dead unit's attempts in turn.
//
// The warnings a job shows are held on its thread and shown on the calling
// thread in unit order: a unit's as soon as it and every unit before it have
// finished. Every job has ended before Run returns; the jobs run on threads
// that the caller's pool keeps for later batches, and must touch only their
// own unit's state.
class CUnitBatch {
public:
    // Units that work at the same time, at most.
    static constexpr int kMostAtOnce = 16;

    // job(unit) for every unit from 0 to count - 1 on threads of the pool,
    // at most threads at once (1: one after the other, in order). When no
    // thread can be had the jobs run on the calling thread. A stop request
    // (ProgramStop.h) seen while jobs still run sets cancelOnStop, when
    // given: the cancel flag of the units' connects or loads, which then end
    // at once.
    static void Run(CWorkerPool& pool, int count, int threads, const std::function<void(int unit)>& job,
                    std::atomic<bool>* cancelOnStop = nullptr);
};
