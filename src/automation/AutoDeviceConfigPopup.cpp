/*
 * Collects a device's values through a chain of inputs: name, port, type, address, relay. Each
 * handler copies its control into m_current; the port and type handlers also refill the choices
 * below them and call the next handler. The chain ends in UpdateControls, which works out every
 * enabled state anew. To edit a device, SetValues must be called before DoModal; it replays the
 * same chain and keeps m_initial for comparison.
 */
#include "automation/AutoDeviceConfigPopup.h"

#include "config/PageControls.h"
#include "controls/IPAddressCtrl.h"
#include "controls/MaskEdit.h"
#include "controls/SECMaskEditHex.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "site/automation/AutoDeviceFile.h"
#include "site/automation/AutoPortData.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CAutoDeviceConfigPopup::CAutoDeviceConfigPopup(const CAutoPortData* ports, QWidget* parent)
    : QDialog(parent)
    , m_ports(ports)
    , m_name(new CMaskEdit(this))
    , m_port(new QComboBox(this))
    , m_unitAddress(new CIPAddressCtrl(this))
    , m_type(new QComboBox(this))
    , m_deviceAddress(MakeNumberEdit(this, 3))
    , m_relay(new QComboBox(this))
    , m_airKey(new CMaskEdit(this))
    , m_scan(new QPushButton(QStringLiteral("Scan For ID"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Automation Device Configuration"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Device Name:"), m_name);
    form->addRow(QStringLiteral("Port Name:"), m_port);
    form->addRow(QStringLiteral("IP Address:"), m_unitAddress);
    form->addRow(QStringLiteral("Type:"), m_type);
    form->addRow(QStringLiteral("Address:"), m_deviceAddress);
    form->addRow(QStringLiteral("Relay:"), m_relay);
    form->addRow(QStringLiteral("Air Key ID:"), m_airKey);
    form->addRow(QString(), m_scan);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_name, &QLineEdit::textChanged, this, [this] { OnNameChanged(); });
    // A combo's activated signal reports only the user's choices, so code that sets an entry must
    // call the handler itself. An edit's textChanged also fires for text set by code.
    connect(m_port, &QComboBox::activated, this, [this] { OnPortChosen(); });
    connect(m_type, &QComboBox::activated, this, [this] { OnTypeChosen(); });
    connect(m_deviceAddress, &QLineEdit::textChanged, this, [this] { OnAddressChanged(); });
    connect(m_relay, &QComboBox::activated, this, [this] { OnRelayChosen(); });

    // Text changes caused by setting the masks must not count as input; the first one would use up
    // the single port offer in OnNameChanged.
    m_initialising = true;
    m_name->SetMask(QString(25, QChar(u'&')));
    m_airKey->SetMask(QString(10, QChar(u'&')));
    std::vector<std::pair<QString, int>> entries;
    SPortData port;
    // An entry's data is the port's index in the port list, not its place in the combo: if port 0
    // has another usage, entries 0 and 1 may carry 1 and 2. Without a port list the combo stays
    // empty and OK can never be enabled.
    for (int i = 0; m_ports && m_ports->GetPort(i, port); ++i)
        if (port.usage == SPortData::kUsageRolay)
            entries.emplace_back(FromCore(port.name), i);
    FillChoices(m_port, entries);
    UpdateControls();
    m_initialising = false;
}

void CAutoDeviceConfigPopup::SetValues(const SDeviceValues& values)
{
    m_initial = values;
    // m_current never receives an air key, so one kept here would make untouched values look
    // changed and enable OK.
    m_initial.airKeyId.clear();
    // Only a Rolay device has a relay to choose; the others hold none.
    if (m_initial.type != SAutoDeviceData::kTypeRolay)
        m_initial.relay = -1;
    m_editing = true;
    m_name->SetData(FromCore(values.name));
    OnNameChanged();
    SPortData port;
    // With a single port, the name handler has just selected it. That choice is dropped so that
    // address and com port decide.
    m_port->setCurrentIndex(-1);
    // Entries exist only if there is a port list, so m_ports needs no null check inside the loop.
    for (int entry = 0; entry < m_port->count(); ++entry)
        if (m_ports->GetPort(m_port->itemData(entry).toInt(), port) && port.address == values.address &&
            port.comPort == values.comPort) {
            m_port->setCurrentIndex(entry);
            break;
        }
    OnPortChosen();
    // If the device's port is not among the entries, type and relay stay empty and the user has to
    // choose them again.
    const bool portFound = m_port->currentIndex() >= 0;
    if (portFound) {
        SelectByData(m_type, values.type, ENoMatch::ClearSelection);
        OnTypeChosen();
    }
    ShowNumber(m_deviceAddress, values.deviceAddress);
    OnAddressChanged();
    // The relay comes last because OnTypeChosen refills its choices; a relay selected earlier
    // would be lost.
    if (portFound && m_type->currentIndex() >= 0) {
        SelectByData(m_relay, values.relay, ENoMatch::ClearSelection);
        OnRelayChosen();
    }
}

int CAutoDeviceConfigPopup::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAutoDeviceConfigPopup::OnNameChanged()
{
    if (m_initialising)
        return;
    // A name of blanks only becomes empty and so counts as not given.
    m_current.name = ToCore(m_name->Data().trimmed());
    // The first name change selects the port if there is just one. This happens once, so a choice
    // cleared later is not made again.
    if (!m_portOffered) {
        m_portOffered = true;
        if (m_port->currentIndex() < 0 && m_port->count() == 1) {
            m_port->setCurrentIndex(0);
            OnPortChosen();
        }
    }
    UpdateControls();
}

void CAutoDeviceConfigPopup::OnPortChosen()
{
    SPortData port;
    if (m_port->currentIndex() >= 0 && m_ports && m_ports->GetPort(m_port->currentData().toInt(), port)) {
        m_current.address = port.address;
        m_current.comPort = port.comPort;
        m_unitAddress->SetAddress(port.address);
        if (port.usage == SPortData::kUsageRolay)
            FillChoices(m_type, {{QStringLiteral("Rolay"), SAutoDeviceData::kTypeRolay},
                                 {QStringLiteral("Rollette"), SAutoDeviceData::kTypeRollette}});
        else
            m_type->clear();
    } else {
        // The same values as a fresh SDeviceValues: address 0 and com port -1 stand for no port.
        m_current.address = 0;
        m_current.comPort = -1;
        for (int field = 0; field < 4; ++field)
            m_unitAddress->Field(field)->clear();
        m_type->clear();
    }
    // Refilling the combo raises no activated signal, so the handler is called to bring type and
    // relay in m_current into line with it.
    OnTypeChosen();
}

void CAutoDeviceConfigPopup::OnTypeChosen()
{
    m_current.type = SelectedData(m_type, -1);
    // A type other than Rolay empties the relay combo, and OnRelayChosen then stores -1.
    if (m_current.type == SAutoDeviceData::kTypeRolay) {
        std::vector<std::pair<QString, int>> relays;
        for (int relay = 1; relay <= 4; ++relay)
            relays.emplace_back(QStringLiteral("Relay %1").arg(relay), relay);
        FillChoices(m_relay, relays);
    } else {
        m_relay->clear();
    }
    OnRelayChosen();
}

void CAutoDeviceConfigPopup::OnAddressChanged()
{
    if (m_initialising)
        return;
    const QString text = m_deviceAddress->Data().trimmed();
    // An empty field is -1 because 0 is an accepted address: "7" gives 7, "0" gives 0.
    m_current.deviceAddress = text.isEmpty() ? -1 : text.toInt();
    UpdateControls();
}

void CAutoDeviceConfigPopup::OnRelayChosen()
{
    m_current.relay = SelectedData(m_relay, -1);
    UpdateControls();
}

void CAutoDeviceConfigPopup::UpdateControls()
{
    // Each condition includes the one before, so clearing the name disables everything below it
    // while the values already chosen stay in m_current.
    const bool named = !m_current.name.empty();
    const bool port = named && m_port->currentIndex() >= 0;
    const bool type = port && m_type->currentIndex() >= 0;
    const bool address = type && m_current.deviceAddress >= 0;
    // A Rollette is complete with its address; a Rolay also needs a relay.
    const bool complete = address && (m_current.type == SAutoDeviceData::kTypeRollette ||
                                      (m_current.type == SAutoDeviceData::kTypeRolay && m_current.relay >= 0));
    m_port->setEnabled(named);
    m_type->setEnabled(port);
    m_deviceAddress->setEnabled(type);
    m_relay->setEnabled(address);
    m_unitAddress->setEnabled(false);
    m_airKey->setEnabled(false);
    m_scan->setEnabled(false);
    // An edited device must differ from m_initial in some field. Typing a letter and removing it
    // again disables OK once more.
    m_ok->setEnabled(complete && (!m_editing || !(m_current == m_initial)));
}
