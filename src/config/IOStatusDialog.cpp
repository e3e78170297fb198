/*
 * Shows and switches the inputs and outputs of one card, with the polling done off the interface
 * thread. The interface thread writes the chosen unit and card to SShared; the worker in Poll
 * reads them, stores the states it gets in inputs and outputs, and sends what ToggleOutput queued
 * in turnOn and turnOff. OnTimer copies the stored states to the fields. The state lock and the
 * pending lock are never held together, so they need no order. Stop ends timer and worker for
 * good: nothing sets stop back to false.
 */
#include "config/IOStatusDialog.h"

#include "config/PageControls.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "protocol/CommandProcessor.h"
#include "shell/FrameServices.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>

namespace {

// (unit, card, input or output number)
using CFlagKey = std::tuple<int, int, int>;
using CFlags = std::map<CFlagKey, bool>;

constexpr auto kLockWait = std::chrono::milliseconds(500);
constexpr auto kNoClientWait = std::chrono::milliseconds(20);

bool Flag(const CFlags& flags, int unit, int card, int n)
{
    // An unknown key reads as inactive, so a card shows Inactive until its first poll; find adds
    // no entry to the map.
    const auto found = flags.find({unit, card, n});
    return found != flags.end() && found->second;
}

} // namespace

struct CIOStatusDialog::SShared {
    const IFrameServices* frame = nullptr;
    CSystemData* system = nullptr;
    std::atomic<int> unit{-1};
    std::atomic<int> card{1};

    std::timed_mutex stateLock; // inputs and outputs
    CFlags inputs;
    CFlags outputs;
    std::timed_mutex pendingLock; // turnOn and turnOff
    CFlags turnOn;
    CFlags turnOff;

    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stop = false;

    // Waits the time unless a stop comes first; true when asked to stop.
    bool Pause(std::chrono::milliseconds time)
    {
        std::unique_lock lock(stopMutex);
        return stopSignal.wait_for(lock, time, [this] { return stop; });
    }

    // Turns lists of active numbers into one flag per number. With count 8, a list of 2 and 5 sets
    // those two to true and the other six to false. Entry 0 is passed over, as cards count from 1;
    // a card without a list keeps its old flags.
    void StoreStates(CFlags& table, int unitIndex, const CNumberTable2& lists, int count)
    {
        std::unique_lock lock(stateLock, kLockWait);
        if (!lock.owns_lock())
            return;
        for (size_t c = 1; c < lists.size(); ++c) {
            if (!lists[c])
                continue;
            for (int n = 1; n <= count; ++n) {
                bool active = false;
                for (uint32_t item : *lists[c])
                    active = active || static_cast<int>(item) == n;
                table[{unitIndex, static_cast<int>(c), n}] = active;
            }
        }
    }

    void Poll()
    {
        for (;;) {
            // Read once per pass, so that the query, the send and the clean-up use the same keys
            // even if the user changes the choice meanwhile.
            const int unitIndex = unit.load();
            const int cardNumber = card.load();
            // Once the site is disconnected its unit objects may be made anew
            // by the next connect: the worker leaves them alone.
            CCommandProcessor* client =
                system && frame->IsConnected() ? system->GetCommandProcessor(unitIndex) : nullptr;
            if (!client) {
                if (Pause(kNoClientWait))
                    return;
                continue;
            }
            CNumberTable2 lists;
            if (client->GetInputStates(lists))
                StoreStates(inputs, unitIndex, lists, kInputs);

            std::vector<uint32_t> on, off;
            {
                // Requests are copied under the lock and sent without it, so a click need not wait
                // for the unit to answer. Only those for the unit and card chosen now are taken;
                // others stay queued.
                std::unique_lock lock(pendingLock, kLockWait);
                if (lock.owns_lock())
                    for (int n = 1; n <= kOutputs; ++n) {
                        if (Flag(turnOn, unitIndex, cardNumber, n))
                            on.push_back(static_cast<uint32_t>(n));
                        if (Flag(turnOff, unitIndex, cardNumber, n))
                            off.push_back(static_cast<uint32_t>(n));
                    }
            }
            // A refused request stays queued and goes out again next time.
            if ((!on.empty() || !off.empty()) && client->SetOutputStates(cardNumber, kOutputs, on, off)) {
                std::unique_lock lock(pendingLock, kLockWait);
                if (lock.owns_lock()) {
                    // Only the numbers sent are erased, so changes queued for other outputs during
                    // the command survive.
                    for (uint32_t n : on)
                        turnOn.erase({unitIndex, cardNumber, static_cast<int>(n)});
                    for (uint32_t n : off)
                        turnOff.erase({unitIndex, cardNumber, static_cast<int>(n)});
                }
            }
            // The outputs are read after the send, so this pass can already show its effect.
            lists.clear();
            if (client->GetOutputStates(lists))
                StoreStates(outputs, unitIndex, lists, kOutputs);
            if (Pause(std::chrono::milliseconds(kPollPauseMs)))
                return;
        }
    }
};

CIOStatusDialog::CIOStatusDialog(IFrameServices& frame, QWidget* parent)
    : QDialog(parent)
    , m_siteList(frame.SiteList())
    , m_system(frame.SystemData())
    , m_siteIndex(frame.SiteList().GetCurrentSite())
    , m_unitList(new QComboBox(this))
    , m_cardList(new QComboBox(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_timers(new CWindowTimers(this, [this](unsigned id) { OnTimer(id); }))
    , m_shared(std::make_shared<SShared>())
{
    setObjectName("ioStatus");
    setWindowTitle(QStringLiteral("Input/Output Status"));
    m_shared->frame = &frame;
    m_shared->system = m_system;
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Unit:"), this), 0, 0);
    grid->addWidget(m_unitList, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Card:"), this), 0, 2);
    grid->addWidget(m_cardList, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Inputs"), this), 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Outputs"), this), 1, 2, 1, 2);
    for (int n = 1; n <= kInputs; ++n) {
        auto* field = new QLineEdit(this);
        field->setReadOnly(true);
        m_inputFields[static_cast<size_t>(n - 1)] = field;
        grid->addWidget(new QLabel(QStringLiteral("Input %1:").arg(n), this), n + 1, 0);
        grid->addWidget(field, n + 1, 1);
    }
    for (int n = 1; n <= kOutputs; ++n) {
        auto* field = new QLineEdit(this);
        field->setReadOnly(true);
        auto* toggle = new QPushButton(QStringLiteral("Toggle Output %1").arg(n), this);
        toggle->setCheckable(true);
        m_outputFields[static_cast<size_t>(n - 1)] = field;
        m_toggles[static_cast<size_t>(n - 1)] = toggle;
        grid->addWidget(new QLabel(QStringLiteral("Output %1:").arg(n), this), n + 1, 2);
        grid->addWidget(field, n + 1, 3);
        grid->addWidget(toggle, n + 1, 4);
        // The clicked signal does not come from setChecked, so the display updates in OnTimer
        // queue no change.
        connect(toggle, &QPushButton::clicked, this, [this, n] { ToggleOutput(n); });
    }
    grid->addWidget(m_ok, kInputs + 2, 4);
    // OK was made first; Tab reaches it last. Return presses OK, not the
    // first toggle.
    setTabOrder(m_toggles.back(), m_ok);
    m_ok->setDefault(true);
    connect(m_unitList, &QComboBox::activated, this, [this] { OnUnitChange(); });
    connect(m_cardList, &QComboBox::activated, this, [this] { OnCardChange(); });
    connect(m_ok, &QPushButton::clicked, this, &CIOStatusDialog::OnOK);
    // Comes last, because it starts the timer, whose handler uses the fields made above.
    OnInitDialog();
}

CIOStatusDialog::~CIOStatusDialog()
{
    Stop();
}

void CIOStatusDialog::OnInitDialog()
{
    // Card 1 is remembered for each unit at first. A negative count is raised to 0, since its cast
    // to size_t would give a huge size.
    m_unitCards.assign(static_cast<size_t>(std::max(0, m_siteList.GetUnitCount(m_siteIndex))), 1);
    FillUnitList(m_unitList, m_siteList, m_siteIndex);
    OnUnitChange();
    m_timers->SetTimer(kDisplayTimer, kDisplayMs);
    // Starts after OnUnitChange has set unit and card. The worker watches stop and not the
    // jthread's own stop token, so Stop must run before m_worker is destroyed or replaced; its
    // join would not return otherwise.
    m_worker = std::jthread([shared = m_shared] { shared->Poll(); });
}

void CIOStatusDialog::OnUnitChange()
{
    const int unit = SelectedData(m_unitList, -1);
    m_shared->unit = unit;
    if (unit < 0)
        return;
    const int cards = m_system ? m_system->GetCardCount(unit) : 0;
    FillNumbers(m_cardList, cards);
    const size_t index = static_cast<size_t>(unit);
    // Returns to the card last used on this unit: card 3 on unit 0 is chosen again after a visit
    // to unit 1.
    SelectByData(m_cardList, index < m_unitCards.size() ? m_unitCards[index] : 1, ENoMatch::ClearSelection);
    m_cardList->setEnabled(cards > 1);
    // Selecting in code does not emit activated, so the card is passed to the worker here.
    OnCardChange();
}

void CIOStatusDialog::OnCardChange()
{
    const int card = SelectedData(m_cardList, 1);
    m_shared->card = card;
    // A unit of -1 becomes a huge size_t and fails the size test.
    const size_t unit = static_cast<size_t>(m_shared->unit.load());
    if (unit < m_unitCards.size())
        m_unitCards[unit] = card;
}

// Queues the opposite of the last reported state for the worker to send. If output 3 of card 1 on
// unit 0 was active, turnOff gets the key {0, 1, 3}.
void CIOStatusDialog::ToggleOutput(int output)
{
    if (output < 1 || output > kOutputs)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int unit = m_shared->unit.load();
    const int card = m_shared->card.load();
    bool active = false;
    {
        std::unique_lock state(m_shared->stateLock, kLockWait);
        active = state.owns_lock() && Flag(m_shared->outputs, unit, card, output);
    }
    {
        std::unique_lock pending(m_shared->pendingLock, kLockWait);
        if (pending.owns_lock())
            (active ? m_shared->turnOff : m_shared->turnOn)[{unit, card, output}] = true;
    }
    // The box shows the output as the unit last reported it, not the click.
    QPushButton* toggle = ToggleBox(output);
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(active);
    QApplication::restoreOverrideCursor();
}

void CIOStatusDialog::OnTimer(unsigned id)
{
    // A nested call would lock stateLock again on the thread that holds it, which std::timed_mutex
    // does not allow.
    if (id != kDisplayTimer || m_inTimer)
        return;
    // Tested before stateLock is taken, as Stop waits for the worker, which may want that lock.
    if (!m_shared->frame->IsConnected()) {
        Stop();
        return;
    }
    std::unique_lock lock(m_shared->stateLock, kLockWait);
    if (!lock.owns_lock())
        return;
    m_inTimer = true;
    const int unit = m_shared->unit.load();
    const int card = m_shared->card.load();
    const auto show = [](QLineEdit* field, bool active) {
        const QString text = active ? QStringLiteral("Active") : QStringLiteral("Inactive");
        if (field->text() != text)
            field->setText(text);
    };
    for (int n = 1; n <= kInputs; ++n)
        show(InputField(n), Flag(m_shared->inputs, unit, card, n));
    for (int n = 1; n <= kOutputs; ++n) {
        const bool active = Flag(m_shared->outputs, unit, card, n);
        show(OutputField(n), active);
        QPushButton* toggle = ToggleBox(n);
        if (toggle->isChecked() != active) {
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(active);
        }
    }
    m_inTimer = false;
}

void CIOStatusDialog::OnOK()
{
    Stop();
    hide();
}

// May be called again: OnOK, a lost connection and the destructor all end here, and a joined
// worker is no longer joinable.
void CIOStatusDialog::Stop()
{
    m_timers->KillTimer(kDisplayTimer);
    {
        // Setting stop under the mutex keeps it from falling between the worker's test and its
        // wait, where the signal would be lost and the pause would run its full time.
        std::lock_guard lock(m_shared->stopMutex);
        m_shared->stop = true;
    }
    m_shared->stopSignal.notify_all();
    if (m_worker.joinable()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The command under way ends within its own time-out.
        m_worker.join();
        QApplication::restoreOverrideCursor();
    }
}
