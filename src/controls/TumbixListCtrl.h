#pragma once

#include "controls/SortedListCtrl.h"
#include "framework/WindowMessage.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class CInPlaceEdit;
class CInPlaceList;
class QFontMetrics;

// The report-style list of the screens: rows in alternating colours, a marked
// row, check-box cells, texts shortened with "...", grid lines, a popup menu
// whose options the owner adds, and cells edited in place with a text editor
// or a drop-down list. What happens is told to the parent window through
// registered messages (posted unless stated otherwise); most carry the
// address of the one notification record, which a later event overwrites.
class CTumbixListCtrl : public CSortedListCtrl {
    Q_OBJECT
public:
    struct SPopupMenuOption {
        QString text;
        int commandId = 0;
        bool onCell = false;  // shown when the click is on a cell
        bool offCell = false; // shown when the click is off a cell
    };

    struct SNotifyData {
        CTumbixListCtrl* control = nullptr;
        int item = 0;
        int subitem = 0;
    };

    // Commands of the popup menu; the added options follow from 20006.
    enum Command : int {
        ID_EDIT_CELL = 20000,
        ID_WHATS_THIS = 20001,
        ID_DELETE_CELL = 20002,
        ID_CLEAR_CELL = 20003,
        ID_NO_ACTION = 20004,
        ID_SELECT_FROM_LIST = 20005,
        ID_FIRST_OPTION = 20006,
        ID_LAST_OPTION = 20056,
    };
    static constexpr int kEditorId = 101;

    explicit CTumbixListCtrl(QWidget* parent = nullptr);
    ~CTumbixListCtrl() override;

    // Replaces all columns; a column without a width gets 20 percent. A
    // column too narrow for its title is widened at the widest one's cost.
    void SetColumns(const QStringList& titles, const std::vector<unsigned>& widthPercents);
    // The option's command id, 0 when it could not be added.
    int AddPopupMenuOption(const QString& text, bool onCell, bool offCell);
    bool SetCheckColumn(int column);
    // True when the owner-draw style changed.
    bool SetOwnerDraw(bool on);
    bool SetDrawOption1(bool on);
    bool SetDrawOption2(bool on);

    // The row under a point in the control's coordinates (-2 the header, -1
    // nothing) and the column under it; -1 with column 0 when no column is.
    int HitTestCell(const QPoint& point, int& column) const;
    CInPlaceEdit* EditCell(int row, int column);
    CInPlaceList* ShowCellList(int row, int column, const QStringList& strings, int firstSelection, bool sorted);
    bool SelectFromList(int row, int column);

    // Runs a command of the popup menu for the last click.
    void OnCommand(int id);
    // An in-place editor ended: with its text, or without one when cancelled.
    void OnEndLabelEdit(int item, int subitem, const std::optional<QString>& text);

    // The text cut from the end and "..." appended when it is wider than the
    // width less the margin; at least one character remains.
    static QString ShortenText(const QFontMetrics& metrics, const QString& text, int width, int margin);

    static unsigned ItemChangedMessage() { return RegisterWindowMessage("TumbixListCtrlItemChanged"); }
    static unsigned ItemDeletedMessage() { return RegisterWindowMessage("TumbixListCtrlItemDeleted"); }
    static unsigned PopupMenuItemMessage() { return RegisterWindowMessage("TumbixListCtrlPopupMenuItem"); }
    static unsigned DoubleClickMessage() { return RegisterWindowMessage("TumbixListCtrlDoubleClick"); }
    static unsigned SelChangedMessage() { return RegisterWindowMessage("TumbixListCtrlSelChanged"); }

    const SNotifyData& Notify() const { return m_Notify; }
    int HitItem() const { return m_nHitItem; }
    int HitColumn() const { return m_nHitColumn; }
    QWidget* Editor() const { return m_editor; }

    // Cells are edited in place (double click, the popup menu's Edit).
    void SetEditable(bool editable) { m_bEditable = editable; }
    // A double click or Return on a list that is not editable is told to
    // the parent (DoubleClickMessage).
    void SetPostDoubleClick(bool post) { m_bPostDoubleClick = post; }
    // The row drawn as selected besides the selection (-1: none); set
    // without a repaint.
    int MarkedItem() const { return m_nMarkedItem; }
    void SetMarkedItem(int row) { m_nMarkedItem = row; }
    // The column's cells are chosen from a drop-down list of the choices,
    // sorted or in the order given.
    void AddChoiceColumn(unsigned column, const QStringList& choices, bool sorted);
    // The help topic of each column's "What's This?", by column.
    void SetHelpIds(std::vector<uint32_t> ids) { m_arrHelpIds = std::move(ids); }

protected:
    void DrawItem(QPainter* painter, int row) const override;
    bool RepaintsSelectionOnFocus() const override { return m_bOwnerDraw; }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnContextMenu(const QPoint& globalPoint);
    void PostNotify(unsigned message, int item, int subitem, WPARAM wParam = 0);
    int ChoiceIndex(int column) const;
    bool IsCheckColumn(int column) const;
    bool IsEditColumn(int column) const;
    // The row made visible and the cell's left edge brought into view; the
    // row's bounds in viewport coordinates, none when there is no such cell
    // or it is narrower than minWidth.
    std::optional<QRect> PrepareCell(int row, int column, int minWidth);
    void AdoptEditor(QWidget* editor);

    bool m_bOwnerDraw = false;
    bool m_bEditable = false;
    bool m_bPostDoubleClick = false;
    bool m_bFillToClientWidth = true;
    int m_nMarkedItem = -1;
    std::vector<unsigned> m_arrEditColumns; // empty: every column
    std::vector<unsigned> m_arrCheckColumns;
    std::vector<unsigned> m_arrChoiceColumns;
    std::vector<QStringList> m_arrChoiceLists; // by choice column index
    std::vector<bool> m_arrChoiceSorted;       // by choice column index
    std::vector<uint32_t> m_arrHelpIds;        // by column
    SNotifyData m_Notify;
    int m_nHitItem = -1;
    int m_nHitColumn = -1;
    std::vector<std::unique_ptr<SPopupMenuOption>> m_arrPopupOptions;
    QPointer<QWidget> m_editor;
};
