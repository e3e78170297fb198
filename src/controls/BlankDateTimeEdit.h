#pragma once

#include <QDateTimeEdit>

// A date-time edit that can also hold no value: empty, it shows a "_" for
// each character of its display format, and the first step or typed key
// gives it a value again.
class CBlankDateTimeEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit CBlankDateTimeEdit(QWidget* parent = nullptr);

    void SetEmpty();
    bool IsEmpty() const { return m_empty; }
    // Gives the edit the value (kept within its range) and ends the empty state.
    void SetValue(const QDateTime& value);
    void stepBy(int steps) override;

signals:
    // The value or the empty state changed by the user.
    void ValueEdited();

protected:
    QString textFromDateTime(const QDateTime& value) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill();

    bool m_empty = false;
};
