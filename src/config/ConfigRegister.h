#pragma once

#include "config/ConfigBase.h"
#include "config/RegisterPageState.h"

class CMainFrame;
class CTumbixListCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SECMaskEditHex;

// The "Register" page (template 161): per unit the settings of its
// point-of-sale registers. The record fields show one register; "Save
// Record", or Yes to the question when another register or unit is chosen
// or the editor saves, stores them into the page's copy, which Save sends.
class CConfigRegister : public CConfigBase {
    Q_OBJECT
public:
    explicit CConfigRegister(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;

    const SRegisterPage& State() const { return m_state; }

    QComboBox* UnitCombo() const { return m_unit; }
    QLineEdit* MaximumEdit() const { return m_maximum; }
    CTumbixListCtrl* List() const { return m_list; }
    QLineEdit* RegisterEdit() const { return m_register; }
    QCheckBox* EnabledBox() const { return m_enabled; }
    SECMaskEditHex* NameEdit() const { return m_name; }
    QComboBox* CameraCombo() const { return m_camera; }
    QComboBox* PortCombo() const { return m_port; }
    QComboBox* SpeedCombo() const { return m_speed; }
    QComboBox* SettingCombo() const { return m_setting; }
    QComboBox* TypeCombo() const { return m_type; }
    QLineEdit* StartEdit() const { return m_start; }
    QLineEdit* EndEdit() const { return m_end; }
    QComboBox* PrestoreCombo() const { return m_prestore; }
    QComboBox* MinimumCombo() const { return m_minimum; }
    QComboBox* MaximumDurationCombo() const { return m_maximumDuration; }
    QPushButton* SaveRecordButton() const { return m_saveRecord; }

private:
    void LayOut();
    void Connect();
    void OnSelChangeUnit();
    void FillCameraCombo();
    void ShowRegisters();
    void OnItemChangedList();
    void ShowRecord();
    // Stores the fields of a changed record, asking first unless told not
    // to; false when the operator chose Cancel.
    bool StoreRecord(bool ask);
    void OnRecordFieldChanged();
    void UpdateControls();
    void SelectListRow(int row);

    SRegisterPage m_state;
    QComboBox* m_unit;
    QLineEdit* m_maximum;
    CTumbixListCtrl* m_list;
    QLineEdit* m_register;
    QCheckBox* m_enabled;
    SECMaskEditHex* m_name;
    QComboBox* m_camera;
    QComboBox* m_port;
    QComboBox* m_speed;
    QComboBox* m_setting;
    QComboBox* m_type;
    QLineEdit* m_start;
    QLineEdit* m_end;
    QComboBox* m_prestore;
    QComboBox* m_minimum;
    QComboBox* m_maximumDuration;
    QPushButton* m_saveRecord;
    QComboBox* m_outputCard;
    QComboBox* m_output;
    QComboBox* m_outputDuration;
    std::vector<QWidget*> m_recordFields; // with their labels
    QLabel* m_registerLabel = nullptr;
    int m_shownUnit = -1;
    bool m_selecting = false;
};
