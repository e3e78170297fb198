/*
 * Lets the user enter or change one automation port, gathering the values in m_current as each
 * control changes. The fields form a chain of name, unit, com port, usage and speed, and
 * UpdateControls enables a field only when those before it are filled. The caller builds the
 * dialog, calls SetValues first if a port is to be edited, runs DoModal and reads GetValues after
 * IDOK. The address is not typed in: it follows from the chosen unit.
 */
#include "automation/AutoPortConfigPopup.h"

#include "config/PageControls.h"
#include "config/UnitChoice.h"
#include "controls/IPAddressCtrl.h"
#include "controls/MaskEdit.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "site/sitelist/SiteListData.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

CAutoPortConfigPopup::CAutoPortConfigPopup(const CSiteListData& sites, int site, QWidget* parent)
    : QDialog(parent)
    , m_sites(sites)
    , m_site(site)
    , m_name(new CMaskEdit(this))
    , m_unit(new QComboBox(this))
    , m_address(new CIPAddressCtrl(this))
    , m_port(new QComboBox(this))
    , m_usage(new QComboBox(this))
    , m_speed(new QComboBox(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Automation Port Configuration"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port Name:"), m_name);
    form->addRow(QStringLiteral("Unit:"), m_unit);
    form->addRow(QStringLiteral("IP Address:"), m_address);
    form->addRow(QStringLiteral("Port:"), m_port);
    form->addRow(QStringLiteral("Usage:"), m_usage);
    form->addRow(QStringLiteral("Speed:"), m_speed);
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
    // QComboBox emits activated only for a choice made by the user. Code that sets an index itself
    // must therefore call the matching handler, as SetValues does, or m_current keeps the old
    // value.
    connect(m_unit, &QComboBox::activated, this, [this] { OnUnitChosen(); });
    connect(m_port, &QComboBox::activated, this, [this] { OnPortChosen(); });
    connect(m_usage, &QComboBox::activated, this, [this] { OnUsageChosen(); });
    connect(m_speed, &QComboBox::activated, this, [this] { OnSpeedChosen(); });
    OnInitDialog();
}

void CAutoPortConfigPopup::OnInitDialog()
{
    // The signals are already connected here. The flag keeps a text change raised during setup
    // from reaching OnNameChanged and using up its one-time offer of the unit.
    m_initialising = true;
    m_name->SetMask(QString(25, QChar(u'&')));
    std::vector<std::pair<QString, int>> units;
    // Each entry carries its unit index as data, which OnUnitChosen needs for the address lookup.
    for (int unit = 0; unit < m_sites.GetUnitCount(m_site); ++unit)
        units.emplace_back(FromCore(UnitDisplayName(m_sites, m_site, unit)), unit);
    FillChoices(m_unit, units);
    std::vector<std::pair<QString, int>> ports;
    for (int port = 1; port <= 10; ++port)
        ports.emplace_back(QStringLiteral("Com%1").arg(port), port);
    FillChoices(m_port, ports);
    FillChoices(m_usage, {{QStringLiteral("Rolay/Rollette"), SPortData::kUsageRolay},
                          {QStringLiteral("Air Key Receiver"), SPortData::kUsageAirKey}});
    m_unit->setCurrentIndex(-1);
    m_port->setCurrentIndex(-1);
    m_usage->setCurrentIndex(-1);
    m_speed->clear();
    UpdateControls();
    m_initialising = false;
}

// Replays the stored port through the same handlers that a user's choices go through, in chain
// order. It stops at the first value that has no match, leaving the later fields for the user to
// fill.
void CAutoPortConfigPopup::SetValues(const SPortData& port)
{
    m_initial = port;
    m_editing = true;
    m_name->SetData(FromCore(port.name));
    // Called directly as well, since textChanged is not emitted when the text stays the same.
    OnNameChanged();
    // This also overrides a sole unit that OnNameChanged may just have preselected: an address
    // belonging to no unit clears the selection again.
    SelectByData(m_unit, m_sites.FindUnitByIP(m_site, port.address), ENoMatch::ClearSelection);
    OnUnitChosen();
    if (m_unit->currentIndex() < 0)
        return;
    SelectByData(m_port, port.comPort, ENoMatch::ClearSelection);
    OnPortChosen();
    if (m_port->currentIndex() < 0)
        return;
    SelectByData(m_usage, port.usage, ENoMatch::ClearSelection);
    OnUsageChosen();
    if (m_usage->currentIndex() < 0)
        return;
    // OnUsageChosen has by now preselected the only speed, 12800. A stored speed of 9600 finds no
    // match, so the selection is cleared and OK stays disabled until the user picks a speed.
    SelectByData(m_speed, port.speed, ENoMatch::ClearSelection);
    OnSpeedChosen();
}

int CAutoPortConfigPopup::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAutoPortConfigPopup::OnNameChanged()
{
    if (m_initialising)
        return;
    m_current.name = ToCore(m_name->Data().trimmed());
    // The first name change selects the unit if there is just one to choose. The flag is set
    // whether or not that happens, so the offer is never repeated.
    if (!m_unitOffered) {
        m_unitOffered = true;
        if (m_unit->currentIndex() < 0 && m_unit->count() == 1) {
            m_unit->setCurrentIndex(0);
            OnUnitChosen();
        }
    }
    UpdateControls();
}

void CAutoPortConfigPopup::OnUnitChosen()
{
    const int unit = SelectedData(m_unit, -1);
    uint32_t address = 0, port = 0;
    bool enabled = false;
    if (unit >= 0 && m_sites.GetUnitIPAddress(m_site, unit, address, port, enabled)) {
        m_current.address = address;
        m_address->SetAddress(address);
    } else {
        // Without a unit, or when its address cannot be read, the stored address goes back to 0
        // and the four fields are blanked so that no earlier address stays visible.
        m_current.address = 0;
        for (int field = 0; field < 4; ++field)
            m_address->Field(field)->clear();
    }
    UpdateControls();
}

void CAutoPortConfigPopup::OnPortChosen()
{
    m_current.comPort = SelectedData(m_port, -1);
    UpdateControls();
}

void CAutoPortConfigPopup::OnUsageChosen()
{
    m_current.usage = SelectedData(m_usage, -1);
    // Both usages run at the one speed the units offer.
    if (m_current.usage == SPortData::kUsageRolay || m_current.usage == SPortData::kUsageAirKey)
        FillChoices(m_speed, {{QStringLiteral("12800"), 12800}});
    else
        m_speed->clear();
    // Refilling the combo may lose the selection, so the speed chosen before is looked up again.
    // For a new port it is still -1, nothing matches, and the single entry 12800 is selected
    // instead.
    SelectByData(m_speed, m_current.speed, ENoMatch::ClearSelection);
    if (m_speed->currentIndex() < 0 && m_speed->count() == 1) {
        m_speed->setCurrentIndex(0);
        OnSpeedChosen();
        return;
    }
    OnSpeedChosen();
}

void CAutoPortConfigPopup::OnSpeedChosen()
{
    m_current.speed = SelectedData(m_speed, -1);
    UpdateControls();
}

void CAutoPortConfigPopup::UpdateControls()
{
    // Each flag includes the one before it, so clearing the name disables everything below it even
    // though the combos keep their selections.
    const bool named = !m_current.name.empty();
    const bool unit = named && m_unit->currentIndex() >= 0;
    const bool port = unit && m_port->currentIndex() >= 0;
    const bool usage = port && m_usage->currentIndex() >= 0;
    const bool speed = usage && m_speed->currentIndex() >= 0;
    m_unit->setEnabled(named);
    m_port->setEnabled(unit);
    m_usage->setEnabled(port);
    m_speed->setEnabled(usage);
    m_address->setEnabled(false);
    // When editing, OK also needs a difference from m_initial; changing a value and changing it
    // back disables the button again.
    m_ok->setEnabled(speed && (!m_editing || !(m_current == m_initial)));
}
