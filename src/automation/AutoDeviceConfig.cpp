/*
 * Shows the device records of the shared list as rows and turns the popup menu's commands into
 * changes to that list. A row carries its record index as item data, so a command goes from the
 * clicked row to the index and from there to the record. A change that succeeds marks the page
 * modified and refills the rows, which also renews their indices. Scheduled commands live in the
 * same list as the devices, so edit and delete count them before they touch the record.
 */
#include "automation/AutoDeviceConfig.h"

#include "automation/AutoDeviceConfigPopup.h"
#include "automation/AutoTexts.h"
#include "controls/TumbixListCtrl.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "site/automation/AutoDeviceData.h"
#include "site/automation/AutoPortData.h"
#include "site/common/IPv4Text.h"

#include <QVBoxLayout>

namespace {

// Compares the four fields that tell one device from another. Name and type are left out, so a
// renamed device still has the same key; OnEdit checks the type separately.
bool SameKey(const SAutoDeviceData& a, const SAutoDeviceData& b)
{
    return a.address == b.address && a.comPort == b.comPort && a.deviceAddress == b.deviceAddress &&
           a.relayMask == b.relayMask;
}

// True only for Yes; any other result counts as no.
bool Ask(QWidget* owner, const QString& text, const char* caption)
{
    return ShowMessageBox(owner, text, QString::fromLatin1(caption), MessageButtons::YesNo, MessageIcon::Question) ==
           IDYES;
}

} // namespace

CAutoDeviceConfig::CAutoDeviceConfig(CMainFrame& frame, QWidget* parent)
    : CAutoBase(151, QStringLiteral("Device Config"), frame, parent)
    , m_list(new CTumbixListCtrl(this))
    , m_columns(m_list, {16, 12, 12, 12, 12, 12, 12, 12})
{
    m_list->setObjectName("devices");
    m_list->setProperty("controlId", 1136);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_list);
    // The message carries the option's id and a pointer to the notify record. A null record gives
    // item -1, meaning no row, with which New still works.
    Messages().On(CTumbixListCtrl::PopupMenuItemMessage(), [this](WPARAM command, LPARAM record) {
        const auto* notify = reinterpret_cast<const CTumbixListCtrl::SNotifyData*>(record);
        OnListPopupMenuItem(static_cast<int>(command), notify ? notify->item : -1);
        return 0;
    });
}

void CAutoDeviceConfig::OnInitialUpdate()
{
    // These widths repeat the ones given to m_columns in the constructor (16 + 7 * 12 = 100); keep
    // the two sets in step.
    m_list->SetColumns({QStringLiteral("Device Name"), QStringLiteral("Port"), QStringLiteral("Unit"),
                        QStringLiteral("IP Address"), QStringLiteral("Com Port"), QStringLiteral("Type"),
                        QStringLiteral("Address"), QStringLiteral("Relay/Group")},
                       {16, 12, 12, 12, 12, 12, 12, 12});
    m_list->SetDrawOption1(true);
    m_list->SetDrawOption2(true);
    // The returned ids are what OnListPopupMenuItem compares a command with, so they have to be
    // stored before the menu can be used.
    m_newOption = m_list->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_editOption = m_list->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
    m_deleteOption = m_list->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    FillList();
}

bool CAutoDeviceConfig::Save()
{
    Failures().clear();
    // Without a device list WriteFile is not called and the failures stay empty. After a failed
    // write they stay filled for SaveFailures(), although the modified flag is cleared.
    const bool saved = !Devices() || Devices()->WriteFile(Failures());
    SetModified(false);
    return saved;
}

void CAutoDeviceConfig::FillList()
{
    m_list->DeleteAllItems();
    if (!Devices())
        return;
    SAutoDeviceData device;
    int row = 0;
    // i counts all records while row counts only devices. With a command at 0 and devices at 1 and
    // 2, rows 0 and 1 get item data 1 and 2.
    for (int i = 0; Devices()->GetRecord(i, device); ++i) {
        if (!device.IsDevice())
            continue;
        // Three question marks mean there is no port list; five mean the list has no port with the
        // device's address and com port. The first matching port gives the name.
        QString port = QStringLiteral("???");
        if (Ports()) {
            port = QStringLiteral("?????");
            SPortData candidate;
            for (int p = 0; Ports()->GetPort(p, candidate); ++p)
                if (candidate.address == device.address && candidate.comPort == device.comPort) {
                    port = FromCore(candidate.name);
                    break;
                }
        }
        m_list->InsertItem(row, FromCore(device.name));
        m_list->SetItemData(row, i);
        m_list->SetItemText(row, 1, port);
        m_list->SetItemText(row, 2,
                            UnitOfAddress(SiteList(), SiteIndex(), device.address, true, QStringLiteral("?????")));
        m_list->SetItemText(row, 3, QString::fromStdString(FormatIPv4(device.address)));
        m_list->SetItemText(row, 4, ComPortText(device.comPort));
        m_list->SetItemText(row, 5, DeviceTypeText(device.type));
        m_list->SetItemText(row, 6, QString::number(device.deviceAddress));
        m_list->SetItemText(row, 7, QString::number(RelayOfMask(device.relayMask)));
        ++row;
    }
}

void CAutoDeviceConfig::OnListPopupMenuItem(int command, int item)
{
    // A row outside the list becomes record -1, which OnEdit and OnDelete pass to GetRecord and
    // count on being refused.
    const int record = item >= 0 && item < m_list->GetItemCount() ? static_cast<int>(m_list->GetItemData(item)) : -1;
    if (command == m_newOption) {
        CAutoDeviceConfigPopup dialog(Ports(), this);
        if (dialog.DoModal() != IDOK || !Devices())
            return;
        const SDeviceValues& values = dialog.GetValues();
        int position = -1;
        // A refused device leaves the list as it was, so the modified flag and the rows are left
        // alone too.
        if (!Devices()->AddDevice(position, values.name, values.address, values.type, values.comPort,
                                  values.deviceAddress, MakeRelayMask(values.type, values.relay)))
            return;
    } else if (command == m_editOption) {
        OnEdit(record);
        return;
    } else if (command == m_deleteOption) {
        OnDelete(record);
        return;
    } else {
        return;
    }
    // Only a completed New gets here. Edit and delete may end early, so they set the flag and
    // refill the rows themselves.
    SetModified(true);
    FillList();
}

void CAutoDeviceConfig::OnEdit(int record)
{
    SAutoDeviceData device;
    if (!Devices() || !Devices()->GetRecord(record, device) || !device.IsDevice())
        return;
    // The dialog works with a relay number, the record with a mask. Types other than Rolay pass 0,
    // which SetValues turns into "no relay".
    SDeviceValues values{device.name,
                         device.address,
                         device.comPort,
                         device.type,
                         device.deviceAddress,
                         device.type == SAutoDeviceData::kTypeRolay ? RelayOfMask(device.relayMask) : 0,
                         {}};
    CAutoDeviceConfigPopup dialog(Ports(), this);
    dialog.SetValues(values);
    if (dialog.DoModal() != IDOK)
        return;
    const SDeviceValues& edited = dialog.GetValues();
    // Starting from a copy keeps the fields the dialog does not offer.
    SAutoDeviceData changed = device;
    changed.name = edited.name;
    changed.address = edited.address;
    changed.comPort = edited.comPort;
    changed.type = edited.type;
    changed.deviceAddress = edited.deviceAddress;
    changed.relayMask = MakeRelayMask(edited.type, edited.relay);
    // The question comes up only when there are commands and the key or the type changed. Renaming
    // a device with three commands asks nothing; changing its relay from 1 to 2 does.
    const size_t commands = Devices()->CommandsFor(device).size();
    const bool move =
        commands > 0 && (!SameKey(device, changed) || device.type != changed.type) &&
        Ask(this,
            QStringLiteral("The device has %1 scheduled command(s).\r\nMove them to the changed device?").arg(commands),
            "Scheduled Commands");
    // The old record goes before the new one is added, so AddDevice works on a list without it.
    // From here on the copy in device is the only source for putting it back.
    Devices()->RemoveRecord(record);
    int position = -1;
    if (!Devices()->AddDevice(position, changed.name, changed.address, changed.type, changed.comPort,
                              changed.deviceAddress, changed.relayMask)) {
        // Put the device back as it was rather than lose it.
        Devices()->AddDevice(position, device.name, device.address, device.type, device.comPort, device.deviceAddress,
                             device.relayMask);
        return;
    }
    // The commands move only once the changed device is in the list; a refused one leaves them
    // with the old key.
    if (move)
        Devices()->MoveCommands(device, changed);
    SetModified(true);
    FillList();
}

void CAutoDeviceConfig::OnDelete(int record)
{
    SAutoDeviceData device;
    if (!Devices() || !Devices()->GetRecord(record, device) || !device.IsDevice())
        return;
    const size_t commands = Devices()->CommandsFor(device).size();
    // No keeps the commands but does not stop the delete; the device is removed either way.
    const bool removeCommands =
        commands > 0 &&
        Ask(this, QStringLiteral("The device has %1 scheduled command(s).\r\nDelete them too?").arg(commands),
            "Scheduled Commands");
    Devices()->RemoveRecord(record);
    // The copy still holds the key by which the commands are found, though its record is gone.
    if (removeCommands)
        Devices()->RemoveCommandsFor(device);
    SetModified(true);
    FillList();
}

void CAutoDeviceConfig::paintEvent(QPaintEvent* event)
{
    CAutoBase::paintEvent(event);
    m_columns.OnPaint(this);
}
