/*
 * Shows one unit's video output settings at a time and keeps those of all units in m_units, filled
 * in OnInitialUpdate. Edits stay in the controls until OnSelChangeUnit runs again: it first writes
 * them back to the unit at m_current, then loads the newly chosen one. The cycling box decides
 * whether the cycle time or the default camera can be edited.
 */
#include "config/ConfigVideoOut.h"

#include "config/PageControls.h"
#include "controls/SECMaskEditHex.h"
#include "site/model/SystemData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

CConfigVideoOut::CConfigVideoOut(CMainFrame& frame, QWidget* parent)
    : CConfigBase(145, QStringLiteral("Video Out"), frame, parent)
    , m_unit(new QComboBox(this))
    , m_cycling(new QCheckBox(QStringLiteral("Cycling Enabled"), this))
    , m_cycleTime(MakeNumberEdit(this, 2))
    , m_camera(new QComboBox(this))
{
    setObjectName("videoOut");
}

void CConfigVideoOut::OnInitialUpdate()
{
    CFilling filling(*this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Unit"), this), 0, 0);
    grid->addWidget(m_unit, 0, 1);
    grid->addWidget(m_cycling, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cycle Time (secs)"), this), 2, 0);
    grid->addWidget(m_cycleTime, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Default Camera"), this), 3, 0);
    grid->addWidget(m_camera, 3, 1);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);
    std::vector<std::pair<QString, int>> cameras;
    // Camera c sits at position c - 1, which OnSelChangeUnit relies on in both directions.
    for (int c = 1; c <= 6; ++c)
        cameras.emplace_back(QStringLiteral("Camera %1").arg(c), c);
    FillChoices(m_camera, cameras);
    if (CSystemData* system = System())
        for (int u = 0; u < system->GetUnitCount(); ++u) {
            SVideoOutUnit unit;
            system->GetVideoOutSettings(u, unit.cycling, unit.cycleTime, unit.camera);
            m_units.push_back(unit);
        }
    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    connect(m_cycling, &QCheckBox::clicked, this, [this] {
        SetModified(true);
        UpdateControlStates();
    });
    connect(m_cycleTime, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    // activated also fires when the same camera is picked again; comparing with m_lastCamera keeps
    // that from marking the page modified.
    connect(m_camera, &QComboBox::activated, this, [this] {
        if (m_camera->currentIndex() != m_lastCamera) {
            m_lastCamera = m_camera->currentIndex();
            SetModified(true);
        }
    });
    FillUnitCombo(m_unit);
    OnSelChangeUnit();
}

void CConfigVideoOut::OnSelChangeUnit()
{
    // On the first call m_current is -1, so the controls, which show no unit yet, are not written
    // over a unit's settings.
    if (m_current >= 0 && static_cast<size_t>(m_current) < m_units.size()) {
        SVideoOutUnit& shown = m_units[static_cast<size_t>(m_current)];
        shown.cycling = m_cycling->isChecked();
        shown.cycleTime = EditNumber(m_cycleTime);
        shown.camera = m_camera->currentIndex() + 1;
    }
    m_current = SelectedUnit(m_unit);
    CFilling filling(*this);
    if (m_current >= 0 && static_cast<size_t>(m_current) < m_units.size()) {
        const SVideoOutUnit& unit = m_units[static_cast<size_t>(m_current)];
        m_cycling->setChecked(unit.cycling);
        ShowNumber(m_cycleTime, unit.cycleTime);
        // A camera outside the list is moved to its nearest end: 0 selects Camera 1 and 9 selects
        // Camera 6.
        m_camera->setCurrentIndex(std::clamp(unit.camera, 1, 6) - 1);
    } else {
        // Keeps the next call from writing the cleared controls into a unit.
        m_current = -1;
        m_cycling->setChecked(false);
        m_camera->setCurrentIndex(-1);
    }
    // Follows the unit now shown; otherwise the next pick would be compared with the previous
    // unit's camera.
    m_lastCamera = m_camera->currentIndex();
    UpdateControlStates();
}

void CConfigVideoOut::UpdateControlStates()
{
    m_unit->setEnabled(m_unit->count() > 1);
    m_cycleTime->setEnabled(m_cycling->isChecked());
    m_camera->setEnabled(!m_cycling->isChecked());
}

bool CConfigVideoOut::SaveData()
{
    SetModified(false);
    return true;
}
