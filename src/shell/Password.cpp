/*
 * Builds the log-on dialog, with one constructor serving two modes. First-user mode adds a note, a
 * confirmation field and a reason line, and connects each field to UpdateOk, which decides whether
 * OK can be pressed. In the ordinary mode m_confirm and m_okReason stay null and OK is left
 * enabled. The dialog compares the input with no user list; it only hands out the text through
 * UserName and PasswordText.
 */
#include "shell/Password.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPassword::CPassword(QWidget* parent, bool firstUser)
    : QDialog(parent)
    , m_firstUser(firstUser)
    , m_userName(new QLineEdit(this))
    , m_password(new QLineEdit(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(firstUser ? tr("Create the first user") : tr("Password"));
    m_userName->setObjectName("userName");
    m_password->setObjectName("password");
    m_password->setEchoMode(QLineEdit::Password);

    auto* layout = new QVBoxLayout(this);
    if (firstUser) {
        auto* note = new QLabel(tr("There is no user list yet. Enter the name and password of the first user;\n"
                                   "this user gets every right and can add further users."),
                                this);
        note->setObjectName("firstUserNote");
        layout->addWidget(note);
    }
    auto* form = new QFormLayout;
    form->addRow(tr("User Name:"), m_userName);
    form->addRow(tr("Password:"), m_password);
    if (firstUser) {
        m_confirm = new QLineEdit(this);
        m_confirm->setObjectName("confirm");
        m_confirm->setEchoMode(QLineEdit::Password);
        form->addRow(tr("Confirm password:"), m_confirm);
        // Made after the buttons, it would come after them on Tab.
        setTabOrder(m_password, m_confirm);
        setTabOrder(m_confirm, m_buttons);
        connect(m_userName, &QLineEdit::textChanged, this, &CPassword::UpdateOk);
        connect(m_password, &QLineEdit::textChanged, this, &CPassword::UpdateOk);
        connect(m_confirm, &QLineEdit::textChanged, this, &CPassword::UpdateOk);
    }
    layout->addLayout(form);
    if (firstUser) {
        m_okReason = new QLabel(this);
        m_okReason->setObjectName("okReason");
        m_okReason->setWordWrap(true);
        layout->addWidget(m_okReason);
    }
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No field has been typed in yet, so in first-user mode this disables OK and asks for a name
    // from the start.
    UpdateOk();
}

QString CPassword::UserName() const
{
    return m_userName->text();
}

QString CPassword::PasswordText() const
{
    return m_password->text();
}

void CPassword::SetUserName(const QString& name)
{
    m_userName->setText(name);
    // With a name filled in, only the password is left to type; an empty name leaves the focus
    // where it was.
    if (!name.isEmpty())
        m_password->setFocus();
}

void CPassword::UpdateOk()
{
    // In the ordinary mode m_confirm and m_okReason are null, so nothing below may run.
    if (!m_firstUser)
        return;
    // The user list keeps one user per line with TABs between the fields.
    const QString name = m_userName->text();
    // Trimming serves only to turn away a name made of blanks; UserName returns the text as typed.
    const bool nameUsable =
        !name.trimmed().isEmpty() && !name.contains(u'\t') && !name.contains(u'\n') && !name.contains(u'\r');
    const bool passwordUsable = !m_password->text().contains(u'\n') && !m_password->text().contains(u'\r');
    const bool passwordsAgree = m_password->text() == m_confirm->text();
    // The first test that fails supplies the message. With the password "abc", an empty
    // confirmation asks for it to be typed again, while "abd" reports that the two differ.
    QString reason;
    if (name.trimmed().isEmpty())
        reason = tr("Enter the user's name.");
    else if (!nameUsable)
        reason = tr("A user name cannot hold a tab or a line break.");
    else if (!passwordUsable)
        reason = tr("A password cannot hold a line break.");
    else if (!passwordsAgree)
        reason = m_confirm->text().isEmpty() ? tr("Type the password again under \"Confirm password\".")
                                             : tr("The two passwords differ.");
    m_okReason->setText(reason);
    // The reason text alone decides, so the line shown and the state of OK cannot disagree.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(reason.isEmpty());
}
