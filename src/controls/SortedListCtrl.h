#pragma once

#include "controls/SortedHeaderCtrl.h"

#include <QColor>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

// An object a sorted list may own through a row's item data.
class CListItemObject {
public:
    virtual ~CListItemObject() = default;
};

// A report-style list (rows of cells under a header) with the list operations
// the screens use, rows drawn by the control itself while it is owner-drawn,
// optional vertical grid lines, sorting on a column click through a
// compare function of the owner, and optional ownership of objects held as
// item data. After every column click the rows' item data are renumbered to
// their row indexes.
class CSortedListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // Orders two rows by their item data (negative, zero, positive), given
    // the owner's sort value.
    using CompareFunction = std::function<int(intptr_t, intptr_t, intptr_t)>;

    CSortedListCtrl(bool attachHeader, bool deleteItemData, QWidget* parent = nullptr);
    ~CSortedListCtrl() override;

    // Columns.
    int InsertColumn(int column, const QString& title, Qt::Alignment format, int width);
    bool DeleteColumn(int column);
    int GetColumnCount() const { return columnCount(); }
    int GetColumnWidth(int column) const;
    Qt::Alignment GetColumnFormat(int column) const;

    // Rows.
    int InsertItem(int row, const QString& text);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    bool SetItemData(int row, intptr_t value);
    intptr_t GetItemData(int row) const;
    // Hands the list an object that the row's item data then points to; it is
    // deleted with its row when item-data deletion is on, else with the list.
    bool SetItemObject(int row, std::unique_ptr<CListItemObject> object);
    int GetItemCount() const { return topLevelItemCount(); }
    bool DeleteItem(int row);
    void DeleteAllItems();
    bool IsItemSelected(int row) const;
    void SetItemSelected(int row, bool selected);
    int GetFocusedItem() const;
    int GetTopIndex() const;
    int GetCountPerPage() const;
    bool EnsureVisible(int row);
    // The row's bounds (all columns) and its first cell, in viewport coordinates.
    QRect GetItemRect(int row) const;
    QRect GetLabelRect(int row) const;

    // Images before a row's first cell: the state image (numbers 1 to 15,
    // 0 for none) and, after it, the row's 16 x 16 small image.
    enum class ImageList { Small, State };
    void SetImageList(const QList<QPixmap>& images, ImageList kind);
    bool SetItemImage(int row, int image);
    bool SetItemStateImage(int row, int number);

    void SetTextColor(const QColor& colour);
    void SetTextBkColor(const QColor& colour);
    void SetBkColor(const QColor& colour);
    QColor GetTextBkColor() const { return m_crTextBack; }

    // The owner-draw-fixed style; true when it changed.
    bool SetOwnerDrawFixed(bool on);
    bool IsOwnerDrawFixed() const { return m_ownerDrawFixed; }
    void SetShowSelectionAlways(bool on);
    bool ShowsSelectionAlways() const { return m_showSelectionAlways; }

    // The check-box style: each row shows a check box before its first cell.
    void SetCheckBoxes(bool on);
    bool HasCheckBoxes() const { return m_checkBoxes; }
    bool GetCheck(int row) const;
    bool SetCheck(int row, bool checked);

    void SetCompareFunction(CompareFunction compare, intptr_t sortData);
    CSortedHeaderCtrl* SortHeader() const { return m_wndHeader; }

    bool m_bSelectToClientWidth = false;
    bool m_bGridLines = false;
    bool m_bFullRowSelect = false;

protected:
    // Geometry and state of one row as the row drawing needs them.
    struct SRowInfo {
        QRect bounds;
        QRect label;
        QRect allLabels;
        bool selected = false;
        bool focused = false;
    };
    SRowInfo RowInfo(int row, bool toClientWidth) const;
    // Draws a row while the list is owner-drawn.
    virtual void DrawItem(QPainter* painter, int row) const;
    // Draws the row's state and small images; a selected row's small image
    // is blended half with the highlight colour.
    void DrawRowImages(QPainter* painter, int row, bool selected) const;
    // Whether focus changes repaint the selected rows.
    virtual bool RepaintsSelectionOnFocus() const { return m_bFullRowSelect; }
    // Draws the vertical grid lines down to bottom; returns where the last
    // column ends, or the client's right edge when the columns reach past it.
    int DrawVerticalGridLines(QPainter& painter, int bottom) const;
    virtual void OnColumnClick(int column);

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    int m_nClientWidth = 0;
    int m_nStateImageWidth = 0;
    QColor m_crTextBack;
    QColor m_crBack;

private:
    void OnDeleteItem(intptr_t value);
    void RepaintSelection();
    void SortItems();

    CSortedHeaderCtrl* m_wndHeader;
    bool m_bAttachHeader;
    bool m_bDeleteItemData;
    CompareFunction m_pfnCompare;
    intptr_t m_lSortData = 0;
    bool m_ownerDrawFixed = false;
    bool m_showSelectionAlways = false;
    bool m_checkBoxes = false;
    std::map<intptr_t, std::unique_ptr<CListItemObject>> m_objects;
    QList<QPixmap> m_smallImages;
    QList<QPixmap> m_stateImages;
};
