#pragma once

#include "config/CameraPageState.h"
#include "config/ConfigBase.h"

#include <array>

class CMainFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class SECMaskEditHex;

// The "Camera" page (template 139): per unit, card and channel the number of
// cameras, up to six camera names and captions, the video mode, the field
// drops and the capture timing and rate, and per unit the capture file
// duration. The values live in an SCameraPage; the widgets show the channel
// chosen and write every change back into it.
class CConfigCamera : public CConfigBase {
    Q_OBJECT
public:
    static constexpr int kRows = 6;

    explicit CConfigCamera(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;

    const SCameraPage& State() const { return m_state; }

    QComboBox* UnitCombo() const { return m_unit; }
    QComboBox* CardCombo() const { return m_card; }
    QComboBox* ChannelCombo() const { return m_channel; }
    QComboBox* CameraCountCombo() const { return m_cameraCount; }
    QLineEdit* NameEdit(int row) const { return m_names[static_cast<size_t>(row)]; }
    QLineEdit* CaptionEdit(int row) const { return m_captions[static_cast<size_t>(row)]; }
    QLabel* NameLabel(int row) const { return m_nameLabels[static_cast<size_t>(row)]; }
    QLabel* CaptionLabel(int row) const { return m_captionLabels[static_cast<size_t>(row)]; }
    QComboBox* VideoModeCombo() const { return m_videoMode; }
    SECMaskEditHex* HardwareDropEdit() const { return m_hardwareDrop; }
    SECMaskEditHex* SoftwareDropEdit() const { return m_softwareDrop; }
    QComboBox* TimingCombo() const { return m_timing; }
    SECMaskEditHex* RateEdit() const { return m_rate; }
    QToolButton* RateUpButton() const { return m_rateUp; }
    QToolButton* RateDownButton() const { return m_rateDown; }
    SECMaskEditHex* DurationEdit() const { return m_duration; }
    QToolButton* DurationUpButton() const { return m_durationUp; }
    QToolButton* DurationDownButton() const { return m_durationDown; }

private:
    void LayOut();
    void Connect();
    void OnSelChangeUnit();
    void OnSelChangeCard();
    void OnSelChangeChannel();
    void ShowControls();
    void ShowRate();
    void ShowDuration();
    void UpdateControlStates();
    void OnNameChanged(int row, bool caption);
    void OnNumberChanged(SECMaskEditHex* edit);

    SCameraPage m_state;
    QComboBox* m_unit;
    QComboBox* m_card;
    QComboBox* m_channel;
    QComboBox* m_cameraCount;
    std::array<QLineEdit*, kRows> m_names{};
    std::array<QLineEdit*, kRows> m_captions{};
    std::array<QLabel*, kRows> m_nameLabels{};
    std::array<QLabel*, kRows> m_captionLabels{};
    QComboBox* m_videoMode;
    SECMaskEditHex* m_hardwareDrop;
    SECMaskEditHex* m_softwareDrop;
    QComboBox* m_timing;
    SECMaskEditHex* m_rate;
    QToolButton* m_rateUp;
    QToolButton* m_rateDown;
    SECMaskEditHex* m_duration;
    QToolButton* m_durationUp;
    QToolButton* m_durationDown;
};
