#pragma once

#include "platform/ManualResetEvent.h"

#include <QDialog>

#include <atomic>
#include <thread>
#include <vector>

class CSystemData;

// The modal dialog "Wait For Trigger": while it is up a worker asks the
// site's first unit, a minute at a time, to wait for one of its alarm
// inputs 1 to 5; a trigger closes the dialog as Cancel would. The worker is
// stopped and waited for before the dialog returns, so it never outlives
// the dialog.
class CWaitForTrigger : public QDialog {
    Q_OBJECT
public:
    CWaitForTrigger(CSystemData* system, QWidget* parent = nullptr);
    ~CWaitForTrigger() override;

    // Runs the dialog with its worker; the dialog's result (Cancel in both
    // endings).
    int DoModal();

    // The inputs of the trigger that ended the wait; empty after Cancel.
    std::vector<uint32_t> Triggered() const;
    bool WorkerRunning() const { return m_workerRunning.load(); }

private:
    void Worker();
    void StopWorker();

    CSystemData* m_system;
    CManualResetEvent m_runEvent{true};
    std::atomic<bool> m_workerRunning{false};
    int m_unitIndex = 0;
    std::vector<uint32_t> m_triggered; // written by the worker before it closes the dialog
    std::jthread m_worker;             // last: joined before the members it uses go
};
