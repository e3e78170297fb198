#pragma once

#include "config/ConfigBase.h"
#include "site/records/TriggerData.h"

#include <QStringList>

#include <array>
#include <vector>

class CMainFrame;
class CTumbixListCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class SECMaskEditHex;

// What the record fields of the Triggers page hold; a list position is -1
// without a choice.
struct STriggerFields {
    int input = -1;       // position: input - 1
    int enabled = -1;     // "No", "Yes"
    int videoOut = -1;    // "None", then "Camera 1" to "Camera 6"
    int dialBack = -1;    // "No", "Yes"
    int indexOnly = -1;   // "No", "Yes"
    int storageType = -1; // 1 maximum time, 2 fixed time, 3 pre/post storage
    int preDuration = 0;
    int duration = 0;
    std::array<bool, 4> cameras{};
};

// 1 maximum time, 2 fixed time, 3 pre/post storage.
int StorageType(const CTriggerData::STriggerRecord& record);
const char* DurationLabel(int storageType);
// The fourteen cells of a trigger row.
QStringList TriggerRowTexts(const CTriggerData::STriggerRecord& record);
CTriggerData::STriggerRecord TriggerRecord(const STriggerFields& fields);

// The "Triggers" page (template 147): per unit the trigger records of its
// inputs, edited in fields on the page and stored by "Save Record" into the
// page's copy. The editor does not place it and its save sends nothing.
class CConfigTriggers : public CConfigBase {
    Q_OBJECT
public:
    explicit CConfigTriggers(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;

    const CTriggerData* Copy(int unit) const;

    QComboBox* UnitCombo() const { return m_unit; }
    CTumbixListCtrl* List() const { return m_list; }
    QComboBox* StorageTypeCombo() const { return m_storageType; }
    SECMaskEditHex* PreDurationEdit() const { return m_preDuration; }
    SECMaskEditHex* DurationEdit() const { return m_duration; }
    QLabel* DurationLabelText() const { return m_durationLabel; }
    QPushButton* SaveRecordButton() const { return m_saveRecord; }

private:
    CTriggerData* Current();
    void OnSelChangeUnit();
    void ShowRecords();
    void StoreRecord();
    void OnClickList(int row);
    void ShowFields(const CTriggerData::STriggerRecord* record);
    void OnChanged();
    void UpdateControls();

    std::vector<CTriggerData> m_copies;
    int m_current = -1;
    int m_row = -1;
    bool m_recordChanged = false;
    QComboBox* m_unit;
    CTumbixListCtrl* m_list;
    QComboBox* m_input;
    QComboBox* m_enabled;
    QComboBox* m_videoOut;
    QComboBox* m_dialBack;
    QComboBox* m_storageType;
    SECMaskEditHex* m_preDuration;
    SECMaskEditHex* m_duration;
    QComboBox* m_indexOnly;
    std::array<QCheckBox*, 4> m_cameras{};
    QPushButton* m_newRecord;
    QPushButton* m_deleteRecord;
    QPushButton* m_deleteAll;
    QPushButton* m_saveRecord;
    QLabel* m_preLabel = nullptr;
    QLabel* m_durationLabel = nullptr;
    std::vector<QWidget*> m_fields; // enabled with a record
};
