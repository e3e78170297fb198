/*
 * Shows and edits the registers of one unit at a time: a list of its registers beside fields for
 * the selected one. LoadRegisterPage fills m_state once, and from then on the page works on that
 * copy; StoreRecord moves the fields into it and SaveData hands it to SaveRegisterPage.
 * m_state.unit and m_state.reg say which record the fields belong to, so StoreRecord must run
 * before either of them changes. CFilling and m_selecting keep changes made by the code from being
 * taken for the operator's.
 */
#include "config/ConfigRegister.h"

#include "config/PageControls.h"
#include "config/RecordList.h"
#include "controls/SECMaskEditHex.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "site/model/SystemData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns an empty selection into "no value" instead of 0: index -1 gives nullopt, while an entry
// whose data is 3 gives 3. StoreRecord relies on the difference to leave a held setting alone.
std::optional<int> Chosen(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? std::nullopt : std::optional<int>(combo->currentData().toInt());
}

} // namespace

// The controls are created here with the page as parent, so Qt deletes them with it; they are
// arranged and filled in OnInitialUpdate.
CConfigRegister::CConfigRegister(CMainFrame& frame, QWidget* parent)
    : CConfigBase(161, QStringLiteral("Register"), frame, parent)
    , m_unit(new QComboBox(this))
    , m_maximum(new QLineEdit(this))
    , m_list(new CTumbixListCtrl(this))
    , m_register(new QLineEdit(this))
    , m_enabled(new QCheckBox(QStringLiteral("Enabled:"), this))
    , m_name(new SECMaskEditHex(this))
    , m_camera(new QComboBox(this))
    , m_port(new QComboBox(this))
    , m_speed(new QComboBox(this))
    , m_setting(new QComboBox(this))
    , m_type(new QComboBox(this))
    , m_start(new QLineEdit(this))
    , m_end(new QLineEdit(this))
    , m_prestore(new QComboBox(this))
    , m_minimum(new QComboBox(this))
    , m_maximumDuration(new QComboBox(this))
    , m_saveRecord(new QPushButton(QStringLiteral("Save Record"), this))
    , m_outputCard(new QComboBox(this))
    , m_output(new QComboBox(this))
    , m_outputDuration(new QComboBox(this))
{
    setObjectName("register");
    m_maximum->setReadOnly(true);
    m_register->setReadOnly(true);
    // In a dialog, Qt lets Enter press an auto-default button; without this, Enter in one of the
    // edits could store the record.
    m_saveRecord->setAutoDefault(false);
}

void CConfigRegister::OnInitialUpdate()
{
    CFilling filling(*this);
    m_name->SetMask(QString(kMaxRegisterName, QChar(u'&')));
    // Has to come before the first UpdateControls, which uses m_registerLabel and m_recordFields;
    // both are set up only in LayOut.
    LayOut();
    // Twelve headings go with twelve widths that add up to 100. A new column needs a width here
    // and a matching cell from RegisterRowTexts.
    SetUpRecordList(m_list,
                    {"Reg #", "Enabled", "Name", "Camera", "Com Port", "Type", "Start Of Rec", "End Of Rec",
                     "Pre Store", "Min Dur", "Max Dur", "Output Trigger"},
                    {5, 5, 10, 10, 5, 10, 15, 15, 5, 5, 5, 10});
    m_list->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_list->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
    m_list->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    if (CSystemData* system = System())
        LoadRegisterPage(*system, m_state);
    // The choice lists are filled before a record is shown, because ShowRecord can only select
    // entries that are already there. Minimum duration shares the prestore choices, and ShowRecord
    // and StoreRecord look it up in that same list.
    FillChoices(m_prestore, ChoiceEntries(PrestoreChoices()));
    FillChoices(m_minimum, ChoiceEntries(PrestoreChoices()));
    FillChoices(m_maximumDuration, ChoiceEntries(MaximumChoices()));
    FillChoices(m_port, ChoiceEntries(RegisterPortChoices()));
    FillChoices(m_speed, ChoiceEntries(SpeedChoices()));
    FillChoices(m_setting, {{QStringLiteral("N81"), 1}});
    FillChoices(m_type, ChoiceEntries(RegisterTypeChoices()), true);
    Connect();
    FillUnitCombo(m_unit, true);
    OnSelChangeUnit();
}

void CConfigRegister::LayOut()
{
    auto* fields = new QGridLayout;
    int row = 0;
    // Places a label and its field in the next row and remembers both in m_recordFields, so that
    // UpdateControls greys them together. Register and Enabled are added without it because they
    // follow other rules.
    const auto add = [&](const char* label, QWidget* field) {
        auto* text = new QLabel(QString::fromLatin1(label), this);
        fields->addWidget(text, row, 0);
        fields->addWidget(field, row++, 1);
        m_recordFields.push_back(text);
        m_recordFields.push_back(field);
        return text;
    };
    m_registerLabel = new QLabel(QStringLiteral("Register:"), this);
    fields->addWidget(m_registerLabel, row, 0);
    fields->addWidget(m_register, row++, 1);
    fields->addWidget(m_enabled, row++, 1);
    add("Name:", m_name);
    add("Camera:", m_camera);
    add("Com Port:", m_port);
    add("Speed:", m_speed);
    add("Setting:", m_setting);
    add("Register Type:", m_type);
    add("Start Of Receipt:", m_start);
    add("End Of Receipt:", m_end);
    add("Prestore Time:", m_prestore);
    add("Minimum Duration:", m_minimum);
    add("Maximum Duration:", m_maximumDuration);
    auto* output = new QGroupBox(QStringLiteral("Output Trigger"), this);
    auto* outputGrid = new QGridLayout(output);
    int line = 0;
    for (auto [label, combo] : std::initializer_list<std::pair<const char*, QComboBox*>>{
             {"Card:", m_outputCard}, {"Output:", m_output}, {"Duration:", m_outputDuration}}) {
        outputGrid->addWidget(new QLabel(QString::fromLatin1(label), output), line, 0);
        outputGrid->addWidget(combo, line++, 1);
    }
    output->setEnabled(false);
    fields->addWidget(output, row++, 0, 1, 2);
    fields->addWidget(m_saveRecord, row++, 1);
    // By now row is the first unused one (15: register, enabled, eleven fields, output group and
    // button take 0 to 14), so the stretch there takes the spare height and keeps the fields at
    // the top.
    fields->setRowStretch(row, 1);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Unit:"), this), 0, 0);
    top->addWidget(m_unit, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("Maximum Registers:"), this), 0, 2);
    top->addWidget(m_maximum, 0, 3);
    top->setColumnStretch(4, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_list, 3);
    body->addLayout(fields, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
    SetTabOrder({m_unit,    m_maximum,         m_list,       m_register, m_enabled,        m_name,      m_camera,
                 m_port,    m_speed,           m_setting,    m_type,     m_start,          m_end,       m_prestore,
                 m_minimum, m_maximumDuration, m_outputCard, m_output,   m_outputDuration, m_saveRecord});
}

void CConfigRegister::Connect()
{
    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    // The signal also fires when the code rebuilds the list or moves the selection. m_selecting
    // filters that out; otherwise restoring the old row after Cancel would run the selection
    // handling again.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_selecting)
            OnItemChangedList();
    });
    // clicked comes only from the operator, not from setChecked in ShowRecord, so this handler
    // needs no IsFilling test.
    connect(m_enabled, &QCheckBox::clicked, this, [this] {
        m_state.recordChanged = true;
        UpdateControls();
    });
    connect(m_saveRecord, &QPushButton::clicked, this, [this] { StoreRecord(false); });
    // textChanged is also emitted for setText, which is why OnRecordFieldChanged tests IsFilling.
    // The combo boxes use activated, which only the operator triggers.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(m_name), m_start, m_end})
        connect(edit, &QLineEdit::textChanged, this, [this] { OnRecordFieldChanged(); });
    for (QComboBox* combo : {m_camera, m_port, m_speed, m_setting, m_type, m_prestore, m_minimum, m_maximumDuration})
        connect(combo, &QComboBox::activated, this, [this] { OnRecordFieldChanged(); });
}

// A changed record of the unit shown is settled first: Cancel keeps that
// unit; the register fields then start empty for the new one.
void CConfigRegister::OnSelChangeUnit()
{
    // m_shownUnit is -1 on the first call from OnInitialUpdate, so nothing is asked then.
    // Afterwards m_state still names the old unit at this point, which is where StoreRecord has to
    // write.
    if (m_shownUnit >= 0 && !StoreRecord(true)) {
        CFilling filling(*this);
        SelectByData(m_unit, m_shownUnit, ENoMatch::KeepSelection);
        return;
    }
    m_state.unit = m_shownUnit = SelectedUnit(m_unit);
    m_state.reg = -1;
    m_state.recordChanged = false;
    {
        CFilling filling(*this);
        m_maximum->setText(m_state.unit >= 0 && System() ? QString::number(System()->GetRegisterCount(m_state.unit))
                                                         : QString());
        // The camera list belongs to the unit and must be filled before ShowRegisters and
        // ShowRecord, since both look cameras up in it.
        FillCameraCombo();
    }
    ShowRegisters();
    ShowRecord();
}

void CConfigRegister::FillCameraCombo()
{
    const int u = m_state.unit;
    const std::vector<std::pair<QString, int>> cameras = CameraEntries(System(), u);
    FillChoices(m_camera, cameras, true);
}

// Rebuilds the list rows from the page's copy, where row r is register r + 1, and passes on
// m_state.reg as the current row. An absent or unknown unit gives an empty list.
void CConfigRegister::ShowRegisters()
{
    m_selecting = true;
    std::vector<QStringList> rows;
    if (m_state.unit >= 0 && static_cast<size_t>(m_state.unit) < m_state.units.size()) {
        const std::vector<SRegisterEntry>& registers = m_state.units[static_cast<size_t>(m_state.unit)];
        for (size_t r = 0; r < registers.size(); ++r) {
            const int index = m_camera->findData(static_cast<int>(registers[r].settings.camera));
            const std::string camera = registers[r].exists && index >= 0 ? ToCore(m_camera->itemText(index)) : "???";
            QStringList cells;
            for (const std::string& cell : RegisterRowTexts(static_cast<int>(r) + 1, registers[r], camera))
                cells << FromCore(cell);
            rows.push_back(cells);
        }
    }
    ShowRecordRows(m_list, rows, m_state.reg);
    m_selecting = false;
    UpdateControls();
}

// Moves selection and mark to a row without running OnItemChangedList; -1 leaves no row selected.
void CConfigRegister::SelectListRow(int row)
{
    m_selecting = true;
    m_list->clearSelection();
    if (row >= 0)
        m_list->SetItemSelected(row, true);
    m_list->SetMarkedItem(row);
    m_selecting = false;
}

void CConfigRegister::OnItemChangedList()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    const int row = selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
    // A cleared selection is ignored, so the fields keep their record, and so is a click on the
    // row already shown, which would otherwise raise the question for no reason.
    if (row < 0 || row == m_state.reg)
        return;
    // m_state.reg still names the old register while its fields are stored. Going from row 2 to
    // row 5, Cancel puts the selection back on 2; Yes rebuilds the list for row 2, and only then
    // do m_state.reg and the selection move to 5.
    if (!StoreRecord(true)) {
        SelectListRow(m_state.reg);
        return;
    }
    m_state.reg = row;
    SelectListRow(row);
    ShowRecord();
}

// Loads the fields from the current register, or blanks them when there is none. Whatever was
// typed is overwritten and recordChanged is reset, so callers settle the old record with
// StoreRecord first.
void CConfigRegister::ShowRecord()
{
    {
        CFilling filling(*this);
        const SRegisterEntry* entry = m_state.Register();
        const SRegisterSettings settings = entry ? entry->settings : SRegisterSettings();
        m_register->setText(entry ? QString::number(m_state.reg + 1) : QString());
        m_enabled->setChecked(entry && settings.enabled);
        m_name->SetData(entry ? FromCore(settings.name) : QString());
        m_start->setText(entry ? FromCore(settings.startMarker) : QString());
        m_end->setText(entry ? FromCore(settings.endMarker) : QString());
        const auto select = [&](QComboBox* combo, uint32_t value) {
            // A value the list does not offer leaves the combo without a selection. Chosen then
            // yields nullopt in StoreRecord, so merely showing such a record does not replace the
            // value.
            SelectByData(combo, entry ? static_cast<int>(value) : -1, ENoMatch::ClearSelection);
        };
        select(m_camera, settings.camera);
        select(m_port, settings.comPort);
        select(m_speed, settings.baudRate);
        select(m_setting, settings.serialSetting);
        select(m_type, settings.printerType);
        m_prestore->setCurrentIndex(entry ? DurationChoice(PrestoreChoices(), static_cast<int>(settings.preStore))
                                          : -1);
        m_minimum->setCurrentIndex(entry ? DurationChoice(PrestoreChoices(), static_cast<int>(settings.minimumDuration))
                                         : -1);
        m_maximumDuration->setCurrentIndex(
            entry ? DurationChoice(MaximumChoices(), static_cast<int>(settings.maximumDuration)) : -1);
    }
    m_state.recordChanged = false;
    UpdateControls();
}

bool CConfigRegister::StoreRecord(bool ask)
{
    SRegisterEntry* entry = m_state.Register();
    // Nothing to store counts as success, so callers may go on; Cancel is the only way to get
    // false.
    if (!entry || !m_state.recordChanged || !entry->exists) {
        UpdateControls();
        return true;
    }
    if (ask) {
        const int answer =
            ShowMessageBox(this, QStringLiteral("The current register's data has changed.\r\nSave the register?"),
                           QStringLiteral("Register Changed"), MessageButtons::YesNoCancel, MessageIcon::Question);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDNO) {
            // No drops the flag but leaves the typed text in the fields. Both callers that ask go
            // on to ShowRecord, which replaces it.
            m_state.recordChanged = false;
            UpdateControls();
            return true;
        }
    }
    SRegisterFields fields;
    fields.enabled = m_enabled->isChecked();
    fields.name = ToCore(m_name->Data());
    // A list left without an entry (the value was one it does not offer)
    // keeps what the unit holds; so does a duration list left on the entry
    // it chose for the held value.
    fields.camera = Chosen(m_camera);
    fields.port = Chosen(m_port);
    fields.speed = Chosen(m_speed);
    fields.setting = Chosen(m_setting);
    fields.type = Chosen(m_type);
    fields.startMarker = ToCore(m_start->text());
    fields.endMarker = ToCore(m_end->text());
    // DurationChoice maps the held value to an entry again. If that gives index 2 and the combo
    // still stands on 2, the operator did not change it and nullopt is returned; on index 3 that
    // entry's data is returned.
    const auto duration = [](const QComboBox* combo, const SChoices& choices, uint32_t held) -> std::optional<int> {
        if (combo->currentIndex() < 0 || combo->currentIndex() == DurationChoice(choices, static_cast<int>(held)))
            return std::nullopt;
        return combo->currentData().toInt();
    };
    fields.preStore = duration(m_prestore, PrestoreChoices(), entry->settings.preStore);
    fields.minimumDuration = duration(m_minimum, PrestoreChoices(), entry->settings.minimumDuration);
    fields.maximumDuration = duration(m_maximumDuration, MaximumChoices(), entry->settings.maximumDuration);
    StoreRegisterFields(fields, entry->settings);
    m_state.recordChanged = false;
    // Redraws the list so that the row shows the values just stored.
    ShowRegisters();
    SetModified(true);
    UpdateControls();
    return true;
}

void CConfigRegister::OnRecordFieldChanged()
{
    if (IsFilling())
        return;
    m_state.recordChanged = true;
    UpdateControls();
}

void CConfigRegister::UpdateControls()
{
    m_unit->setEnabled(m_unit->count() > 1);
    const SRegisterEntry* entry = m_state.Register();
    const bool editable = entry && entry->exists;
    m_enabled->setEnabled(editable);
    // The fields follow the live state of the check box, not the stored setting: clearing Enabled
    // greys them at once, while the box itself stays usable for turning the register on again.
    for (QWidget* field : m_recordFields)
        field->setEnabled(editable && m_enabled->isChecked());
    m_saveRecord->setEnabled(m_state.recordChanged);
    m_registerLabel->setEnabled(entry != nullptr);
    m_register->setEnabled(entry != nullptr);
}

bool CConfigRegister::SaveData()
{
    ClearSaveFailures();
    CSystemData* system = System();
    if (!system)
        return false;
    // Fields edited but not yet stored go out with the rest.
    StoreRecord(false);
    // On failure the page stays marked as modified, and its copy keeps the edits for another
    // attempt.
    if (!SaveRegisterPage(*system, m_state, Failures()))
        return false;
    SetModified(false);
    return true;
}
