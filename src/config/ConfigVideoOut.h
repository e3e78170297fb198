#pragma once

#include "config/ConfigBase.h"

#include <vector>

class CMainFrame;
class QCheckBox;
class QComboBox;
class SECMaskEditHex;

// One unit's video output as the Video Out page edits it.
struct SVideoOutUnit {
    bool cycling = false;
    int cycleTime = 0; // seconds
    int camera = 1;    // 1 to 6
};

// The "Video Out" page (template 145): per unit whether the video output
// cycles through the cameras, the cycle time, and the camera shown when it
// does not. The editor does not place it; its edits live in the page and
// its save sends nothing.
class CConfigVideoOut : public CConfigBase {
    Q_OBJECT
public:
    explicit CConfigVideoOut(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;

    const std::vector<SVideoOutUnit>& Units() const { return m_units; }

    QComboBox* UnitCombo() const { return m_unit; }
    QCheckBox* CyclingBox() const { return m_cycling; }
    SECMaskEditHex* CycleTimeEdit() const { return m_cycleTime; }
    QComboBox* CameraCombo() const { return m_camera; }

private:
    void OnSelChangeUnit();
    void UpdateControlStates();

    std::vector<SVideoOutUnit> m_units;
    int m_current = -1;
    int m_lastCamera = -1;
    QComboBox* m_unit;
    QCheckBox* m_cycling;
    SECMaskEditHex* m_cycleTime;
    QComboBox* m_camera;
};
