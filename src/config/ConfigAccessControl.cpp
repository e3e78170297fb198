/*
 * Runs the Access Control page: it edits each unit's controllers and their card lists in m_state,
 * and hands that state to SaveAccessPage or RevertAccessPage. The widgets show one controller at a
 * time, and ExchangeController is the only path between them and the settings in m_state, so it
 * must run before another controller is shown or the page is saved. Card changes go straight into
 * the controller's record, after which ShowCards rebuilds the list. Programmatic filling happens
 * under CFilling, which keeps the change handlers from marking the page as modified.
 */
#include "config/ConfigAccessControl.h"

#include "config/EditACCard.h"
#include "config/PageControls.h"
#include "config/RegisterPageState.h"
#include "controls/SECMaskEditHex.h"
#include "controls/TimeEdit.h"
#include "controls/TumbixListBox.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "site/records/IndividualAccContData.h"
#include "site/model/SystemData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

// Shows a time as mm:ss while it fits and with hours from 3600 s on: 3599 appears as 59:59, 3600
// as 01:00:00. Values outside one day are clamped for display only; the caller's number is not
// altered.
void ShowSeconds(QTimeEdit* edit, int seconds)
{
    seconds = std::clamp(seconds, 0, 86399);
    const bool hours = seconds >= 3600;
    edit->setDisplayFormat(hours ? QStringLiteral("HH:mm:ss") : QStringLiteral("mm:ss"));
    // The range is set before the time, because the edit holds its time within the range and would
    // cut an hour value under the old limit.
    edit->setTimeRange(QTime(0, 0), hours ? QTime(23, 59, 59) : QTime(0, 59, 59));
    edit->setTime(QTime(0, 0).addSecs(seconds));
}

// Inverse of ShowSeconds for times within a day; the display format does not matter, as the count
// runs from midnight.
int ShownSeconds(const QTimeEdit* edit)
{
    return QTime(0, 0).secsTo(edit->time());
}

CConfigAccessControl::CConfigAccessControl(CMainFrame& frame, QWidget* parent)
    : CConfigBase(178, QStringLiteral("Access Control"), frame, parent)
    , m_unit(new QComboBox(this))
    , m_controller(new QComboBox(this))
    , m_enabled(new QCheckBox(QStringLiteral("Enabled:"), this))
    , m_type(new QComboBox(this))
    , m_name(new SECMaskEditHex(this))
    , m_camera(new QComboBox(this))
    , m_port(new QComboBox(this))
    , m_speed(new QComboBox(this))
    , m_setting(new QComboBox(this))
    , m_prestore(new CTimeEdit(this))
    , m_poststore(new CTimeEdit(this))
    , m_showNumber(new QCheckBox(QStringLiteral("Show Number:"), this))
    , m_cards(new CTumbixListBox(this))
{
    setObjectName("accessControl");
}

void CConfigAccessControl::OnInitialUpdate()
{
    // Covers the whole setup, including the first showing of a controller, so that opening the
    // page does not mark it as modified.
    CFilling filling(*this);
    m_name->SetMask(QString(kMaxControllerName, QChar(u'&')));
    ShowSeconds(m_prestore, 0);
    ShowSeconds(m_poststore, 0);
    LayOut();
    // Has to precede OnSelChangeUnit below, which counts the controllers in m_state.units.
    if (CSystemData* system = System())
        LoadAccessPage(*system, m_state);
    FillChoices(m_port, ChoiceEntries(RegisterPortChoices()));
    FillChoices(m_speed, ChoiceEntries(SpeedChoices()));
    FillChoices(m_setting, {{QStringLiteral("N81"), 1}});
    FillChoices(m_type, ChoiceEntries(ReaderTypeChoices()), true);
    // The ids returned here are what OnPopupMenuItem compares the chosen command with.
    m_options.sortBy = m_cards->AddPopupMenuOption(QStringLiteral("&Sort By"), true, true);
    m_options.byNumber = m_cards->AddPopupMenuOption(QStringLiteral("&Number"), true, true, m_options.sortBy);
    m_options.byDescription = m_cards->AddPopupMenuOption(QStringLiteral("&Description"), true, true, m_options.sortBy);
    m_options.add = m_cards->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_options.remove = m_cards->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    m_options.edit = m_cards->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
    Connect();
    FillUnitCombo(m_unit);
    // Called by hand, since activated fires only when the operator chooses an item, not when code
    // fills the combo.
    OnSelChangeUnit();
}

void CConfigAccessControl::LayOut()
{
    auto* grid = new QGridLayout;
    int row = 0;
    // Puts a labelled field in the next row and enters both widgets in m_fields, the group that
    // UpdateControls enables together. Unit, controller and the Enabled box stay out of it,
    // because they must remain usable while the controller is disabled.
    const auto add = [&](const char* label, QWidget* field) {
        auto* text = new QLabel(QString::fromLatin1(label), this);
        grid->addWidget(text, row, 0);
        grid->addWidget(field, row++, 1);
        m_fields.push_back(text);
        m_fields.push_back(field);
    };
    grid->addWidget(new QLabel(QStringLiteral("Unit:"), this), row, 0);
    grid->addWidget(m_unit, row++, 1);
    auto* controllerLabel = new QLabel(QStringLiteral("Controller:"), this);
    m_controllerLabel = controllerLabel;
    grid->addWidget(controllerLabel, row, 0);
    grid->addWidget(m_controller, row++, 1);
    grid->addWidget(m_enabled, row++, 1);
    add("Type:", m_type);
    add("Name:", m_name);
    add("Camera:", m_camera);
    add("Com Port:", m_port);
    add("Speed:", m_speed);
    add("Setting:", m_setting);
    add("Prestore Time (mm:ss):", m_prestore);
    add("Poststore Time (mm:ss):", m_poststore);
    grid->addWidget(m_showNumber, row++, 1);
    m_fields.push_back(m_showNumber);
    grid->setRowStretch(row, 1);
    auto* cards = new QVBoxLayout;
    auto* cardsLabel = new QLabel(QStringLiteral("Cards"), this);
    cards->addWidget(cardsLabel);
    cards->addWidget(m_cards, 1);
    m_fields.push_back(cardsLabel);
    m_fields.push_back(m_cards);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(cards, 1);
    SetTabOrder({m_unit, m_controller, m_enabled, m_type, m_name, m_camera, m_port, m_speed, m_setting, m_prestore,
                 m_poststore, m_showNumber, m_cards});
}

// The combo and check box signals used here come only from the operator. textChanged and
// timeChanged also fire when code sets a value, which is why the handlers test IsFilling().
void CConfigAccessControl::Connect()
{
    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    // At this point the combo already has the new controller while m_state.controller is still the
    // former one, so the fields are stored where they belong before the new one is shown.
    connect(m_controller, &QComboBox::activated, this, [this] { ExchangeController(true, true); });
    connect(m_type, &QComboBox::activated, this, [this] {
        if (IsFilling())
            return;
        SetModified(true);
        UpdateControls();
        // Card numbers are read according to the reader type, so the list has to be rebuilt with
        // the new one.
        ShowCards();
    });
    for (QCheckBox* box : {m_enabled, m_showNumber})
        connect(box, &QCheckBox::clicked, this, [this] { OnFieldChanged(); });
    for (QComboBox* combo : {m_camera, m_port, m_speed, m_setting})
        connect(combo, &QComboBox::activated, this, [this] { OnFieldChanged(); });
    connect(m_name, &QLineEdit::textChanged, this, [this] { OnFieldChanged(); });
    for (QTimeEdit* edit : {m_prestore, m_poststore})
        connect(edit, &QTimeEdit::timeChanged, this, [this] { OnFieldChanged(); });
    Messages().On(CTumbixListBox::PopupMenuItemMessage(), [this](WPARAM command, LPARAM lParam) {
        const auto* notify = reinterpret_cast<const CTumbixListBox::SNotifyData*>(lParam);
        // Without notify data the position is -1, which the edit and delete handlers turn away.
        OnPopupMenuItem(static_cast<int>(command), notify ? notify->item : -1);
        return 0;
    });
    Messages().On(CTumbixListBox::DoubleClickMessage(), [this](WPARAM, LPARAM lParam) {
        const auto* notify = reinterpret_cast<const CTumbixListBox::SNotifyData*>(lParam);
        if (notify && notify->item >= 0 && notify->item < m_cards->count())
            OnEditCard(notify->item);
        return 0;
    });
}

void CConfigAccessControl::OnSelChangeUnit()
{
    // Saves the fields of the controller shown so far. This must happen while m_state.unit and the
    // combos still belong to the former unit.
    if (m_state.unit >= 0)
        ExchangeController(true, false);
    m_state.unit = SelectedUnit(m_unit);
    // The old number means nothing in the new unit; ExchangeController takes the next one from the
    // refilled combo.
    m_state.controller = -1;
    const int u = m_state.unit;
    const std::vector<std::pair<QString, int>> cameras = CameraEntries(System(), u);
    {
        CFilling filling(*this);
        // The camera choices depend on the unit and must be in place before ExchangeController
        // selects the controller's camera among them.
        FillChoices(m_camera, cameras, true);
        std::vector<std::pair<QString, int>> controllers;
        // Controllers are numbered from 1, both in the combo's data and in m_state.controller; -1
        // stands for none.
        if (u >= 0 && static_cast<size_t>(u) < m_state.units.size())
            for (size_t n = 1; n <= m_state.units[static_cast<size_t>(u)].size(); ++n)
                controllers.emplace_back(QString::number(n), static_cast<int>(n));
        FillChoices(m_controller, controllers, true);
        m_controller->setCurrentIndex(m_controller->count() > 0 ? 0 : -1);
    }
    // Nothing is stored here: the fields still show the former unit's controller, and storing
    // would write its values over the new one.
    ExchangeController(false, true);
}

// Works in a fixed order: store the fields into the controller held in m_state, take the new
// number from the combo, then show that one. Choosing 2 while 1 is shown writes the fields to 1,
// sets m_state.controller to 2 and fills the fields from 2. Taking the number first would write
// controller 1's fields into 2.
void CConfigAccessControl::ExchangeController(bool store, bool show)
{
    if (m_state.unit < 0) {
        ShowCards();
        UpdateControls();
        return;
    }
    if (store)
        if (SControllerEntry* entry = m_state.Shown(); entry && entry->record) {
            SAccessControlSettings& s = entry->settings;
            s.enabled = m_enabled->isChecked();
            s.readerType = static_cast<uint32_t>(SelectedData(m_type, static_cast<int>(s.readerType)));
            s.camera = SelectedData(m_camera, s.camera);
            s.comPort = static_cast<uint32_t>(SelectedData(m_port, static_cast<int>(s.comPort)));
            s.speed = static_cast<uint32_t>(SelectedData(m_speed, static_cast<int>(s.speed)));
            s.setting = static_cast<uint32_t>(SelectedData(m_setting, static_cast<int>(s.setting)));
            std::string name = ToCore(m_name->Data());
            // Drops trailing spaces, so "Gate  " is stored as "Gate" and a name of spaces alone
            // becomes empty.
            while (!name.empty() && name.back() == ' ')
                name.pop_back();
            s.name = name;
            // A time the control cannot show whole stays as it was read
            // unless the operator changed it.
            QTimeEdit probe;
            for (auto [edit, value] : {std::pair<QTimeEdit*, int*>(m_prestore, &s.preStore),
                                       std::pair<QTimeEdit*, int*>(m_poststore, &s.postStore)}) {
                // The probe shows the stored value just as the page did. A stored 90000 appears as
                // 23:59:59 in both, so they match and 90000 stays; setting 10:00:00 differs and
                // stores 36000.
                ShowSeconds(&probe, *value);
                if (edit->time() != probe.time())
                    *value = ShownSeconds(edit);
            }
            s.showNumber = m_showNumber->isChecked();
        }
    // With no controller in the combo the number stays as it is, which is -1 after a change of
    // unit, and the showing below is skipped.
    if (m_controller->currentIndex() >= 0)
        m_state.controller = m_controller->currentData().toInt();
    if (show && m_state.controller >= 1) {
        // Without this, setting the name and the times would reach OnFieldChanged and mark the
        // page as modified just for showing it.
        CFilling filling(*this);
        const SControllerEntry* entry = m_state.Shown();
        const bool copy = entry && entry->record;
        // A controller without a record shows default settings, an empty name and zero times;
        // UpdateControls then disables its fields.
        const SAccessControlSettings s = copy ? entry->settings : SAccessControlSettings();
        m_enabled->setChecked(copy && s.enabled);
        m_showNumber->setChecked(copy && s.showNumber);
        m_name->SetData(copy ? FromCore(s.name) : QString());
        for (auto [combo, value] : {std::pair<QComboBox*, int>(m_type, static_cast<int>(s.readerType)),
                                    std::pair<QComboBox*, int>(m_camera, s.camera),
                                    std::pair<QComboBox*, int>(m_port, static_cast<int>(s.comPort)),
                                    std::pair<QComboBox*, int>(m_speed, static_cast<int>(s.speed)),
                                    std::pair<QComboBox*, int>(m_setting, static_cast<int>(s.setting))}) {
            if (copy)
                SelectByData(combo, value, ENoMatch::KeepSelection);
            else
                combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
        }
        ShowSeconds(m_prestore, copy ? s.preStore : 0);
        ShowSeconds(m_poststore, copy ? s.postStore : 0);
    }
    // Both calls come after the fields are filled, because they read widgets: ShowCards the type
    // combo, UpdateControls the Enabled box.
    ShowCards();
    UpdateControls();
}

// Taken from the combo and not from the stored settings, so a type just chosen applies to the
// cards before it is stored.
int CConfigAccessControl::ReaderType() const
{
    return SelectedData(m_type, -1);
}

void CConfigAccessControl::ShowCards()
{
    m_cards->clear();
    const SControllerEntry* entry = m_state.Shown();
    if (!entry || !entry->record)
        return;
    const int type = ReaderType();
    std::vector<std::pair<QString, int>> lines;
    for (int i = 0; i < entry->record->GetCardCount(); ++i)
        lines.emplace_back(FromCore(CardLine(entry->record->GetCardNumber(i, type, false),
                                             entry->record->GetCardDescription(i), m_state.sortByNumber)),
                           i);
    // Sorts by the finished line, whose text CardLine makes for the chosen order; lines with equal
    // text keep the record's order.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [text, index] : lines) {
        auto* item = new QListWidgetItem(text, m_cards);
        // Rows are sorted, so a row is not a card index. If the record's card 1 sorts first, row 0
        // carries 1, and editing or deleting must go through this value.
        item->setData(Qt::UserRole, index);
    }
}

void CConfigAccessControl::OnFieldChanged()
{
    if (IsFilling())
        return;
    SetModified(true);
    UpdateControls();
}

// The two combos are usable only when there is something to choose between. The Enabled box needs
// just a record, while the other fields also need the box ticked; so clearing it greys them out
// but leaves the box free to be ticked again.
void CConfigAccessControl::UpdateControls()
{
    m_unit->setEnabled(m_unit->count() > 1);
    m_controller->setEnabled(m_controller->count() > 1);
    const SControllerEntry* entry = m_state.Shown();
    const bool editable = entry && entry->record;
    m_enabled->setEnabled(editable);
    m_controllerLabel->setEnabled(editable);
    for (QWidget* field : m_fields)
        field->setEnabled(editable && m_enabled->isChecked());
}

bool CConfigAccessControl::ConfirmDuplicate(const std::string& number)
{
    return ShowMessageBox(this,
                          QStringLiteral("A card with the number %1 already exists.\r\nAdd this card all the same?")
                              .arg(FromCore(number)),
                          QStringLiteral("Card Already Exists"), MessageButtons::YesNo, MessageIcon::Question) == IDYES;
}

void CConfigAccessControl::OnNewCard()
{
    CEditACCard editor(this);
    editor.m_strTitle = QStringLiteral("New Card");
    if (editor.DoModal() != QDialog::Accepted)
        return;
    SControllerEntry* entry = m_state.Shown();
    if (!entry || !entry->record)
        return;
    const int type = ReaderType();
    const std::string number = ToCore(editor.m_strCardNumber);
    // No existing card is being edited, hence -1. The operator is asked about the first match
    // only, and a No drops the new card.
    if (const int other = FindDuplicateCard(*entry->record, number, type, -1);
        other >= 0 && !ConfirmDuplicate(entry->record->GetCardNumber(other, type, false)))
        return;
    entry->record->AddCard(number, ToCore(editor.m_strDescription), type, false);
    // Kept per controller, apart from the page's modified flag, to tell that its card list and not
    // only its settings changed.
    entry->cardsChanged = true;
    SetModified(true);
    ShowCards();
}

void CConfigAccessControl::OnEditCard(int position)
{
    SControllerEntry* entry = m_state.Shown();
    if (!entry || !entry->record || position < 0 || position >= m_cards->count())
        return;
    // Translates the row into the record's card index, which is then checked against the record
    // before use.
    const int card = m_cards->item(position)->data(Qt::UserRole).toInt();
    if (card < 0 || card >= entry->record->GetCardCount())
        return;
    const int type = ReaderType();
    CEditACCard editor(this);
    editor.m_strTitle = QStringLiteral("Edit Card");
    editor.m_strCardNumber = FromCore(entry->record->GetCardNumber(card, type, false));
    editor.m_strDescription = FromCore(entry->record->GetCardDescription(card));
    if (editor.DoModal() != QDialog::Accepted)
        return;
    const std::string number = ToCore(editor.m_strCardNumber);
    // Passes the card's own index so that it is not matched with itself, and resumes at other + 1
    // after each Yes. With three other cards of that number the operator is asked up to three
    // times, and one No abandons the whole edit.
    for (int other = FindDuplicateCard(*entry->record, number, type, card); other >= 0;
         other = FindDuplicateCard(*entry->record, number, type, card, other + 1))
        if (!ConfirmDuplicate(entry->record->GetCardNumber(other, type, false)))
            return;
    entry->record->SetCard(card, number, ToCore(editor.m_strDescription), type, false);
    entry->cardsChanged = true;
    SetModified(true);
    ShowCards();
}

void CConfigAccessControl::OnDeleteCard(int position)
{
    SControllerEntry* entry = m_state.Shown();
    if (!entry || !entry->record || position < 0 || position >= m_cards->count())
        return;
    const int card = m_cards->item(position)->data(Qt::UserRole).toInt();
    if (card < 0 || card >= entry->record->GetCardCount())
        return;
    const QString text = QStringLiteral("Delete Card?\nNumber: %1\nDescription: %2")
                             .arg(FromCore(entry->record->GetCardNumber(card, ReaderType(), false)),
                                  FromCore(entry->record->GetCardDescription(card)));
    if (ShowMessageBox(this, text, QStringLiteral("Delete Card"), MessageButtons::YesNo, MessageIcon::Question) !=
        IDYES)
        return;
    entry->record->RemoveCard(card);
    entry->cardsChanged = true;
    // The rows still carry the indexes from before the removal, so the list is rebuilt before
    // another command can use them.
    ShowCards();
    SetModified(true);
    UpdateControls();
}

// Changes only how the list is shown, so the page is not marked as modified.
void CConfigAccessControl::SortByNumber(bool byNumber)
{
    m_state.sortByNumber = byNumber;
    ShowCards();
}

// The position matters only to delete and edit, which check it themselves; a new card and the sort
// orders ignore it.
void CConfigAccessControl::OnPopupMenuItem(int command, int position)
{
    if (command == 0)
        return;
    if (command == m_options.add)
        OnNewCard();
    else if (command == m_options.remove)
        OnDeleteCard(position);
    else if (command == m_options.edit)
        OnEditCard(position);
    else if (command == m_options.byNumber)
        SortByNumber(true);
    else if (command == m_options.byDescription)
        SortByNumber(false);
}

bool CConfigAccessControl::SaveData()
{
    ClearSaveFailures();
    // The latest edits of the shown controller exist only in the widgets until this call. Showing
    // it again also displays the values as stored, such as a name without its trailing spaces.
    ExchangeController(true, true);
    // On failure the page stays marked as modified, so the unsaved changes are not taken for
    // saved.
    if (!SaveAccessPage(m_state, Failures()))
        return false;
    SetModified(false);
    return true;
}

bool CConfigAccessControl::Revert()
{
    // An unmodified page has nothing to put back, so m_state is left as it is.
    if (IsModified())
        RevertAccessPage(m_state);
    return true;
}
