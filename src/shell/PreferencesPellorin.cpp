/*
 * Edits a user name, a password and an ordered list of servers, each with an address, a port and a
 * tick. The servers live in three parallel vectors, and row i of the check list shows element i of
 * each, so every handler that adds, removes or swaps a server must do it in all three and in the
 * list. OnInitDialog fills both sides from the registry, the handlers change them and call
 * Changed, and OnApply writes everything back if something changed. UpdateButtons runs after each
 * step to match the buttons to the selected row.
 */
#include "shell/PreferencesPellorin.h"
#include "controls/ControlBitmaps.h"

#include "controls/AddressEntryText.h"
#include "controls/CheckControl.h"
#include "controls/CheckList.h"
#include "controls/GetIPAddress.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "site/settings/Registry.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Stands in for a port missing from the stored settings and is the preset of the address dialog.
constexpr uint32_t kDefaultPort = 5201;
constexpr int kServerListId = 106;

} // namespace

CPreferencesPellorin::CPreferencesPellorin(QWidget* parent)
    : CPropertyPage(QStringLiteral("Pellorin"), parent)
    , m_new(new QPushButton(QStringLiteral("New Server"), this))
    , m_delete(new QPushButton(QStringLiteral("Delete Server"), this))
    , m_modify(new QPushButton(QStringLiteral("Modify Server"), this))
    , m_up(new QPushButton(QStringLiteral("Up"), this))
    , m_down(new QPushButton(QStringLiteral("Dn"), this))
    , m_userNameEdit(new QLineEdit(this))
    , m_passwordEdit(new QLineEdit(this))
    , m_list(new CCheckList(this))
{
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_list->Create(QRect(120, 60, 400, 240), this, kServerListId, IDB_CHECK, IDB_UNCHECK, IDB_MIDDLE_CHECK,
                   palette().color(QPalette::Base));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("User Name:"), this), 0, 0);
    grid->addWidget(m_userNameEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), this), 1, 0);
    grid->addWidget(m_passwordEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Servers:"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_list, 2, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_new, m_delete, m_modify, m_up, m_down})
        buttons->addWidget(button);
    buttons->addStretch(1);
    grid->addLayout(buttons, 2, 2);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    // Tab goes down the fields, then down the buttons beside the list.
    QWidget* previous = m_userNameEdit;
    // Qt sets the tab order in pairs, so each widget is linked to the one before it, and the chain
    // has to be built in this order.
    for (QWidget* next :
         std::initializer_list<QWidget*>{m_passwordEdit, m_list->Control(), m_new, m_delete, m_modify, m_up, m_down}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }

    connect(m_new, &QPushButton::clicked, this, &CPreferencesPellorin::OnNewServer);
    connect(m_modify, &QPushButton::clicked, this, &CPreferencesPellorin::OnModifyServer);
    connect(m_delete, &QPushButton::clicked, this, &CPreferencesPellorin::OnDeleteServer);
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(1); });
    for (QLineEdit* edit : {m_userNameEdit, m_passwordEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // OnInitDialog sets both fields from code, which fires textChanged too; without this
            // test, opening the page would mark it as modified.
            if (m_initialising)
                return;
            Changed();
            UpdateButtons();
        });
    auto* messages = new CMessageMap(this);
    // One message serves both selecting and ticking: OnCheckChange compares the tick with the
    // stored one and then refreshes the buttons.
    messages->On(CCheckList::SelChangeMessage(), [this](WPARAM, LPARAM) {
        OnCheckChange();
        return 0;
    });
}

// The number shown comes from the position, index 0 being server 1, so the text has to be built
// again when a server moves. The index must be valid in both vectors.
QString CPreferencesPellorin::ServerText(size_t index) const
{
    return AddressEntryText(IDS_PELLORIN_SERVER, static_cast<int>(index + 1), m_addresses[index], m_ports[index]);
}

void CPreferencesPellorin::OnInitDialog()
{
    m_initialising = true;
    std::string userName, password;
    std::vector<uint32_t> addresses, ports;
    std::vector<bool> enabled;
    CRegistry().ReadPellorinServers(userName, password, addresses, ports, enabled);
    m_addresses.clear();
    m_ports.clear();
    m_enabled.clear();
    m_list->ResetContent();
    const QPalette colours = palette();
    // The addresses decide how many servers there are. With three addresses but one port and one
    // tick stored, the second and third server get port 5201 and no tick, which leaves the three
    // vectors equally long.
    for (size_t i = 0; i < addresses.size(); ++i) {
        m_addresses.push_back(addresses[i]);
        m_ports.push_back(i < ports.size() ? ports[i] : kDefaultPort);
        m_enabled.push_back(i < enabled.size() && enabled[i]);
        m_list->AddItem(ServerText(i), nullptr, m_enabled.back() ? 1 : 0, -1, colours.color(QPalette::ToolTipText),
                        colours.color(QPalette::HighlightedText), colours.color(QPalette::Highlight));
    }
    m_list->update();
    m_userNameEdit->setText(FromCore(userName));
    m_passwordEdit->setText(FromCore(password));
    m_changed = false;
    m_initialising = false;
    // Needed here because the text handlers skip their own call while the page is being filled.
    UpdateButtons();
}

// Up needs a row above and Dn a row below: of three rows, the first allows only Dn, the last only
// Up and the middle one both. With no selection (-1) only New Server stays enabled.
void CPreferencesPellorin::UpdateButtons()
{
    const int selected = m_list->GetCurSel();
    m_new->setEnabled(true);
    m_delete->setEnabled(selected >= 0);
    m_modify->setEnabled(selected >= 0);
    m_up->setEnabled(selected > 0);
    m_down->setEnabled(selected >= 0 && selected < m_list->GetCount() - 1);
}

// Gives the selected row only if all three vectors hold an element for it, and -1 otherwise, so
// callers can index each of them without further checks.
int CPreferencesPellorin::SelectedServer() const
{
    const int selected = m_list->GetCurSel();
    const size_t count = std::min({m_addresses.size(), m_ports.size(), m_enabled.size()});
    return selected >= 0 && static_cast<size_t>(selected) < count ? selected : -1;
}

void CPreferencesPellorin::Changed()
{
    m_changed = true;
    SetModified();
}

void CPreferencesPellorin::OnNewServer()
{
    CGetIPAddress dialog;
    dialog.SetUnitNumber(static_cast<int>(m_addresses.size() + 1));
    dialog.SetPortPreset(kDefaultPort);
    uint32_t address = 0, port = 0;
    // A cancelled dialog, or one that yields no address, leaves the list and the vectors
    // untouched.
    if (dialog.DoModal() != IDOK || !dialog.GetAddress(address, port))
        return;
    m_addresses.push_back(address);
    m_ports.push_back(port);
    // A new server starts ticked, and its row is added with the matching check value of 1.
    m_enabled.push_back(true);
    const QPalette colours = palette();
    m_list->AddItem(ServerText(m_addresses.size() - 1), nullptr, 1, -1, colours.color(QPalette::ToolTipText),
                    colours.color(QPalette::HighlightedText), colours.color(QPalette::Highlight));
    m_list->update();
    Changed();
    UpdateButtons();
}

void CPreferencesPellorin::OnModifyServer()
{
    const int server = SelectedServer();
    if (server < 0)
        return;
    const size_t index = static_cast<size_t>(server);
    CGetIPAddress dialog;
    dialog.SetUnitNumber(server + 1);
    dialog.SetPortPreset(kDefaultPort);
    // The server's own address and port are handed over after the preset, so the dialog starts
    // from the present values.
    dialog.SetAddress(m_addresses[index], m_ports[index]);
    uint32_t address = 0, port = 0;
    if (dialog.DoModal() != IDOK || !dialog.GetAddress(address, port))
        return;
    m_addresses[index] = address;
    m_ports[index] = port;
    // The row is rewritten in place; the tick is passed along unchanged because the dialog does
    // not edit it.
    m_list->SetItem(server, ServerText(index), m_enabled[index] ? 1 : 0);
    m_list->update();
    Changed();
    UpdateButtons();
}

void CPreferencesPellorin::OnDeleteServer()
{
    const int server = SelectedServer();
    if (server < 0)
        return;
    const CCheckList::SCheckItem* item = m_list->GetItem(server);
    // The text is copied because the item belongs to the list and the row may be deleted below.
    const QString text = item ? item->text : QString();
    // The selection is cleared before the question and not restored on No, so the buttons have to
    // be updated on that path as well.
    m_list->SetCurSel(-1);
    if (ShowMessageBox(this, QStringLiteral("Delete '%1'?").arg(text), QStringLiteral("Delete Server?"),
                       MessageButtons::YesNo, MessageIcon::None) != IDYES) {
        UpdateButtons();
        return;
    }
    const size_t index = static_cast<size_t>(server);
    // The same position is erased from all three vectors and then from the list, so the rows
    // behind it still match their elements.
    m_addresses.erase(m_addresses.begin() + server);
    m_ports.erase(m_ports.begin() + server);
    m_enabled.erase(m_enabled.begin() + static_cast<std::ptrdiff_t>(index));
    m_list->DeleteItem(server);
    m_list->SetCurSel(-1);
    m_list->update();
    Changed();
    UpdateButtons();
}

void CPreferencesPellorin::OnMove(int by)
{
    const int server = SelectedServer();
    const int other = server + by;
    // The server test is needed besides the one on other: with nothing selected, server is -1, and
    // moving down would give 0, a valid index. The ends are covered too, since moving the first
    // row up gives -1.
    if (server < 0 || other < 0 || static_cast<size_t>(other) >= m_addresses.size())
        return;
    const auto a = static_cast<size_t>(server), b = static_cast<size_t>(other);
    std::swap(m_addresses[a], m_addresses[b]);
    std::swap(m_ports[a], m_ports[b]);
    // A vector of bool hands out proxies instead of real references, so the ticks are exchanged
    // through a plain bool.
    const bool enabled = m_enabled[a];
    m_enabled[a] = m_enabled[b];
    m_enabled[b] = enabled;
    // Both rows are rewritten because their text contains the position: after a swap of rows 0 and
    // 1, each server shows its new number.
    for (size_t index : {a, b})
        m_list->SetItem(static_cast<int>(index), ServerText(index), m_enabled[index] ? 1 : 0);
    // The selection follows the moved server, so pressing the button again moves the same one
    // further.
    m_list->SetCurSel(other);
    m_list->update();
    Changed();
    UpdateButtons();
}

void CPreferencesPellorin::OnCheckChange()
{
    const int selected = m_list->GetCurSel();
    if (selected >= 0) {
        const auto index = static_cast<size_t>(selected);
        // Grows the ticks if the row has none yet; the added ones start as not ticked.
        if (m_enabled.size() <= index)
            m_enabled.resize(index + 1, false);
        // Only a check value of 1 counts as ticked; any other state is stored as off.
        const bool ticked = m_list->GetCheck(selected) == 1;
        // The message also arrives when a row is merely selected; comparing first keeps that from
        // marking the page as modified.
        if (m_enabled[index] != ticked) {
            m_enabled[index] = ticked;
            Changed();
        }
    }
    UpdateButtons();
}

bool CPreferencesPellorin::OnApply()
{
    if (m_changed) {
        m_changed = false;
        // Name, password and all servers are written together, in the order of the rows, even if
        // only one of them was edited.
        CRegistry().WritePellorinServers(ToCore(m_userNameEdit->text()), ToCore(m_passwordEdit->text()), m_addresses,
                                         m_ports, m_enabled);
    }
    return true;
}
