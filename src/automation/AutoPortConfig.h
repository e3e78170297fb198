#pragma once

#include "automation/AutoBase.h"
#include "automation/AutoTexts.h"

class CAutoPortConfigPopup;
class CTumbixListCtrl;

// The "Port Config" page (form 158): the port list in a list control whose
// popup menu adds, edits and deletes ports through the port dialog.
class CAutoPortConfig : public CAutoBase {
    Q_OBJECT
public:
    explicit CAutoPortConfig(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    // Writes the port list; false without one.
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
    CTumbixListCtrl* m_list;
    CColumnSpreader m_columns;
    int m_newOption = 0;
    int m_editOption = 0;
    int m_deleteOption = 0;
    int m_edited = -1;
};
