#pragma once

#include "config/ConfigBase.h"
#include "config/TimePageState.h"

class CMainFrame;
class CWindowTimers;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The "Time" page (template 143): the time zone of every unit, saved with
// the editor, and a chosen unit's clock beside the PC's time in the units'
// zone, both shown once a second; the two Set Time buttons set the unit's
// clock at once.
class CConfigTime : public CConfigBase {
    Q_OBJECT
public:
    static constexpr unsigned kRefreshTimer = 5;
    static constexpr unsigned kRefreshMs = 1000;

    explicit CConfigTime(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;

    // The refresh of both clocks (timer 5).
    void Refresh();
    void OnSetTimeFromPC();
    void OnSetTime();

    const STimePage& State() const { return m_state; }
    bool IsRefreshRunning() const;

    QComboBox* ZoneCombo() const { return m_zone; }
    // What the page says of its zone list; hidden when all is well.
    QLabel* ZoneNote() const { return m_zoneNote; }
    QComboBox* UnitCombo() const { return m_unit; }
    QLineEdit* UnitTimeEdit() const { return m_unitTime; }
    QLineEdit* PcTimeEdit() const { return m_pcTime; }
    QDateTimeEdit* TimeToSetEdit() const { return m_timeToSet; }
    QPushButton* SetFromPcButton() const { return m_setFromPc; }
    QPushButton* SetTimeButton() const { return m_setTime; }

    // "<short date> HH:mm:ss" in the user's locale.
    static QString FormatClock(const CDateTime& time);

private:
    void OnSelChangeUnit();
    CDateTime PcTimeInUnitZone() const;
    void SetUnitTime(const CDateTime& time);

    STimePage m_state;
    int m_currentUnit = -1;
    QComboBox* m_zone;
    QLabel* m_zoneNote;
    QComboBox* m_unit;
    QLineEdit* m_unitTime;
    QLineEdit* m_pcTime;
    QDateTimeEdit* m_timeToSet;
    QPushButton* m_setFromPc;
    QPushButton* m_setTime;
    CWindowTimers* m_timers;
};
