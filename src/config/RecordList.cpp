/*
 * Sets up and fills the report lists that show records as rows of text. SetUpRecordList creates
 * the columns and attaches an event filter that recomputes their widths on each resize, while
 * ShowRecordRows replaces the whole content and restores the selection.
 */
#include "config/RecordList.h"

#include "controls/TumbixListCtrl.h"

#include <QEvent>
#include <QHeaderView>

namespace {

// Gives the columns their share of the list's width whenever it changes.
class CColumnWidths : public QObject {
public:
    CColumnWidths(CTumbixListCtrl* list, std::vector<unsigned> widths)
        : QObject(list)
        , m_list(list)
        , m_widths(std::move(widths))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_list && event->type() == QEvent::Resize && m_list->width() > 0) {
            const int total = m_list->width() - 1;
            // Each share is rounded down and made one pixel smaller: a list 401 wide has a total
            // of 400, so a 25 percent column gets 99. The 64-bit product cannot overflow before
            // the division.
            for (size_t i = 0; i < m_widths.size() && static_cast<int>(i) < m_list->GetColumnCount(); ++i)
                m_list->header()->resizeSection(static_cast<int>(i),
                                                static_cast<int>(int64_t(m_widths[i]) * total / 100) - 1);
        }
        return false;
    }

private:
    CTumbixListCtrl* m_list;
    std::vector<unsigned> m_widths;
};

} // namespace

void SetUpRecordList(CTumbixListCtrl* list, const QStringList& titles, const std::vector<unsigned>& widths)
{
    list->SetColumns(titles, widths);
    // The list is the filter's parent and deletes it, so no pointer is kept here.
    new CColumnWidths(list, widths);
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
    list->SetMarkedItem(selected);
    if (selected >= 0)
        list->SetItemSelected(selected, true);
    list->viewport()->update();
}

QString YesNo(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}
