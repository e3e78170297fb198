#pragma once

#include "automation/AutoBase.h"
#include "automation/AutoTexts.h"

struct SAutoDeviceData;
class CTumbixListCtrl;

// The "Device Config" page (form 151): the devices of the device list in a
// list control whose popup menu adds, edits and deletes them through the
// device dialog. Its Save writes the whole device list, the scheduled
// commands included. A device edited or deleted while it has scheduled
// commands offers to move or delete them with it.
class CAutoDeviceConfig : public CAutoBase {
    Q_OBJECT
public:
    explicit CAutoDeviceConfig(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    // Writes the device list; true without one.
    bool Save() override;
    void FillList();
    // A popup option for the row (item) under the click.
    void OnListPopupMenuItem(int command, int item);

    CTumbixListCtrl* List() const { return m_list; }
    int NewOption() const { return m_newOption; }
    int EditOption() const { return m_editOption; }
    int DeleteOption() const { return m_deleteOption; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnEdit(int record);
    void OnDelete(int record);

    CTumbixListCtrl* m_list;
    CColumnSpreader m_columns;
    int m_newOption = 0;
    int m_editOption = 0;
    int m_deleteOption = 0;
};
