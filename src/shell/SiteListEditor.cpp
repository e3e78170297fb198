// The site editor of the site list form: showing a site, storing the
// operator's changes and the commands on the site's units.
#include "shell/SiteList.h"

#include "controls/AddressEntryText.h"
#include "controls/CheckList.h"
#include "controls/GetIPAddress.h"
#include "controls/TumbixListCtrl.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "shell/FrameServices.h"
#include "site/sitelist/SiteListData.h"

#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>

#include <algorithm>
#include <utility>

namespace {

// The file holds line breaks as CR LF; the editor shows them as LF.
QString AddressForEditor(const std::string& address)
{
    // CR LF is two characters, so both are replaced as one unit; a CR left behind would reach the
    // editor as part of the text.
    QString text = FromCore(address);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Turns the editor's text back into the file's form. Each kind of break is first reduced to LF and
// then widened to CR LF, since widening at once would turn an existing CR LF into CR CR LF.
// "a\r\nb\rc\nd" becomes "a\nb\nc\nd" and then "a\r\nb\r\nc\r\nd".
std::string AddressFromEditor(const QString& text)
{
    QString address = text;
    address.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    address.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    address.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return ToCore(address);
}

// Returns the first entry that equals the text when case is ignored, or -1. Entries that differ
// only in case therefore count as one, and the earlier one wins.
int FindNoCase(const QComboBox* box, const QString& text)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

// Moves the editor to the site of a list row. With wParam 1 the row comes in lParam, otherwise the
// focused row is used. A row outside m_rowSites, or one that shows the current site already,
// changes nothing, so reselecting a row does not throw away what is being edited.
void CSiteList::OnSelChanged(WPARAM wParam, LPARAM lParam)
{
    const int row = wParam == 1 ? static_cast<int>(lParam) : m_list->GetFocusedItem();
    if (row < 0 || static_cast<size_t>(row) >= m_rowSites.size() || m_rowSites[size_t(row)] == m_currentSite)
        return;
    // Taken from the row's own site, so that customers that differ only in
    // case never point a filtered row at another site.
    std::string customer, site;
    // The names are read before the save, because SaveSiteEdits may sort the list and refill
    // m_rowSites, after which the same row number can stand for a different site.
    m_siteList->GetCustomer(m_rowSites[size_t(row)], customer);
    m_siteList->GetSite(m_rowSites[size_t(row)], site);
    // A cancelled question or a refused save keeps the editor on the site it shows.
    if (!SaveSiteEdits(false))
        return;
    // Looked up by name, since the save may have moved the site to another index. If it is no
    // longer found, the current site stays as it is.
    const int index = m_siteList->FindSite(customer, site);
    if (index < 0)
        return;
    m_customerTyped = false;
    m_currentSite = index;
    m_siteList->SetCurrentSite(index);
    ShowSite(index);
}

// Fills the editor and the three unit arrays from the stored site, then puts the form in its
// unedited state. The connection type is set before the units are listed, because UnitText chooses
// its wording by it.
void CSiteList::ShowSite(int index)
{
    std::string text;
    m_siteList->GetCustomer(index, text);
    const QString customer = FromCore(text);
    // A customer that the box does not have yet is added, so that there is an entry to select.
    int entry = FindNoCase(m_customer, customer);
    if (entry < 0)
        entry = AddSorted(m_customer, customer);
    m_customer->setCurrentIndex(entry);
    m_siteList->GetSite(index, text);
    m_site->setText(FromCore(text));
    m_siteList->GetAddress(index, text);
    m_address->setPlainText(AddressForEditor(text));
    m_siteList->GetContactPhone(index, text);
    m_phone->setText(FromCore(text));
    m_siteList->GetContactFax(index, text);
    m_fax->setText(FromCore(text));
    m_siteList->GetContactName(index, text);
    m_contact->setText(FromCore(text));
    m_siteList->GetSystemPhone(index, text);
    m_systemPhone->setText(FromCore(text));
    int32_t type = 0;
    m_siteList->GetConnectionType(index, type);
    // A type that the box does not offer gives -1 from findData, which leaves the box without a
    // selection.
    m_connectionType->setCurrentIndex(m_connectionType->findData(type));
    std::string relayCustomer, relaySite;
    m_siteList->GetPellorinAccount(index, relayCustomer, relaySite);
    m_relayCustomer->setText(FromCore(relayCustomer));
    m_relaySite->setText(FromCore(relaySite));
    m_siteList->GetUserName(index, text);
    m_userName->setText(FromCore(text));
    m_siteList->GetPassword(index, text);
    m_password->setText(FromCore(text));

    m_unitAddresses.clear();
    m_unitPorts.clear();
    m_unitEnabled.clear();
    m_systems->ResetContent();
    uint32_t address = 0, port = 0;
    bool enabled = false;
    // Units are read by rising number until the site list has no further one; the arrays and the
    // check list are filled in step, so entry n stands for unit n.
    for (int unit = 0; m_siteList->GetUnitIPAddress(index, unit, address, port, enabled); ++unit) {
        m_unitAddresses.push_back(address);
        // A stored port of 0 is shown as the default port. This alone does not count as a change,
        // so the site list keeps its 0 until the site is saved for another reason.
        m_unitPorts.push_back(port == 0 ? CSiteListData::kDefaultPort : port);
        m_unitEnabled.push_back(enabled);
        AddUnitEntry(m_unitAddresses.size() - 1);
    }
    m_systems->update();

    // Reset only after the fields are filled, so that a change handler run by the filling cannot
    // leave the freshly shown site marked as modified.
    m_siteModified = false;
    m_editing = false;
    UpdateControls();
    LayoutControls();
}

// Stores the editor's contents in the site list. True means that the caller may go on, also when
// there was nothing to save or the operator answered No; false means that the operator cancelled,
// a field was refused or the site could not be added, and the caller must stay where it is.
bool CSiteList::SaveSiteEdits(bool withoutAsking)
{
    if (m_currentSite < 0 || !m_siteModified)
        return true;
    if (!withoutAsking) {
        const int answer = ShowMessageBox(this, IDS_SITE_CHANGED_SAVE, IDS_SITE_CHANGED_CAPTION,
                                          MessageButtons::YesNoCancel, MessageIcon::None);
        if (answer == IDCANCEL)
            return false;
        // No stores nothing and gives up a new site, yet returns true, so the caller goes on.
        if (answer == IDNO) {
            m_editing = false;
            m_newSiteEdit = false;
            UpdateControls();
            return true;
        }
    }
    if (!EditorIsStorable())
        return false;
    // Must be asked before the setters below run: IsConnectedSite compares the stored names, and
    // these may be about to change. A new site has no stored names yet and cannot be the connected
    // one.
    const bool connected = !m_newSiteEdit && IsConnectedSite(m_currentSite);
    // If no site can be added, m_newSiteEdit and m_siteModified stay set, so the entered data
    // remains in the editor as an unsaved new site.
    if (m_newSiteEdit && !m_siteList->AddSite()) {
        FillSiteRows();
        return false;
    }
    // The setters below take no index and work on the list's current site. For a new site
    // m_currentSite is the count from before the add, as OnNewSite set it: with 5 sites it is 5,
    // the index of a sixth one at the end.
    m_siteList->SetCurrentSite(m_currentSite);
    const std::string customer = ToCore(m_customer->currentText());
    const std::string site = ToCore(m_site->text());
    m_siteList->SetCustomer(customer);
    m_siteList->SetSite(site);
    m_siteList->SetAddress(AddressFromEditor(m_address->toPlainText()));
    m_siteList->SetContactPhone(ToCore(m_phone->text()));
    m_siteList->SetContactFax(ToCore(m_fax->text()));
    m_siteList->SetContactName(ToCore(m_contact->text()));
    m_siteList->SetSystemPhone(ToCore(m_systemPhone->text()));
    m_siteList->SetConnectionType(ConnectionType());
    m_siteList->SetUnits(m_unitAddresses, m_unitPorts, m_unitEnabled, ToCore(m_userName->text()),
                         ToCore(m_password->text()));
    m_siteList->SetPellorinAccount(ToCore(m_relayCustomer->text()), ToCore(m_relaySite->text()));
    // Sorting can move sites, so indexes taken earlier no longer hold. The rows are refilled and
    // the current site is looked up again by its names.
    m_siteList->Sort();

    m_siteModified = false;
    // Only the list in memory has changed so far; this flag records that it differs from what was
    // loaded.
    m_listModified = true;
    FillSiteRows();
    m_currentSite = m_siteList->FindSite(customer, site);
    // The frame knows the connected site by its names. Without the new ones IsConnectedSite would
    // no longer recognise it, and OnDeleteSite would let it be deleted.
    if (connected)
        m_frame.RenameConnectedSite(customer, site);
    m_editing = false;
    m_newSiteEdit = false;
    UpdateControls();
    return true;
}

// The site list refuses what its file could not hold; asked before anything
// is stored, so that a refused field never leaves the site half stored or a
// field emptied. A site is found by its customer and site name, so neither
// may be empty.
bool CSiteList::EditorIsStorable()
{
    // One row of the check: the name for the message, the widget that gets the focus, and the
    // result, which is worked out while the array is built.
    struct SField {
        const char* name;
        QWidget* editor;
        bool storable;
    };
    // The order decides which field is reported when several are refused. The address is checked
    // in its CR LF form, the same text that SaveSiteEdits stores.
    const SField fields[] = {
        {"customer", m_customer, CSiteListData::IsStorableText(ToCore(m_customer->currentText()))},
        {"site name", m_site, CSiteListData::IsStorableText(ToCore(m_site->text()))},
        {"address", m_address, CSiteListData::IsStorableAddress(AddressFromEditor(m_address->toPlainText()))},
        {"contact phone", m_phone, CSiteListData::IsStorableText(ToCore(m_phone->text()))},
        {"contact fax", m_fax, CSiteListData::IsStorableText(ToCore(m_fax->text()))},
        {"contact name", m_contact, CSiteListData::IsStorableText(ToCore(m_contact->text()))},
        {"system phone", m_systemPhone, CSiteListData::IsStorableText(ToCore(m_systemPhone->text()))},
        {"user name", m_userName, CSiteListData::IsStorableText(ToCore(m_userName->text()))},
        {"password", m_password, CSiteListData::IsStorablePassword(ToCore(m_password->text()))},
        {"Pellorin customer", m_relayCustomer, CSiteListData::IsStorableText(ToCore(m_relayCustomer->text()))},
        {"Pellorin site", m_relaySite, CSiteListData::IsStorableText(ToCore(m_relaySite->text()))},
    };
    QString refusal;
    QWidget* culprit = nullptr;
    for (const SField& field : fields)
        if (!field.storable) {
            if (field.editor == m_password)
                refusal = QStringLiteral("The password is too long.");
            else if (field.editor == m_address)
                refusal = QStringLiteral("The address cannot hold a TAB or the text \\n.");
            else
                refusal = QStringLiteral("The %1 cannot hold a TAB or a line break.").arg(QLatin1String(field.name));
            culprit = field.editor;
            break;
        }
    // Trimming serves the test only: a name of blanks counts as empty, while an accepted name is
    // stored as it was typed.
    if (!culprit && m_customer->currentText().trimmed().isEmpty()) {
        refusal = QStringLiteral("A site needs a customer.");
        culprit = m_customer;
    } else if (!culprit && m_site->text().trimmed().isEmpty()) {
        refusal = QStringLiteral("A site needs a site name.");
        culprit = m_site;
    }
    if (!culprit)
        return true;
    ShowMessageBox(this, refusal + QStringLiteral("\nThe site is not stored; the site list keeps what it held."),
                   LoadQString(IDS_SITE_CHANGED_CAPTION), MessageButtons::Ok, MessageIcon::Warning);
    // The refused field gets the focus, so that the operator can correct it at once.
    culprit->setFocus();
    return false;
}

// Empties the widgets only. The unit arrays and the state flags are left to the callers, which set
// m_siteModified after this call, so that change handlers run by the clearing have no lasting
// effect.
void CSiteList::ClearEditor()
{
    m_customer->setCurrentIndex(-1);
    m_customer->setEditText(QString());
    m_connectionType->setCurrentIndex(-1);
    for (QLineEdit* field :
         {m_site, m_phone, m_fax, m_contact, m_systemPhone, m_userName, m_password, m_relayCustomer, m_relaySite})
        field->clear();
    m_address->clear();
    m_systems->ResetContent();
    m_systems->update();
}

// Starts a new site in an empty editor. The site list is not touched until SaveSiteEdits adds the
// site, so giving it up needs no removal.
void CSiteList::OnNewSite()
{
    if (!SaveSiteEdits(false))
        return;
    m_newSiteEdit = true;
    // One past the last site, an index that no stored site has yet. It is not negative, so
    // SaveSiteEdits does not take it for "no site".
    m_currentSite = m_siteList->GetSiteCount();
    m_editing = true;
    m_unitAddresses.clear();
    m_unitPorts.clear();
    m_unitEnabled.clear();
    ClearEditor();
    // Set although nothing is typed yet; otherwise SaveSiteEdits would return early and the new
    // site would be dropped without a question.
    m_siteModified = true;
    UpdateControls();
    LayoutControls();
}

void CSiteList::OnEditSite()
{
    if (m_currentSite < 0)
        return;
    m_editing = true;
    UpdateControls();
}

// Removes the current site, or just drops a new one that was never added to the list. The
// connected site is refused, since the connection refers to it by name.
void CSiteList::OnDeleteSite()
{
    if (m_currentSite < 0)
        return;
    if (!m_newSiteEdit && IsConnectedSite(m_currentSite)) {
        ShowMessageBox(this, QStringLiteral("This site is connected. Disconnect from it before deleting it."),
                       QStringLiteral("Delete Site"), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // A new site exists only in the editor, so there is nothing to remove and the list does not
    // count as modified.
    if (!m_newSiteEdit) {
        m_siteList->RemoveSite(m_currentSite);
        m_listModified = true;
    }
    m_newSiteEdit = false;
    m_editing = false;
    ClearEditor();
    m_siteModified = false;
    // The removal shifts the indexes behind the site, so the old index could now mean its
    // neighbour. It is dropped before the rows are refilled.
    m_currentSite = -1;
    FillSiteRows();
    UpdateControls();
}

// Compares both names exactly, case included. False also when no site is connected or the index
// has no stored names.
bool CSiteList::IsConnectedSite(int index) const
{
    std::string connectedCustomer, connectedSite, customer, site;
    return m_frame.GetConnectedSite(connectedCustomer, connectedSite) && m_siteList->GetCustomer(index, customer) &&
           m_siteList->GetSite(index, site) && customer == connectedCustomer && site == connectedSite;
}

// Pressing the button is the answer already, so no question is asked. UpdateControls is called
// here as well, because a refused save returns before its own call.
void CSiteList::OnSaveSite()
{
    SaveSiteEdits(true);
    UpdateControls();
}

// A choice from the list replaces typed text, so OnCustomerKillFocus has nothing left to match.
void CSiteList::OnCustomerSelChange()
{
    m_siteModified = true;
    m_customerTyped = false;
    UpdateControls();
}

// Only watches the customer box's line edit lose the focus; the event still goes on to the base
// class, so the line edit handles it as usual.
bool CSiteList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_customer->lineEdit() && event->type() == QEvent::FocusOut)
        OnCustomerKillFocus();
    return CKVFormView::eventFilter(watched, event);
}

// Turns a typed customer into an entry of the box when the focus leaves it. An entry that differs
// only in case is taken instead of the typed text: with "North" in the box, typing "north" selects
// "North".
void CSiteList::OnCustomerKillFocus()
{
    if (!m_customerTyped)
        return;
    m_siteModified = true;
    const QString text = m_customer->currentText();
    int entry = FindNoCase(m_customer, text);
    if (entry < 0)
        entry = AddSorted(m_customer, text);
    m_customer->setCurrentIndex(entry);
    UpdateControls();
    m_customerTyped = false;
}

void CSiteList::OnFieldChange()
{
    m_siteModified = true;
    UpdateControls();
}

// The selected entry as an index that is valid in the three unit arrays alike, hence the smallest
// of their sizes; -1 without such a selection.
int CSiteList::SelectedUnit() const
{
    const int selected = m_systems->GetCurSel();
    const size_t count = std::min({m_unitAddresses.size(), m_unitPorts.size(), m_unitEnabled.size()});
    return selected >= 0 && static_cast<size_t>(selected) < count ? selected : -1;
}

// The unit must be an index into the arrays; the number shown counts from 1, so unit 0 reads as 1.
// Relay units are shown by number alone, the others with address and port.
QString CSiteList::UnitText(size_t unit) const
{
    const int number = static_cast<int>(unit + 1);
    if (IsRelayService())
        return LoadQString(IDS_UNIT_NUMBER).replace(QStringLiteral("%d"), QString::number(number));
    return AddressEntryText(IDS_UNIT_ENTRY, number, m_unitAddresses[unit], m_unitPorts[unit]);
}

// Reads the unit from the arrays, so its values must have been pushed there before the call.
void CSiteList::AddUnitEntry(size_t unit)
{
    const QPalette colours = palette();
    m_systems->AddItem(UnitText(unit), nullptr, m_unitEnabled[unit] ? 1 : 0, -1, colours.color(QPalette::ToolTipText),
                       colours.color(QPalette::HighlightedText), colours.color(QPalette::Highlight));
}

// Adds an enabled unit at the end. With the relay service no address is asked for, and the unit is
// stored with address 0 and the default port.
void CSiteList::OnNewUnit()
{
    uint32_t address = 0, port = CSiteListData::kDefaultPort;
    if (!IsRelayService()) {
        CGetIPAddress dialog(this);
        dialog.SetUnitNumber(static_cast<int>(m_unitAddresses.size() + 1));
        dialog.SetPortPreset(CSiteListData::kDefaultPort);
        // Nothing has been pushed yet, so a cancelled dialog or an address that cannot be read
        // leaves the units unchanged.
        if (dialog.DoModal() != IDOK || !dialog.GetAddress(address, port))
            return;
    }
    m_unitAddresses.push_back(address);
    m_unitPorts.push_back(port);
    m_unitEnabled.push_back(true);
    AddUnitEntry(m_unitAddresses.size() - 1);
    m_systems->update();
    m_siteModified = true;
    UpdateControls();
}

// Changes the address and port of the selected unit and keeps its enabled state. Relay units are
// left out, as they are entered without an address.
void CSiteList::OnModifyUnit()
{
    const int unit = SelectedUnit();
    if (unit < 0 || IsRelayService())
        return;
    const size_t index = static_cast<size_t>(unit);
    CGetIPAddress dialog(this);
    dialog.SetUnitNumber(unit + 1);
    dialog.SetPortPreset(CSiteListData::kDefaultPort);
    dialog.SetAddress(m_unitAddresses[index], m_unitPorts[index]);
    uint32_t address = 0, port = 0;
    if (dialog.DoModal() != IDOK || !dialog.GetAddress(address, port))
        return;
    m_unitAddresses[index] = address;
    m_unitPorts[index] = port;
    m_systems->SetItem(unit, UnitText(index), m_unitEnabled[index] ? 1 : 0);
    m_systems->update();
    m_siteModified = true;
    UpdateControls();
}

void CSiteList::OnDeleteUnit()
{
    const int unit = SelectedUnit();
    if (unit < 0)
        return;
    const CCheckList::SCheckItem* item = m_systems->GetItem(unit);
    const QString text = item ? item->text : QString();
    // The selection is dropped before the question, so after No the unit stays but is no longer
    // selected.
    m_systems->SetCurSel(-1);
    if (ShowMessageBox(this, QStringLiteral("Delete '%1'?").arg(text), QStringLiteral("Delete System?"),
                       MessageButtons::YesNo, MessageIcon::None) != IDYES) {
        UpdateControls();
        return;
    }
    // The three arrays and the check list lose the same index together; if one were missed, later
    // entries would show another unit's data.
    m_unitAddresses.erase(m_unitAddresses.begin() + unit);
    m_unitPorts.erase(m_unitPorts.begin() + unit);
    m_unitEnabled.erase(m_unitEnabled.begin() + unit);
    m_systems->DeleteItem(unit);
    m_systems->SetCurSel(-1);
    m_systems->update();
    m_siteModified = true;
    UpdateControls();
}

// Swaps the selected unit with its neighbour, -1 being up and 1 down. The first unit moved up
// gives -1 and is refused. Without a selection unit is -1 and moving down gives 0, a valid index,
// so unit needs its own test.
void CSiteList::MoveUnit(int direction)
{
    const int unit = SelectedUnit();
    const int other = unit + direction;
    if (unit < 0 || other < 0 || static_cast<size_t>(other) >= m_unitAddresses.size() ||
        static_cast<size_t>(other) >= m_unitEnabled.size())
        return;
    const size_t a = static_cast<size_t>(unit), b = static_cast<size_t>(other);
    std::swap(m_unitAddresses[a], m_unitAddresses[b]);
    std::swap(m_unitPorts[a], m_unitPorts[b]);
    // Swapped by hand, because the elements of a vector<bool> are reached through proxy objects
    // and not through plain references that std::swap could bind to.
    const bool enabled = m_unitEnabled[a];
    m_unitEnabled[a] = m_unitEnabled[b];
    m_unitEnabled[b] = enabled;
    // Both texts are built after the swap, so the numbers stay with their positions while
    // addresses and ports change places.
    m_systems->SetItem(unit, UnitText(a), m_unitEnabled[a] ? 1 : 0);
    m_systems->SetItem(other, UnitText(b), m_unitEnabled[b] ? 1 : 0);
    // The selection follows the moved unit, so pressing the button again moves the same one
    // further.
    m_systems->SetCurSel(other);
    m_systems->update();
    m_siteModified = true;
    UpdateControls();
}

// Takes the tick of the selected entry into m_unitEnabled.
void CSiteList::OnSystemsCheckChange()
{
    const int selected = m_systems->GetCurSel();
    if (selected >= 0) {
        const bool enabled = m_systems->GetCheck(selected) == 1;
        if (m_unitEnabled.size() <= static_cast<size_t>(selected))
            m_unitEnabled.resize(static_cast<size_t>(selected) + 1, false);
        // Only a tick that differs from the stored state marks the site as modified, so a
        // notification without a change raises no question about saving.
        if (m_unitEnabled[size_t(selected)] != enabled) {
            m_unitEnabled[size_t(selected)] = enabled;
            m_siteModified = true;
        }
    }
    UpdateControls();
}
