#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QDialogButtonBox;

// The log-on dialog: a user name and a password. In first-user mode (no user
// list yet) it asks for the name and password of the first user, with the
// password typed twice; OK stays disabled until the name is usable and both
// passwords agree.
class CPassword : public QDialog {
    Q_OBJECT
public:
    explicit CPassword(QWidget* parent = nullptr, bool firstUser = false);

    QString UserName() const;
    QString PasswordText() const;

    QLineEdit* UserNameEdit() const { return m_userName; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* ConfirmEdit() const { return m_confirm; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

private:
    void UpdateOk();

    bool m_firstUser;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QLineEdit* m_confirm = nullptr;
    QDialogButtonBox* m_buttons;
};
