#pragma once

#include "controls/TumbixListCtrl.h"

#include <QStringList>

#include <vector>

// The report lists of the recording pages.

// Columns with widths in percent of the list's width, both draw options
// on. The widths follow the list's width.
void SetUpRecordList(CTumbixListCtrl* list, const QStringList& titles, const std::vector<unsigned>& widths);
// Rewrites every row from the cell texts, and marks the selected row.
void ShowRecordRows(CTumbixListCtrl* list, const std::vector<QStringList>& rows, int selected);
// The text of a cell that tells whether a setting is on.
QString YesNo(bool on);
// Calls choose with the row of every click or right-click on a row; moving
// through the list with the keys chooses nothing.
template <typename Choose>
void OnRowClick(CTumbixListCtrl* list, QObject* owner, Choose choose);

template <typename Choose>
void OnRowClick(CTumbixListCtrl* list, QObject* owner, Choose choose)
{
    QObject::connect(list, &QTreeWidget::itemPressed, owner, [list, choose](QTreeWidgetItem* item) {
        const int row = list->indexOfTopLevelItem(item);
        if (row >= 0)
            choose(row);
    });
}
