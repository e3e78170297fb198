/*
 * Declares a page whose handlers change m_state and whose ShowRecords redraws the list from it.
 * The accessors hand out the page's own controls, which Qt deletes together with the page.
 */
#pragma once

#include "config/AlarmPageState.h"
#include "config/ConfigBase.h"

class CMainFrame;
class CTumbixListCtrl;
class QComboBox;
class QPushButton;

// The "Alarm Recording" page (template 184): per unit the alarm-recording
// records, edited in CEditAlarmRecord and kept in an SAlarmPage. Save sends
// every unit its records again.
class CConfigAlarmRecording : public CConfigBase {
    Q_OBJECT
public:
    explicit CConfigAlarmRecording(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    // Returns false without a site model or when the send fails, and clears the modified flag only
    // on success.
    bool SaveData() override;

    const SAlarmPage& State() const { return m_state; }

    QComboBox* UnitCombo() const { return m_unit; }
    CTumbixListCtrl* List() const { return m_list; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* DeleteAllButton() const { return m_deleteAll; }

private:
    void LayOut();
    void Connect();
    void OnSelChangeUnit();
    void UpdateControls();
    void ShowRecords();
    void OnNew();
    void OnEdit();
    void OnDelete();
    void OnDeleteAll();
    void OnPopupMenuItem(int command);

    // Holds the selected unit and row beside the records; the row is -1 when none is selected.
    SAlarmPage m_state;
    QComboBox* m_unit;
    CTumbixListCtrl* m_list;
    QPushButton* m_new;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QPushButton* m_deleteAll;
    // Menu ids set in OnInitialUpdate, 0 until then.
    struct SOptions {
        int add = 0, edit = 0, remove = 0, removeAll = 0;
    } m_options;
};
