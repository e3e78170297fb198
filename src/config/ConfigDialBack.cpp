/*
 * Shows the dial-back settings of unit 0 in a single column of fields and tracks whether the
 * operator has changed them. OnInitialUpdate places the fields, loads them through LoadSettings
 * and only then connects the change handlers. There is no separate state record: the widgets hold
 * the values, apart from m_shownAddress, which remembers the last viewer address seen. Saving
 * clears the modified mark and passes nothing to the site model.
 */
#include "config/ConfigDialBack.h"

#include "config/PageControls.h"
#include "controls/IPAddressCtrl.h"
#include "controls/SECMaskEditHex.h"
#include "framework/TextCodec.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The mask is set at creation, so the field has it before LoadSettings calls SetData. Callers
// build it by repeating one character, fifteen for the phone and twenty for the user name and
// password.
SECMaskEditHex* MaskEdit(QWidget* parent, const QString& mask)
{
    auto* edit = new SECMaskEditHex(parent);
    edit->SetMask(mask);
    return edit;
}

} // namespace

// Customer and site are read-only, so their text comes from LoadSettings or OnResetCustomerSite
// and not from typing. The doubled ampersand in the button text makes Qt show one ampersand
// instead of marking a shortcut key.
CConfigDialBack::CConfigDialBack(CMainFrame& frame, QWidget* parent)
    : CConfigBase(149, QStringLiteral("Dial Back"), frame, parent)
    , m_customer(new QLineEdit(this))
    , m_site(new QLineEdit(this))
    , m_reset(new QPushButton(QStringLiteral("Reset Cust && Site"), this))
    , m_useModem(new QCheckBox(QStringLiteral("Use Modem"), this))
    , m_phone(MaskEdit(this, QString(15, QChar(u'P'))))
    , m_viewerAddress(new CIPAddressCtrl(this))
    , m_viewerPort(MakeNumberEdit(this, 5))
    , m_retries(MakeNumberEdit(this, 2))
    , m_userName(MaskEdit(this, QString(20, QChar(u'A'))))
    , m_password(MaskEdit(this, QString(20, QChar(u'A'))))
    , m_setUpDelay(MakeNumberEdit(this, 3))
    , m_comPort(MakeNumberEdit(this, 1))
{
    setObjectName("dialBack");
    m_customer->setReadOnly(true);
    m_site->setReadOnly(true);
    m_password->setEchoMode(QLineEdit::Password);
}

void CConfigDialBack::OnInitialUpdate()
{
    CFilling filling(*this);
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The order of this list is the order on the page. The check box has an empty label because it
    // carries its own text.
    for (auto [label, field] : std::initializer_list<std::pair<const char*, QWidget*>>{{"Customer", m_customer},
                                                                                       {"Site", m_site},
                                                                                       {"", m_useModem},
                                                                                       {"Phone", m_phone},
                                                                                       {"Viewer IP", m_viewerAddress},
                                                                                       {"Viewer Port No", m_viewerPort},
                                                                                       {"Retries", m_retries},
                                                                                       {"User Name", m_userName},
                                                                                       {"Password", m_password},
                                                                                       {"Setup Delay", m_setUpDelay},
                                                                                       {"Com Port", m_comPort}}) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(field, row++, 1);
    }
    grid->addWidget(m_reset, 0, 2, 2, 1);
    // After the eleven fields row is 11, an empty row that takes the spare height below them.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(3, 1);
    // Loading comes before the connections below, so the text it sets cannot reach the change
    // handlers.
    LoadSettings();

    connect(m_reset, &QPushButton::clicked, this, [this] { OnResetCustomerSite(); });
    // The customer field is left out: it is read-only, and OnResetCustomerSite marks the page
    // itself.
    for (QLineEdit* edit : std::initializer_list<QLineEdit*>{m_site, m_phone, m_viewerPort, m_retries, m_userName,
                                                             m_password, m_setUpDelay, m_comPort})
        connect(edit, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    connect(m_useModem, &QCheckBox::clicked, this, [this] { MarkModified(); });
    connect(m_viewerAddress, &CIPAddressCtrl::FieldChanged, this, [this] {
        uint32_t address = 0;
        m_viewerAddress->GetAddress(address);
        // A signal that leaves the address as it was does not count as an edit. The comparison is
        // with the last address seen, not the one loaded, so changing an address and then changing
        // it back marks the page both times.
        if (IsFilling() || address == m_shownAddress)
            return;
        m_shownAddress = address;
        SetModified(true);
    });
}

// If there is no system model or the settings cannot be read, the fields keep the state the
// constructor gave them.
void CConfigDialBack::LoadSettings()
{
    SDialBackSettings s;
    CSystemData* system = System();
    if (!system ||
        !system->GetDialBackSettings(0, s.customer, s.site, s.useModem, s.phone, s.viewerAddress, s.viewerPort,
                                     s.retries, s.userName, s.password, s.setUpDelay, s.comPort))
        return;
    m_customer->setText(FromCore(s.customer));
    m_site->setText(FromCore(s.site));
    m_useModem->setChecked(s.useModem);
    m_phone->SetData(FromCore(s.phone));
    // The model holds the address in a signed int. The cast keeps all 32 bits, so -1 becomes
    // 0xFFFFFFFF.
    m_shownAddress = static_cast<uint32_t>(s.viewerAddress);
    m_viewerAddress->SetAddress(m_shownAddress);
    ShowNumber(m_viewerPort, s.viewerPort);
    ShowNumber(m_retries, s.retries);
    m_userName->SetData(FromCore(s.userName));
    m_password->SetData(FromCore(s.password));
    ShowNumber(m_setUpDelay, s.setUpDelay);
    ShowNumber(m_comPort, s.comPort);
}

// Replaces the customer and site shown with the names the site list has for this site. Both names
// must be found before either field is touched, and if both already match, the page is not marked
// as modified.
void CConfigDialBack::OnResetCustomerSite()
{
    std::string customerName, siteName;
    if (!SiteList().GetCustomer(SiteIndex(), customerName) || !SiteList().GetSite(SiteIndex(), siteName))
        return;
    const QString customer = FromCore(customerName);
    const QString site = FromCore(siteName);
    if (customer == m_customer->text() && site == m_site->text())
        return;
    {
        // The site field's change handler is connected, so the guard covers both writes; the page
        // is then marked once, after the guard has ended.
        CFilling filling(*this);
        m_customer->setText(customer);
        m_site->setText(site);
    }
    SetModified(true);
}

// Has no failing path. The edited values stay in the widgets and are not written anywhere else.
bool CConfigDialBack::SaveData()
{
    SetModified(false);
    return true;
}
