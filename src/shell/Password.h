#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QDialogButtonBox;

// The log-on dialog: a user name and a password. In first-user mode (no user
// list yet) it asks for the name and password of the first user, with the
// password typed twice; OK stays disabled until the name is usable and both
// passwords agree, and a line under the fields says which of the two is
// still missing.
class CPassword : public QDialog {
    Q_OBJECT
public:
    explicit CPassword(QWidget* parent = nullptr, bool firstUser = false);

    QString UserName() const;
    QString PasswordText() const;
    // The name of an earlier attempt: kept, and the password to type next.
    void SetUserName(const QString& name);

    QLineEdit* UserNameEdit() const { return m_userName; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    QDialogButtonBox* Buttons() const { return m_buttons; }
    // Why OK is disabled; empty while it is enabled (first-user mode only).
    QLabel* OkReason() const { return m_okReason; }

private:
    void UpdateOk();

    bool m_firstUser;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QLineEdit* m_confirm = nullptr;
    QLabel* m_okReason = nullptr;
    QDialogButtonBox* m_buttons;
};
