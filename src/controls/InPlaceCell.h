#pragma once

#include <QPointer>
#include <QString>

class CTumbixListCtrl;
class QEvent;
class QFocusEvent;
class QKeyEvent;
class QWidget;

// What the two in-place editors share: the cell they edit, whether the edit
// was cancelled, and ending the edit exactly once when the editor loses the
// focus, after which the editor deletes itself.
class CInPlaceCell {
public:
    CInPlaceCell(CTumbixListCtrl* list, int item, int column);

    int Item() const { return m_nItem; }
    int Column() const { return m_nColumn; }
    bool Cancelled() const { return m_bCancel; }
    // The list is going away: the edit ends without a report.
    void Abandon() { m_ended = true; }

protected:
    // Takes the keys the editor handles itself before a shortcut or the
    // dialog sees them: Return, Escape and, for a text editor, Delete and
    // every key with Ctrl. True when the event was one of them.
    static bool ClaimEditorKey(QEvent* event, bool textEditor);
    // Escape cancels and Return accepts; either hands the focus back to the
    // list. False for other keys.
    bool HandleEndKey(QKeyEvent* event);
    // The end of the edit once the focus has left for good (not to a popup);
    // text is the editor's text, dropped when cancelled.
    void EndOnFocusOut(QWidget* editor, QFocusEvent* event, const QString& text, bool hasText = true);
    CTumbixListCtrl* List() const { return m_list; }

    QPointer<CTumbixListCtrl> m_list;
    int m_nItem;
    int m_nColumn;
    bool m_bCancel = false;

private:
    bool m_ended = false;
};
