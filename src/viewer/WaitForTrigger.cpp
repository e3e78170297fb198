#include "viewer/WaitForTrigger.h"

#include "protocol/CommandProcessor.h"
#include "site/model/SystemData.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>

namespace {

constexpr uint32_t kWaitMs = 60000;
constexpr int kInputs = 5;

} // namespace

CWaitForTrigger::CWaitForTrigger(CSystemData* system, QWidget* parent)
    : QDialog(parent)
    , m_system(system)
{
    setWindowTitle(QStringLiteral("Wait For Trigger"));
    setObjectName(QStringLiteral("waitForTrigger"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Waiting for a trigger. Click 'Cancel' to stop waiting."), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CWaitForTrigger::~CWaitForTrigger()
{
    // DoModal joined already; a dialog destroyed without it has no worker.
    StopWorker();
}

void CWaitForTrigger::StopWorker()
{
    m_runEvent.Reset();
    // The command processor stops the unit's wait within its own bounded
    // time; the worker must be gone before the dialog can be. It only posts
    // to this thread, so the join needs no message pump.
    if (m_worker.joinable())
        m_worker.join();
}

int CWaitForTrigger::DoModal()
{
    m_triggered.clear();
    // Set before the worker starts, so that a Cancel at once is not undone.
    m_runEvent.Set();
    m_workerRunning = true;
    m_worker = std::jthread([this] { Worker(); });
    const int result = exec();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    StopWorker();
    QApplication::restoreOverrideCursor();
    return result;
}

std::vector<uint32_t> CWaitForTrigger::Triggered() const
{
    return m_triggered;
}

void CWaitForTrigger::Worker()
{
    CCommandProcessor* processor = m_system ? m_system->GetCommandProcessor(m_unitIndex) : nullptr;
    while (processor && m_runEvent.IsSet()) {
        std::vector<uint32_t> inputs = {1, 2, 3, 4, 5};
        if (processor->WaitForTrigger(kWaitMs, &m_runEvent, kInputs, inputs) && !inputs.empty()) {
            m_triggered = inputs;
            QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
            break;
        }
    }
    m_workerRunning = false;
}
