/*
 * Asks for an address and a port and stores them only after both have passed the checks. The port
 * is kept twice: m_port is what the field starts with, while m_storedPort belongs to m_address and
 * counts only once m_hasValue is set. The first show copies the presets into the fields, and
 * accept writes the edited values back, so Cancel leaves the earlier value in place.
 */
#include "controls/GetIPAddress.h"

#include "controls/IPAddressCtrl.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <cstdio>

CGetIPAddress::CGetIPAddress(QWidget* parent)
    : QDialog(parent)
    , m_ok(new QPushButton(tr("OK"), this))
    , m_addressCtrl(new CIPAddressCtrl(this))
    , m_label(new QLabel(tr("IP Address:"), this))
    , m_portEdit(new QLineEdit(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
{
    setWindowTitle(tr("IP Address"));
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_portEdit->setObjectName("port");
    // Keeps out everything but digits, yet lets an empty field or a number out of range through,
    // which accept tests.
    m_portEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    m_ok->setDefault(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_label, 0, 0);
    layout->addWidget(m_addressCtrl, 0, 1);
    auto* portLabel = new QLabel(tr("Port:"), this);
    portLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(portLabel, 1, 0);
    layout->addWidget(m_portEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &CGetIPAddress::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CGetIPAddress::reject);
    connect(m_addressCtrl, &CIPAddressCtrl::FieldChanged, this, &CGetIPAddress::UpdateOKButton);
}

void CGetIPAddress::SetAddress(uint32_t address, uint32_t port)
{
    m_address = address;
    m_storedPort = port;
    m_hasValue = true;
}

int CGetIPAddress::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CGetIPAddress::GetAddress(uint32_t& address, uint32_t& port) const
{
    if (!m_hasValue)
        return false;
    address = m_address;
    port = m_storedPort;
    return true;
}

void CGetIPAddress::showEvent(QShowEvent* event)
{
    // Further show events can follow, as when a minimised window is restored; filling the fields
    // only once keeps what was typed.
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CGetIPAddress::OnInitDialog()
{
    char label[128];
    // The string-table text is the printf format, so it must hold no conversion but one for an
    // int. A result longer than 127 bytes is cut.
    std::snprintf(label, sizeof label, LoadString(IDS_UNIT_IP_ADDRESS).c_str(), m_unitNumber);
    m_label->setText(FromCore(label));
    if (m_hasValue) {
        m_addressCtrl->SetAddress(m_address);
        m_port = m_storedPort;
    }
    m_portEdit->setText(QString::number(m_port));
    UpdateOKButton();
}

void CGetIPAddress::UpdateOKButton()
{
    uint32_t address = 0;
    // The result is the number of filled fields: 10, 0, 0 and an empty last field count as 3 and
    // read as 10.0.0.0.
    m_ok->setEnabled(m_addressCtrl->GetAddress(address) >= 3);
}

void CGetIPAddress::accept()
{
    bool number = false;
    // The conversion itself fails for an empty text and for a number too large for 32 bits, such
    // as 99999999999.
    const uint32_t port = m_portEdit->text().toUInt(&number);
    if (!number || port < 1 || port > 65535) {
        ShowMessageBox(this, tr("Please enter an integer between 1 and 65535."), QString(), MessageButtons::Ok,
                       MessageIcon::Warning);
        m_portEdit->setFocus(Qt::OtherFocusReason);
        m_portEdit->selectAll();
        return;
    }
    uint32_t address = 0;
    // Three filled fields would pass the count even when the fourth has just been erased, so the
    // erased field is looked for first; that check shows its own message and puts the old value
    // back.
    if (m_addressCtrl->RefuseErasedField() || m_addressCtrl->GetAddress(address) < 3)
        return;
    // Reached only with both inputs accepted, so the stored pair changes as a whole or not at all.
    m_port = port;
    m_address = address;
    m_storedPort = port;
    m_hasValue = true;
    QDialog::accept();
}
