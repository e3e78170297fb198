#pragma once

#include <QHeaderView>

#include <set>

// The header of a sorted list: the sort column carries a small raised
// triangle, pointing up for an ascending and down for a descending sort.
class CSortedHeaderCtrl : public QHeaderView {
    Q_OBJECT
public:
    explicit CSortedHeaderCtrl(QWidget* parent = nullptr);

    // Marks the column and returns the column marked before.
    int SetSortMark(int column, bool ascending);
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortAscending() const { return m_bSortAscending; }

    // The corners of the triangle the sort column shows, light lines first,
    // for an item rectangle; o is twice the width of a blank.
    struct STriangle {
        QPoint light[3];
        int lightCount = 0;
        QPoint dark[3];
        int darkCount = 0;
    };
    static STriangle SortTriangle(const QRect& item, int o, bool ascending);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
    std::set<int> m_ownerDrawn; // items drawn here rather than by the style
    int m_pressed = -1;
};
