#pragma once

#include <QTimeEdit>

// A time field that takes a whole time typed in one go, as a masked edit
// does: each digit overwrites the one at the cursor and the cursor moves on
// over the separators, so "10:00:00" (or "100000") typed from the start
// gives 10:00:00 whatever the field held. The first digit of a section
// clears the section's other digit, so that "23" may follow "08"; one that
// cannot lead its section ("9" of the hours), or a separator right after
// it ("1:"), makes it the section's only digit: 09, 01. A digit that would
// make no time within the field's range is refused. A field showing its
// special text for "no time" is typed over the same way. Return with the
// time taken changes nothing and goes on to the window.
class CTimeEdit : public QTimeEdit {
    Q_OBJECT
public:
    explicit CTimeEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The text shown is the field's time: nothing typed waits to be taken.
    bool Settled() const;
    bool Overwrite(QChar digit);
    void SkipToNextSection();
    // Shows text as the field's time when it is one within range.
    bool Take(const QString& text);

    int m_leadingDigit = -1; // where the section's first digit was just typed
};
