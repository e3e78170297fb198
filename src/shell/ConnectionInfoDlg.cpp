/*
 * Builds a read-only form about the current site and fills it afresh each time it is run modally.
 * The constructor lays out the fields and fixes which site is shown; DoModal then has OnInitDialog
 * copy the texts from the frame's site list and main view before the event loop starts. Nothing is
 * written back, so OK and Cancel differ only in the value returned.
 */
#include "shell/ConnectionInfoDlg.h"

#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "shell/FrameServices.h"
#include "site/sitelist/SiteListData.h"
#include "shell/MainViewInterface.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The site index is read once, here, so a later change of the current site does not alter which
// entry this dialog shows. A null frame gives -1, which OnInitDialog takes as no site.
CConnectionInfoDlg::CConnectionInfoDlg(IFrameServices* frame, QWidget* parent)
    : QDialog(parent)
    , m_frame(frame)
    , m_siteIndex(frame ? frame->SiteList().GetCurrentSite() : -1)
    , m_customer(new QLineEdit(this))
    , m_site(new QLineEdit(this))
    , m_address(new QPlainTextEdit(this))
    , m_phone(new QLineEdit(this))
    , m_fax(new QLineEdit(this))
    , m_contact(new QLineEdit(this))
    , m_triggerLabel(new QLabel(QStringLiteral("Trigger:"), this))
    , m_trigger(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Connection Information"));
    for (QLineEdit* field : {m_customer, m_site, m_phone, m_fax, m_contact, m_trigger})
        field->setReadOnly(true);
    m_address->setReadOnly(true);
    m_address->setFixedHeight(48);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(LoadQString(IDS_LABEL_CUSTOMER), m_customer);
    form->addRow(LoadQString(IDS_LABEL_SITE), m_site);
    form->addRow(LoadQString(IDS_LABEL_ADDRESS), m_address);
    form->addRow(LoadQString(IDS_LABEL_CONTACT_PHONE), m_phone);
    form->addRow(LoadQString(IDS_LABEL_CONTACT_FAX), m_fax);
    form->addRow(LoadQString(IDS_LABEL_CONTACT_NAME), m_contact);
    form->addRow(m_triggerLabel, m_trigger);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

int CConnectionInfoDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CConnectionInfoDlg::OnInitDialog()
{
    if (m_frame && m_siteIndex != -1) {
        const CSiteListData& sites = m_frame->SiteList();
        // A getter that fails leaves its field empty.
        const auto text = [](bool found, const std::string& value) { return found ? FromCore(value) : QString(); };
        std::string value;
        // The lambda takes value by reference, so it reads the buffer only after the getter has
        // run, whichever argument is evaluated first. Taken by value, it could copy the text left
        // by the previous field.
        m_customer->setText(text(sites.GetCustomer(m_siteIndex, value), value));
        m_site->setText(text(sites.GetSite(m_siteIndex, value), value));
        m_address->setPlainText(text(sites.GetAddress(m_siteIndex, value), value));
        m_contact->setText(text(sites.GetContactName(m_siteIndex, value), value));
        m_phone->setText(text(sites.GetContactPhone(m_siteIndex, value), value));
        m_fax->setText(text(sites.GetContactFax(m_siteIndex, value), value));
    }
    std::string trigger;
    IMainView* main = m_frame ? m_frame->MainView() : nullptr;
    const bool alarm = main && main->GetIncomingAlarmTrigger(trigger);
    // The label is a widget of its own, so both halves of the row are shown or hidden together.
    m_triggerLabel->setVisible(alarm);
    m_trigger->setVisible(alarm);
    m_trigger->setText(alarm ? FromCore(trigger) : QString());
    m_customer->setFocus();
}
