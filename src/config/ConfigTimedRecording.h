#pragma once

#include "config/ConfigBase.h"
#include "site/records/TimedRecordingData.h"

#include <array>
#include <vector>

class CMainFrame;
class CTumbixListCtrl;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTimeEdit;

// The "Timed Recording" page (template 146): per unit a list of weekly
// records of a day, a start and an end time and four camera flags, edited
// in fields on the page. The editor does not place it and its save sends
// nothing.
class CConfigTimedRecording : public CConfigBase {
    Q_OBJECT
public:
    explicit CConfigTimedRecording(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;

    // The copy of the unit's records, null outside the site.
    const CTimedRecordingData* Copy(int unit) const;
    int SelectedRow() const { return m_row; }
    bool NewRecordMode() const { return m_newMode; }

    QComboBox* UnitCombo() const { return m_unit; }
    CTumbixListCtrl* List() const { return m_list; }
    QComboBox* DayCombo() const { return m_day; }
    QTimeEdit* StartEdit() const { return m_start; }
    QTimeEdit* EndEdit() const { return m_end; }
    QCheckBox* CameraBox(int camera) const { return m_cameras[static_cast<size_t>(camera)]; }
    QPushButton* NewRecordButton() const { return m_newRecord; }
    QPushButton* SaveRecordButton() const { return m_saveRecord; }
    QPushButton* DeleteRecordButton() const { return m_deleteRecord; }
    QPushButton* WholeDayButton() const { return m_wholeDay; }
    QPushButton* DeleteAllButton() const { return m_deleteAll; }

private:
    CTimedRecordingData* Current();
    void OnSelChangeUnit();
    void ShowRecords();
    // Puts the fields' record into the unit's copy in place of the record
    // shown; follow is the row to keep track of.
    void CommitEdit(int& follow);
    void OnClickList(int row);
    void OnEdited();
    void OnNewRecord();
    void OnDeleteRecord();
    void OnDeleteAll();
    void On24HourRecording();
    void ClearFields();
    void ShowTime(QTimeEdit* edit, const QTime* time);
    void UpdateControls();

    std::vector<CTimedRecordingData> m_copies;
    int m_current = -1;
    int m_row = -1;
    bool m_editPending = false;
    bool m_newMode = false;
    int m_chosenDay = -1;
    QComboBox* m_unit;
    CTumbixListCtrl* m_list;
    QComboBox* m_day;
    QTimeEdit* m_start;
    QTimeEdit* m_end;
    std::array<QCheckBox*, 4> m_cameras{};
    QPushButton* m_newRecord;
    QPushButton* m_saveRecord;
    QPushButton* m_deleteRecord;
    QPushButton* m_wholeDay;
    QPushButton* m_deleteAll;
    std::vector<QWidget*> m_fields; // with their labels
};
