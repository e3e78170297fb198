#include "config/RecordList.h"

#include "controls/TumbixListCtrl.h"

void SetUpRecordList(CTumbixListCtrl* list, const QStringList& titles, const std::vector<unsigned>& widths)
{
    list->SetColumns(titles, widths);
    list->SetDrawOption1(true);
    list->SetDrawOption2(true);
}

void ShowRecordRows(CTumbixListCtrl* list, const std::vector<QStringList>& rows, int selected)
{
    list->DeleteAllItems();
    for (size_t r = 0; r < rows.size(); ++r) {
        const int row = list->InsertItem(static_cast<int>(r), rows[r].value(0));
        for (int c = 1; c < rows[r].size(); ++c)
            list->SetItemText(row, c, rows[r][c]);
    }
    list->m_nMarkedItem = selected;
    if (selected >= 0)
        list->SetItemSelected(selected, true);
    list->viewport()->update();
}

