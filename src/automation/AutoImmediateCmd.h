#pragma once

#include "automation/AutoBase.h"
#include "site/automation/AutoDeviceFile.h"

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTimeEdit;

// The "Immediate Command" page (form 152): a device of the device list, a
// command and, for the forced commands, a duration of up to 59 minutes;
// Send Command writes the command as QZDIMM.CMD to the unit that drives the
// device and tells the operator whether it went. It changes no list.
class CAutoImmediateCmd : public CAutoBase {
    Q_OBJECT
public:
    explicit CAutoImmediateCmd(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool Save() override;
    void FillDevices();
    void FillCommands();
    void UpdateControls();
    void OnDeviceChange();
    void OnSendCommand();

    QComboBox* DeviceCombo() const { return m_device; }
    QComboBox* CommandCombo() const { return m_command; }
    QTimeEdit* DurationEdit() const { return m_duration; }
    QPushButton* SendButton() const { return m_send; }
    QLabel* CommandLabel() const { return m_commandLabel; }
    QLabel* DurationLabel() const { return m_durationLabel; }

private:
    QLabel* m_commandLabel;
    QLabel* m_durationLabel;
    QComboBox* m_device;
    QComboBox* m_command;
    QTimeEdit* m_duration;
    QPushButton* m_send;
    std::vector<SAutoDeviceData> m_choices; // the device of each Device entry
};
