#pragma once

#include "controls/CheckList.h"

#include <QAbstractScrollArea>

// The inner window of a check list: paints the rows, scrolls and takes the
// clicks. Row k of the visible area starts 5 pixels below k row heights.
class CCheckControl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CCheckControl(CCheckList* list);

    static unsigned SelChangeMessage() { return RegisterWindowMessage("CheckControlSelChange"); }
    static constexpr int kTopMargin = 5;

    int Selected() const { return m_selected; }
    // Selects the flat index (-1 none); the old row is deselected.
    void Select(int index);
    // Deletion or a refill changed the items: the selection follows its item.
    void ItemsChanged();
    int TopIndex() const;
    int VisibleRows() const;
    // Where row k of the visible area starts.
    int RowTop(int k) const { return k * m_list->RowHeight() + kTopMargin; }
    // The item's check box area at visible row k.
    QRect BoxRect(const CCheckList::SCheckItem& item, int k) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void AdjustScrollBars();
    void DrawRow(QPainter& painter, const CCheckList::SCheckItem& item, int k) const;
    void UpdateIndex(int index);
    static void SetState(CCheckList::SCheckItem& item, int state);

    CCheckList* m_list;
    int m_selected = -1;
};
