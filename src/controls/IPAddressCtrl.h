#pragma once

#include <QFrame>

#include <array>
#include <cstdint>

class QLineEdit;

// An IPv4 address typed as four fields of 0 to 255. A full field or a typed
// "." moves on to the next one, Backspace in an empty field back to the one
// before; a value above 255 is refused with a message and the field goes
// back to what it held before the operator came to it. A field may stay
// blank, but one the operator erased is refused the same way when the focus
// leaves it (it would be taken as 0).
class CIPAddressCtrl : public QFrame {
    Q_OBJECT
public:
    explicit CIPAddressCtrl(QWidget* parent = nullptr);

    // The first field is the high byte.
    void SetAddress(uint32_t address);
    // The address, blank fields as 0; the answer is the number of fields that
    // are not blank.
    int GetAddress(uint32_t& address) const;

    QLineEdit* Field(int index) const { return m_fields[static_cast<size_t>(index)]; }

    // Refuses a field the operator erased that held a value, as the focus
    // leaving it does: for a dialog's OK, which Return presses without the
    // focus leaving the field. True when one was refused.
    bool RefuseErasedField();

signals:
    // A field's value was changed by the user.
    void FieldChanged(int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEdited(int field);
    void MoveTo(int field, bool toEnd);
    // The field back to what it held, the message, and the focus back to it.
    void Refuse(int field, const QString& message);

    std::array<QLineEdit*, 4> m_fields{};
    std::array<QString, 4> m_held; // each field's text when it took the focus or was set
};
