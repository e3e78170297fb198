#pragma once

#include "controls/InPlaceCell.h"

#include <QLineEdit>

// The text editor over one cell of a list. It starts with the cell's text
// selected, grows with the text up to the list's right edge, and ends the
// edit when it loses the focus (Escape cancels it, Return keeps it).
class CInPlaceEdit : public QLineEdit, public CInPlaceCell {
    Q_OBJECT
public:
    CInPlaceEdit(CTumbixListCtrl* list, int item, int column, const QString& initial);

    const QString& InitialText() const { return m_strInitial; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Grow();

    QString m_strInitial;
};
