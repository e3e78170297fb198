#pragma once

#include "controls/InPlaceCell.h"

#include <QComboBox>
#include <QStringList>

// The drop-down list over one cell of a list; the chosen string becomes the
// cell's text when the list loses the focus (Escape cancels).
class CInPlaceList : public QComboBox, public CInPlaceCell {
    Q_OBJECT
public:
    CInPlaceList(CTumbixListCtrl* list, int item, int column, const QStringList& strings, int initialSelection,
                 bool sorted);

    void hidePopup() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QStringList m_lstItems;
    int m_nInitialSel;
};
