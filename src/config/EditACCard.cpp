/*
 * Passes a card's two texts through public strings: DoModal copies them into the fields, and OK
 * copies the fields back before closing. After Cancel the strings still hold what the caller set.
 */
#include "config/EditACCard.h"

#include "config/AccessPageState.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

CEditACCard::CEditACCard(QWidget* parent)
    : QDialog(parent)
    , m_number(new QLineEdit(this))
    , m_description(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Edit AC Card"));
    // The limits apply to setText in DoModal too, so a longer text is cut there.
    m_number->setMaxLength(kMaxCardNumber);
    m_description->setMaxLength(kMaxCardDescription);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Card Number:"), m_number);
    layout->addRow(QStringLiteral("Description:"), m_description);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_strCardNumber = m_number->text();
        m_strDescription = m_description->text();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CEditACCard::DoModal()
{
    // An empty title keeps the one set in the constructor.
    if (!m_strTitle.isEmpty())
        setWindowTitle(m_strTitle);
    m_number->setText(m_strCardNumber);
    m_description->setText(m_strDescription);
    return exec();
}
