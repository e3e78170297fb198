/*
 * Shows the site's automation ports in a list and turns the New, Edit and Delete options of its
 * popup menu into changes to the port data behind Ports(). Rows are inserted in port order, so a
 * row number is also the port's index. A change goes to the port data first; then the page is
 * marked modified and the list is rebuilt from that data. The port list is written out only
 * through Save.
 */
#include "automation/AutoPortConfig.h"

#include "automation/AutoGeneralConfig.h"
#include "automation/AutoPortConfigPopup.h"
#include "automation/AutoTexts.h"
#include "controls/TumbixListCtrl.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "site/automation/AutoPortData.h"
#include "site/common/IPv4Text.h"

#include <QVBoxLayout>

CAutoPortConfig::CAutoPortConfig(CMainFrame& frame, QWidget* parent)
    : CAutoBase(158, QStringLiteral("Port Config"), frame, parent)
    , m_list(new CTumbixListCtrl(this))
    , m_columns(m_list, {20, 16, 16, 16, 16, 16})
{
    m_list->setObjectName("ports");
    m_list->setProperty("controlId", 1133);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_list);
    Messages().On(CTumbixListCtrl::PopupMenuItemMessage(), [this](WPARAM command, LPARAM record) {
        // A message that carries no record is passed on as item -1, meaning no row.
        const auto* notify = reinterpret_cast<const CTumbixListCtrl::SNotifyData*>(record);
        OnListPopupMenuItem(static_cast<int>(command), notify ? notify->item : -1);
        return 0;
    });
}

void CAutoPortConfig::OnInitialUpdate()
{
    m_list->SetColumns({QStringLiteral("Port Name"), QStringLiteral("Unit"), QStringLiteral("IP Address"),
                        QStringLiteral("Com Port"), QStringLiteral("Speed"), QStringLiteral("Usage")},
                       {20, 16, 16, 16, 16, 16});
    m_list->SetDrawOption1(true);
    m_list->SetDrawOption2(true);
    // The returned ids are kept because OnListPopupMenuItem tells the options apart by comparing
    // against them.
    m_newOption = m_list->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_editOption = m_list->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
    m_deleteOption = m_list->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    FillList();
}

bool CAutoPortConfig::Save()
{
    const bool saved = SavePortList(*this, Failures());
    SetModified(false);
    return saved;
}

void CAutoPortConfig::FillList()
{
    m_list->DeleteAllItems();
    if (!Ports())
        return;
    SPortData port;
    // The loop has no count to test: the first index that GetPort refuses ends the list.
    for (int i = 0; Ports()->GetPort(i, port); ++i) {
        const int row = m_list->InsertItem(i, FromCore(port.name));
        m_list->SetItemData(row, i);
        m_list->SetItemText(row, 1,
                            UnitOfAddress(SiteList(), SiteIndex(), port.address, false, QStringLiteral("????")));
        m_list->SetItemText(row, 2, QString::fromStdString(FormatIPv4(port.address)));
        m_list->SetItemText(row, 3, ComPortText(port.comPort));
        m_list->SetItemText(row, 4, QString::number(port.speed));
        m_list->SetItemText(row, 5, UsageText(port.usage));
    }
}

// A cancelled dialog, a refused add or edit and an unknown command all return before the page is
// marked modified.
void CAutoPortConfig::OnListPopupMenuItem(int command, int item)
{
    if (command == m_newOption) {
        m_edited = -1;
        CAutoPortConfigPopup dialog(SiteList(), SiteIndex(), this);
        if (dialog.DoModal() != IDOK || !Ports())
            return;
        if (!Ports()->AddPort(m_edited, dialog.GetValues()))
            return;
    } else if (command == m_editOption) {
        SPortData port;
        // The port is read before the dialog is built, so a row that no longer names a port opens
        // nothing.
        if (!Ports() || !Ports()->GetPort(item, port))
            return;
        m_edited = item;
        CAutoPortConfigPopup dialog(SiteList(), SiteIndex(), this);
        dialog.SetValues(port);
        if (dialog.DoModal() != IDOK || !Ports()->EditPort(m_edited, dialog.GetValues()))
            return;
    } else if (command == m_deleteOption) {
        if (!Ports())
            return;
        Ports()->RemovePort(item);
    } else {
        return;
    }
    SetModified(true);
    FillList();
}

void CAutoPortConfig::paintEvent(QPaintEvent* event)
{
    CAutoBase::paintEvent(event);
    m_columns.OnPaint(this);
}
