#pragma once

#include <QDialog>

#include <array>
#include <memory>
#include <thread>
#include <vector>

class IFrameServices;
class CSiteListData;
class CSystemData;
class CWindowTimers;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Input/Output Status": whether each of the eight inputs and eight outputs
// of a unit's card is active, and a toggle per output. A worker polls the
// unit and sends the output changes the toggles queue; a 500 ms timer shows
// what the worker last read. Modeless: OK stops the worker and hides the
// dialog, the close box only hides it; the worker is always stopped and
// joined before the dialog goes, and stops when the site is disconnected.
class CIOStatusDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kInputs = 8;
    static constexpr int kOutputs = 8;
    static constexpr unsigned kDisplayTimer = 1;
    static constexpr unsigned kDisplayMs = 500;
    // The pause between two polls, so that the unit's command lock is free
    // for live viewing in between.
    static constexpr int kPollPauseMs = 150;

    explicit CIOStatusDialog(IFrameServices& frame, QWidget* parent = nullptr);
    ~CIOStatusDialog() override;

    void OnInitDialog();
    void OnUnitChange();
    void OnCardChange();
    void ToggleOutput(int output);
    void OnOK();
    bool IsPolling() const { return m_worker.joinable(); }

    QComboBox* UnitList() const { return m_unitList; }
    QComboBox* CardList() const { return m_cardList; }
    QLineEdit* InputField(int input) const { return m_inputFields[static_cast<size_t>(input - 1)]; }
    QLineEdit* OutputField(int output) const { return m_outputFields[static_cast<size_t>(output - 1)]; }
    QPushButton* ToggleBox(int output) const { return m_toggles[static_cast<size_t>(output - 1)]; }
    QPushButton* OkButton() const { return m_ok; }

    struct SShared;

private:
    void OnTimer(unsigned id);
    void Stop();

    CSiteListData& m_siteList;
    CSystemData* m_system;
    int m_siteIndex;
    QComboBox* m_unitList;
    QComboBox* m_cardList;
    std::array<QLineEdit*, kInputs> m_inputFields{};
    std::array<QLineEdit*, kOutputs> m_outputFields{};
    std::array<QPushButton*, kOutputs> m_toggles{};
    QPushButton* m_ok;
    CWindowTimers* m_timers;
    std::vector<int> m_unitCards; // per unit index: the card to choose
    bool m_inTimer = false;
    // What the worker and the interface thread share; the worker holds its
    // own reference, so nothing it touches belongs to the dialog.
    std::shared_ptr<SShared> m_shared;
    std::jthread m_worker;
};
