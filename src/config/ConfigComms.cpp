/*
 * Lets an operator view and edit the Ethernet and modem settings of a site's units.
 * OnInitialUpdate builds the layout, fills the choice lists, loads m_state from the site model and
 * shows the unit selected. After that a selection moves an index in m_state and the Fill and Show
 * methods copy the record into the widgets, while edits go back into the record, mostly through
 * ChangeInterface and ChangeModem. CFilling marks the stretches where the code itself writes to
 * widgets, so the handlers can tell that from operator input. SaveData hands m_state to
 * SaveCommsPage, with ConfirmAddressChange as the question to the operator.
 */
#include "config/ConfigComms.h"

#include "config/PageControls.h"
#include "controls/IPAddressCtrl.h"
#include "controls/SECMaskEditHex.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "site/model/SystemData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Each speed serves as both item text and item data, so 9600 shows as "9600" and is stored as
// 9600. The record holds the speed itself, not a list position, so entries can be added without
// changing what stored values mean.
constexpr int kPortSpeeds[] = {110, 300, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The item data is the number kept in the record's commsPorts: COM ports use their own number and
// USB ports are offset by 100. COM3 gives 3 and USB3 gives 103, so the two ranges, 1 to 6 and 101
// to 110, do not meet.
std::vector<std::pair<QString, int>> CommsPorts()
{
    std::vector<std::pair<QString, int>> ports;
    for (int i = 1; i <= 6; ++i)
        ports.emplace_back(QStringLiteral("COM%1").arg(i), i);
    for (int i = 1; i <= 10; ++i)
        ports.emplace_back(QStringLiteral("USB%1").arg(i), 100 + i);
    return ports;
}

// Ascending, every entry a time of its own; 25 seconds stands in its place.
std::vector<std::pair<QString, int>> RingbackTimes()
{
    // The item data is the time in seconds and goes into ringbackTimes unchanged, so "2 Mins" is
    // stored as 120.
    return {{QStringLiteral("10 Secs"), 10}, {QStringLiteral("15 Secs"), 15},
            {QStringLiteral("20 Secs"), 20}, {LoadQString(IDS_RINGBACK_25_SECONDS), 25},
            {QStringLiteral("30 Secs"), 30}, {QStringLiteral("45 Secs"), 45},
            {QStringLiteral("60 Secs"), 60}, {QStringLiteral("90 Secs"), 90},
            {QStringLiteral("2 Mins"), 120}, {QStringLiteral("3 Mins"), 180}};
}

uint32_t Address(const CIPAddressCtrl* control)
{
    // Set to 0 first, so the result is defined even if GetAddress writes nothing.
    uint32_t address = 0;
    control->GetAddress(address);
    return address;
}

// Writes to the control only when its address differs, so recomputing a derived address that has
// not changed leaves the control untouched.
void ShowAddress(CIPAddressCtrl* control, uint32_t address)
{
    if (Address(control) != address)
        control->SetAddress(address);
}

} // namespace

// Creates the input widgets but neither places nor connects them. The up and down buttons do not
// exist yet: their pointers stay null until LayOut makes them.
CConfigComms::CConfigComms(CMainFrame& frame, QWidget* parent)
    : CConfigBase(144, QStringLiteral("Comms"), frame, parent)
    , m_unit(new QComboBox(this))
    , m_interfaceCount(MakeNumberEdit(this, 2))
    , m_interface(new QComboBox(this))
    , m_interfaceEnabled(new QCheckBox(QStringLiteral("Enabled"), this))
    , m_address(new CIPAddressCtrl(this))
    , m_netmask(new CIPAddressCtrl(this))
    , m_broadcast(new CIPAddressCtrl(this))
    , m_network(new CIPAddressCtrl(this))
    , m_gateway(new CIPAddressCtrl(this))
    , m_modemCount(MakeNumberEdit(this, 2))
    , m_modem(new QComboBox(this))
    , m_modemEnabled(new QCheckBox(QStringLiteral("Enabled"), this))
    , m_commsPort(new QComboBox(this))
    , m_portSpeed(new QComboBox(this))
    , m_initString(new QLineEdit(this))
    , m_answerRings(MakeNumberEdit(this, 2))
    , m_localAddress(new CIPAddressCtrl(this))
    , m_remoteAddress(new CIPAddressCtrl(this))
    , m_ringbackEnabled(new QComboBox(this))
    , m_ringbackTime(new QComboBox(this))
{
    setObjectName("configComms");
}

// The order matters. LayOut creates the up and down buttons that Connect needs, the choice lists
// must be filled before a stored value can be selected in them, and m_state must be loaded before
// the unit is shown.
void CConfigComms::OnInitialUpdate()
{
    // Held for the whole method, so the values put into the widgets here are not taken for edits,
    // even once Connect has run. The methods called below open guards of their own inside this
    // one, so the guards have to nest.
    CFilling filling(*this);
    LayOut();
    FillChoices(m_commsPort, CommsPorts());
    std::vector<std::pair<QString, int>> speeds;
    for (int speed : kPortSpeeds)
        speeds.emplace_back(QString::number(speed), speed);
    FillChoices(m_portSpeed, speeds);
    FillChoices(m_ringbackEnabled, {{LoadQString(IDS_YES), 1}, {LoadQString(IDS_NO), 0}}, true);
    FillChoices(m_ringbackTime, RingbackTimes());
    // With no system model m_state keeps its initial contents and the page is still built.
    if (CSystemData* system = System())
        LoadCommsPage(*system, m_state);
    Connect();
    FillUnitCombo(m_unit);
    // Called directly because QComboBox emits activated only for a choice made by the user, not
    // when the list is filled by code.
    OnSelChangeUnit();
}

void CConfigComms::LayOut()
{
    // MakeUpDown supplies a box to place in the grid and the two buttons. The buttons are kept in
    // members because Connect hooks them up and UpdateControlStates enables them.
    const SUpDown interfaces = MakeUpDown(this, m_interfaceCount);
    const SUpDown modems = MakeUpDown(this, m_modemCount);
    const SUpDown rings = MakeUpDown(this, m_answerRings);
    m_interfaceUp = interfaces.up;
    m_interfaceDown = interfaces.down;
    m_modemUp = modems.up;
    m_modemDown = modems.down;
    m_ringsUp = rings.up;
    m_ringsDown = rings.down;

    // Puts a label in the given column and its field in the next one. With column 2 the label
    // stands in 2 and the field in 3, which gives two label and field pairs on a line. Adding to
    // the grid also moves each widget under the group box that owns the grid.
    const auto row = [](QGridLayout* grid, int line, const char* label, QWidget* field, int column = 0) {
        grid->addWidget(new QLabel(QString::fromLatin1(label)), line, column);
        grid->addWidget(field, line, column + 1);
    };
    auto* ethernet = new QGroupBox(QStringLiteral("Ethernet"), this);
    auto* ethernetGrid = new QGridLayout(ethernet);
    row(ethernetGrid, 0, "Number", interfaces.box);
    row(ethernetGrid, 0, "Connection", m_interface, 2);
    ethernetGrid->addWidget(m_interfaceEnabled, 1, 1);
    row(ethernetGrid, 2, "IP Address", m_address);
    row(ethernetGrid, 2, "Netmask", m_netmask, 2);
    row(ethernetGrid, 3, "Broadcast Address", m_broadcast);
    row(ethernetGrid, 3, "Network Address", m_network, 2);
    row(ethernetGrid, 4, "Gateway Address", m_gateway);

    auto* modem = new QGroupBox(QStringLiteral("Modem"), this);
    auto* modemGrid = new QGridLayout(modem);
    row(modemGrid, 0, "Number", modems.box);
    row(modemGrid, 0, "Connection", m_modem, 2);
    modemGrid->addWidget(m_modemEnabled, 1, 1);
    row(modemGrid, 2, "Comms Port", m_commsPort);
    row(modemGrid, 2, "Port Speed", m_portSpeed, 2);
    row(modemGrid, 3, "Initialisation String", m_initString);
    row(modemGrid, 3, "Answer Rings", rings.box, 2);
    row(modemGrid, 4, "Local IP Address", m_localAddress);
    row(modemGrid, 4, "Remote IP Address", m_remoteAddress, 2);
    row(modemGrid, 5, "Ringback Enabled", m_ringbackEnabled);
    row(modemGrid, 5, "Ringback Time", m_ringbackTime, 2);

    auto* grid = new QGridLayout(this);
    row(grid, 0, "Unit", m_unit);
    grid->addWidget(ethernet, 1, 0, 1, 3);
    grid->addWidget(modem, 2, 0, 1, 3);
    // Row 3 is empty and takes the spare height, so the groups stay together at the top. Column 2
    // takes the spare width, which keeps the unit list narrow while the groups span all three
    // columns.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(2, 1);

    // The up and down buttons are left out of this list; the other input fields follow their
    // reading order on the page.
    SetTabOrder({m_unit,        m_interfaceCount, m_interface,     m_interfaceEnabled, m_address,
                 m_netmask,     m_broadcast,      m_network,       m_gateway,          m_modemCount,
                 m_modem,       m_modemEnabled,   m_commsPort,     m_portSpeed,        m_initString,
                 m_answerRings, m_localAddress,   m_remoteAddress, m_ringbackEnabled,  m_ringbackTime});
}

// The common path for an edit of the interface shown. The index is checked before the cast, since
// -1 turned into size_t would become a huge array index. Controls are not refreshed here, so a
// caller whose edit affects which are enabled must do that itself.
template <typename Store>
void CConfigComms::ChangeInterface(Store store)
{
    SCommsUnit* unit = m_state.Unit();
    if (IsFilling() || !unit || m_state.interface < 0)
        return;
    store(unit->ethernet, static_cast<size_t>(m_state.interface));
    MarkModified();
}

// Works like ChangeInterface, but also refreshes the control states, because the enabled and
// ringback flags stored through here decide which modem fields can be used.
template <typename Store>
void CConfigComms::ChangeModem(Store store)
{
    SCommsUnit* unit = m_state.Unit();
    if (IsFilling() || !unit || m_state.modem < 0)
        return;
    store(unit->modems, static_cast<size_t>(m_state.modem));
    MarkModified();
    UpdateControlStates();
}

// Must run once, after LayOut. Combos use activated and check boxes use clicked, signals that Qt
// emits for user action and not for setChecked or a selection made by code. Text fields use
// textChanged, which setText does emit, so their handlers depend on the filling check.
void CConfigComms::Connect()
{
    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    connect(m_interface, &QComboBox::activated, this, [this] {
        // The fallback of -1 means no interface in m_state, and the Show and Change methods test
        // for a negative index.
        SelectInterface(m_state, SelectedData(m_interface, -1));
        ShowInterface();
    });
    connect(m_modem, &QComboBox::activated, this, [this] {
        SelectModem(m_state, SelectedData(m_modem, -1));
        ShowModem();
    });
    const auto stepInterfaces = [this](int step) {
        if (!m_state.Unit())
            return;
        // The count is changed in m_state first. The list is then rebuilt from it, which also
        // updates the Number field and shows whichever interface m_state now has current.
        StepInterfaceCount(m_state, step);
        FillInterfaceCombo();
        MarkModified();
    };
    // Each slot holds its own copy of stepInterfaces. The lambda is local to Connect and gone by
    // the time a button is clicked, so capturing it by reference would leave the slot with a
    // dangling reference.
    connect(m_interfaceUp, &QToolButton::clicked, this, [stepInterfaces] { stepInterfaces(1); });
    connect(m_interfaceDown, &QToolButton::clicked, this, [stepInterfaces] { stepInterfaces(-1); });
    const auto stepModems = [this](int step) {
        if (!m_state.Unit())
            return;
        StepModemCount(m_state, step);
        FillModemCombo();
        MarkModified();
    };
    connect(m_modemUp, &QToolButton::clicked, this, [stepModems] { stepModems(1); });
    connect(m_modemDown, &QToolButton::clicked, this, [stepModems] { stepModems(-1); });

    connect(m_interfaceEnabled, &QCheckBox::clicked, this, [this](bool on) {
        ChangeInterface([on](SEthernetInfo& ethernet, size_t i) { ethernet.enabled[i] = on; });
        // Needed because ChangeInterface does not refresh the controls, and the address and
        // netmask fields follow this flag.
        UpdateControlStates();
    });
    // One handler serves both fields. The control is captured by value, and comparing it with
    // m_address picks the array to write, addresses or netMasks.
    for (CIPAddressCtrl* control : {m_address, m_netmask})
        connect(control, &CIPAddressCtrl::FieldChanged, this, [this, control] {
            const uint32_t value = Address(control);
            ChangeInterface([this, control, value](SEthernetInfo& ethernet, size_t i) {
                (control == m_address ? ethernet.addresses : ethernet.netMasks)[i] = value;
            });
            // Either field affects both derived addresses, so they are recomputed after a change
            // to one of them.
            UpdateDerivedAddresses();
        });
    // The gateway belongs to the unit and not to an interface, so it needs no index and does not
    // go through ChangeInterface. The checks for a unit and for filling are repeated here instead.
    connect(m_gateway, &CIPAddressCtrl::FieldChanged, this, [this] {
        if (SCommsUnit* unit = m_state.Unit(); unit && !IsFilling()) {
            unit->gateway = Address(m_gateway);
            MarkModified();
        }
    });

    connect(m_modemEnabled, &QCheckBox::clicked, this,
            [this](bool on) { ChangeModem([on](SModemInfo& modems, size_t i) { modems.enabled[i] = on; }); });
    connect(m_commsPort, &QComboBox::activated, this, [this] {
        const int port = SelectedData(m_commsPort, 0);
        ChangeModem([port](SModemInfo& modems, size_t i) { modems.commsPorts[i] = static_cast<uint32_t>(port); });
    });
    connect(m_portSpeed, &QComboBox::activated, this, [this] {
        const int speed = SelectedData(m_portSpeed, 0);
        ChangeModem([speed](SModemInfo& modems, size_t i) { modems.portSpeeds[i] = static_cast<uint32_t>(speed); });
    });
    connect(m_initString, &QLineEdit::textChanged, this, [this](const QString& text) {
        // ChangeModem calls the lambda before it returns, so the reference to text is still valid
        // when it is used.
        ChangeModem([&text](SModemInfo& modems, size_t i) { modems.initStrings[i] = ToCore(text); });
    });
    // The rings are kept within 0 to 15 as they are typed; leaving the field
    // shows what was kept.
    connect(m_answerRings, &QLineEdit::textChanged, this, [this] {
        // ShowNumber changes the text of this field too, and without this check showing a modem
        // would count as typing.
        if (IsFilling())
            return;
        // Only the record is updated here. Rewriting the field at this point would disturb a
        // number the operator is still typing.
        LeaveAnswerRings(m_state, EditNumber(m_answerRings));
        MarkModified();
    });
    connect(m_answerRings, &QLineEdit::editingFinished, this, [this] { ShowModem(); });
    const auto stepRings = [this](int step) {
        if (m_state.modem < 0)
            return;
        // The step works on the record and not on the text, so ShowModem must follow to bring the
        // new value into the field.
        StepAnswerRings(m_state, step);
        ShowModem();
        MarkModified();
    };
    connect(m_ringsUp, &QToolButton::clicked, this, [stepRings] { stepRings(1); });
    connect(m_ringsDown, &QToolButton::clicked, this, [stepRings] { stepRings(-1); });
    for (CIPAddressCtrl* control : {m_localAddress, m_remoteAddress})
        connect(control, &CIPAddressCtrl::FieldChanged, this, [this, control] {
            const uint32_t value = Address(control);
            ChangeModem([this, control, value](SModemInfo& modems, size_t i) {
                (control == m_localAddress ? modems.localAddresses : modems.remoteAddresses)[i] = value;
            });
        });
    connect(m_ringbackEnabled, &QComboBox::activated, this, [this] {
        const bool on = SelectedData(m_ringbackEnabled, 0) != 0;
        ChangeModem([on](SModemInfo& modems, size_t i) { modems.ringbackEnabled[i] = on; });
    });
    // The fallback is kDefaultRingbackSeconds rather than 0, so a missing selection still stores a
    // usable time.
    connect(m_ringbackTime, &QComboBox::activated, this, [this] {
        const int seconds = SelectedData(m_ringbackTime, kDefaultRingbackSeconds);
        ChangeModem(
            [seconds](SModemInfo& modems, size_t i) { modems.ringbackTimes[i] = static_cast<uint32_t>(seconds); });
    });
}

// Switches m_state to the unit chosen and refreshes the whole page from it. With no unit the
// counts are blanked and the gateway is set to 0. The two Fill calls then show the interface and
// the modem that m_state holds as current.
void CConfigComms::OnSelChangeUnit()
{
    SelectCommsUnit(m_state, SelectedUnit(m_unit));
    const SCommsUnit* unit = m_state.Unit();
    {
        CFilling filling(*this);
        if (unit) {
            ShowNumber(m_interfaceCount, unit->ethernet.count);
            ShowNumber(m_modemCount, unit->modems.count);
            m_gateway->SetAddress(unit->gateway);
        } else {
            ClearNumber(m_interfaceCount);
            ClearNumber(m_modemCount);
            m_gateway->SetAddress(0);
        }
    }
    FillInterfaceCombo();
    FillModemCombo();
}

// The Connection list of interfaces or modems: "<prefix><number>" for each
// entry, numbered from first, item data the entry's index; and the Number
// field.
void CConfigComms::FillEntries(QComboBox* combo, SECMaskEditHex* countEdit, const char* prefix, int first, int count,
                               int current)
{
    CFilling filling(*this);
    std::vector<std::pair<QString, int>> entries;
    for (int i = 0; i < count; ++i)
        entries.emplace_back(QString::fromLatin1(prefix) + QString::number(i + first), i);
    FillChoices(combo, entries);
    // A current of -1 matches no entry, so the list is left without a selection.
    SelectByData(combo, current, ENoMatch::ClearSelection);
    // Without a unit the Number field stays blank, as OnSelChangeUnit left it, instead of showing
    // 0.
    if (m_state.Unit())
        ShowNumber(countEdit, count);
}

void CConfigComms::FillInterfaceCombo()
{
    const SCommsUnit* unit = m_state.Unit();
    FillEntries(m_interface, m_interfaceCount, "eth", 0, unit ? unit->ethernet.count : 0, m_state.interface);
    ShowInterface();
}

// Copies the current interface from the record into the widgets. The inner block ends the filling
// before the control states are worked out.
void CConfigComms::ShowInterface()
{
    {
        CFilling filling(*this);
        const SCommsUnit* unit = m_state.Unit();
        const int i = m_state.interface;
        if (unit && i >= 0) {
            m_interfaceEnabled->setChecked(unit->ethernet.enabled[static_cast<size_t>(i)]);
            m_address->SetAddress(unit->ethernet.addresses[static_cast<size_t>(i)]);
            m_netmask->SetAddress(unit->ethernet.netMasks[static_cast<size_t>(i)]);
        } else {
            m_interfaceEnabled->setChecked(false);
        }
        // The network and broadcast addresses are not read from the record. They are computed from
        // the two fields just set, so this has to come after them.
        UpdateDerivedAddresses();
    }
    UpdateControlStates();
}

void CConfigComms::FillModemCombo()
{
    const SCommsUnit* unit = m_state.Unit();
    FillEntries(m_modem, m_modemCount, "modem", 1, unit ? unit->modems.count : 0, m_state.modem);
    ShowModem();
}

// Copies the current modem from the record into the widgets. It also runs when the rings field is
// left or stepped, to replace what was typed with the value kept.
void CConfigComms::ShowModem()
{
    {
        CFilling filling(*this);
        const SCommsUnit* unit = m_state.Unit();
        const int m = m_state.modem;
        if (unit && m >= 0) {
            const SModemInfo& modems = unit->modems;
            const size_t i = static_cast<size_t>(m);
            m_modemEnabled->setChecked(modems.enabled[i]);
            // A stored value missing from a list clears the selection instead of picking another
            // entry. A port speed of 14400, for example, shows as blank, and the record keeps it
            // until the operator chooses a speed.
            SelectByData(m_commsPort, static_cast<int>(modems.commsPorts[i]), ENoMatch::ClearSelection);
            SelectByData(m_portSpeed, static_cast<int>(modems.portSpeeds[i]), ENoMatch::ClearSelection);
            m_initString->setText(FromCore(modems.initStrings[i]));
            ShowNumber(m_answerRings, static_cast<int>(modems.answerRings[i]));
            m_localAddress->SetAddress(modems.localAddresses[i]);
            m_remoteAddress->SetAddress(modems.remoteAddresses[i]);
            SelectByData(m_ringbackEnabled, modems.ringbackEnabled[i] ? 1 : 0, ENoMatch::ClearSelection);
            SelectByData(m_ringbackTime, static_cast<int>(modems.ringbackTimes[i]), ENoMatch::ClearSelection, true);
        } else {
            m_modemEnabled->setChecked(false);
            m_initString->clear();
            ClearNumber(m_answerRings);
        }
    }
    UpdateControlStates();
}

// Works from the address and netmask on screen, not from the record. The results go into the
// controls alone and are not written to m_state.
void CConfigComms::UpdateDerivedAddresses()
{
    const uint32_t address = Address(m_address);
    const uint32_t netmask = Address(m_netmask);
    CFilling filling(*this);
    ShowAddress(m_network, NetworkAddress(address, netmask));
    ShowAddress(m_broadcast, BroadcastAddress(address, netmask));
}

// Works out from m_state which controls can be used. It has to run after a change of unit,
// interface, modem or one of the enabled flags, as nothing else on the page sets these states.
void CConfigComms::UpdateControlStates()
{
    const SCommsUnit* unit = m_state.Unit();
    // The tests run from left to right, so the arrays are not read without a unit or with a
    // negative index.
    const bool interfaceOn =
        unit && m_state.interface >= 0 && unit->ethernet.enabled[static_cast<size_t>(m_state.interface)];
    const bool modemShown = unit && m_state.modem >= 0;
    const bool modemOn = modemShown && unit->modems.enabled[static_cast<size_t>(m_state.modem)];
    const bool ringbackOn = modemShown && unit->modems.ringbackEnabled[static_cast<size_t>(m_state.modem)];

    m_unit->setEnabled(m_unit->count() > 1);
    // A list with a single entry already selected offers no choice and is disabled. With two
    // entries, or with nothing selected, it stays enabled.
    m_interface->setEnabled(m_interface->count() > 1 || m_interface->currentIndex() < 0);
    m_modem->setEnabled(m_modem->count() > 1 || m_modem->currentIndex() < 0);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_interfaceUp), static_cast<QWidget*>(m_interfaceDown),
          static_cast<QWidget*>(m_modemUp), static_cast<QWidget*>(m_modemDown), static_cast<QWidget*>(m_gateway)})
        widget->setEnabled(unit != nullptr);
    m_interfaceEnabled->setEnabled(unit && m_state.interface >= 0);
    m_address->setEnabled(interfaceOn);
    m_netmask->setEnabled(interfaceOn);
    m_modemEnabled->setEnabled(modemShown);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_commsPort), static_cast<QWidget*>(m_portSpeed), static_cast<QWidget*>(m_initString),
          static_cast<QWidget*>(m_answerRings), static_cast<QWidget*>(m_ringsUp), static_cast<QWidget*>(m_ringsDown),
          static_cast<QWidget*>(m_localAddress), static_cast<QWidget*>(m_remoteAddress),
          static_cast<QWidget*>(m_ringbackEnabled)})
        widget->setEnabled(modemOn);
    m_ringbackTime->setEnabled(ringbackOn);
    // These fields are display only. The counts change through the up and down buttons and the two
    // addresses are derived, which is why Connect has no edit handlers for them.
    for (QWidget* widget : {static_cast<QWidget*>(m_interfaceCount), static_cast<QWidget*>(m_modemCount),
                            static_cast<QWidget*>(m_broadcast), static_cast<QWidget*>(m_network)})
        widget->setEnabled(false);
}

// Asks whether the new addresses of one unit should be sent, listing each change on its own line.
// The unit number indexes m_state.units directly and must be within it. Any answer but Yes returns
// false.
bool CConfigComms::ConfirmAddressChange(int unit)
{
    QString text = QStringLiteral("The network addresses of %1 change:").arg(FromCore(UnitName(unit)));
    for (const std::string& change : AddressChanges(m_state.units[static_cast<size_t>(unit)]))
        text += QStringLiteral("\r\n") + FromCore(change);
    text += QStringLiteral("\r\nThe unit may not be reachable at its old address afterwards.\r\nSend the new "
                           "addresses?");
    return ShowMessageBox(this, text, QStringLiteral("Unit Address Change"), MessageButtons::YesNo,
                          MessageIcon::Warning) == IDYES;
}

// Clears the failures of an earlier attempt first, so that Failures() reflects this save. If there
// is no system model or SaveCommsPage returns false, the page stays marked as modified and the
// edits remain in m_state for another try.
bool CConfigComms::SaveData()
{
    ClearSaveFailures();
    CSystemData* system = System();
    if (!system || !SaveCommsPage(
                       *system, m_state, [this](int unit) { return ConfirmAddressChange(unit); }, Failures()))
        return false;
    SetModified(false);
    return true;
}
