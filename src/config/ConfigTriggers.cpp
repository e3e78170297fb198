/*
 * Edits a working copy of each unit's trigger records: a list shows the records, and the fields
 * beside it show the selected one. OnInitialUpdate builds the page and reads the copies; from
 * there a row click or a unit change first runs StoreRecord, which turns changed fields into a
 * record, and then loads the new selection through ShowFields. m_current and m_row say which unit
 * and record the fields belong to, so a pending edit must be stored before either changes.
 * m_recordChanged marks such an edit.
 */
#include "config/ConfigTriggers.h"

#include "config/PageControls.h"
#include "config/RecordList.h"
#include "controls/SECMaskEditHex.h"
#include "site/model/SystemData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// preStore outranks fixedDuration: a record with both flags set is type 3, and one with neither is
// type 1.
int StorageType(const CTriggerData::STriggerRecord& record)
{
    return record.preStore ? 3 : record.fixedDuration ? 2 : 1;
}

// The three types share one duration value, so the label has to tell which meaning it has. A
// number other than 2 or 3 gets the maximum label.
const char* DurationLabel(int storageType)
{
    return storageType == 3 ? "Post Storage Duration:" : storageType == 2 ? "Fixed Duration:" : "Maximum Duration:";
}

// The cells must stay in the order of the column titles that OnInitialUpdate passes to
// SetUpRecordList. The duration goes into the column of its storage type and leaves the other two
// empty: a type 2 record of 30 shows 30 under "Fixed Dur" and nothing under "PostS Dur" or
// "Duration".
QStringList TriggerRowTexts(const CTriggerData::STriggerRecord& r)
{
    const int type = StorageType(r);
    const auto number = [](bool shown, int value) { return shown ? QString::number(value) : QString(); };
    QStringList cells = {QString::number(r.input),
                         YesNo(r.enabled),
                         YesNo(r.indexFileOnly),
                         YesNo(r.preStore),
                         number(type == 3, r.preStoreDuration),
                         number(type == 3, r.duration),
                         number(type == 2, r.duration),
                         number(type == 1, r.duration),
                         r.videoOutCamera == 0 ? QStringLiteral("None") : QString::number(r.videoOutCamera),
                         YesNo(r.dialBack)};
    for (uint8_t camera : r.cameras)
        cells << YesNo(camera);
    return cells;
}

// Turns list positions back into record values. A list without a choice is at -1, which the
// comparisons with 0 read as No or as no camera.
CTriggerData::STriggerRecord TriggerRecord(const STriggerFields& f)
{
    CTriggerData::STriggerRecord r;
    r.input = f.input + 1;
    r.enabled = f.enabled > 0;
    // This flag and preStore are derived from the one type, so at most one is set: type 2 gives
    // fixedDuration, type 3 preStore, type 1 neither.
    r.fixedDuration = f.storageType == 2;
    r.indexFileOnly = f.indexOnly > 0;
    r.duration = f.duration;
    r.preStore = f.storageType == 3;
    r.preStoreDuration = f.preDuration;
    // secondDuration has no field of its own and takes the duration too.
    r.secondDuration = f.duration;
    r.videoOutCamera = f.videoOut > 0 ? f.videoOut : 0;
    r.dialBack = f.dialBack > 0;
    for (size_t c = 0; c < 4; ++c)
        r.cameras[c] = f.cameras[c];
    return r;
}

CConfigTriggers::CConfigTriggers(CMainFrame& frame, QWidget* parent)
    : CConfigBase(147, QStringLiteral("Triggers"), frame, parent)
    , m_unit(new QComboBox(this))
    , m_list(new CTumbixListCtrl(this))
    , m_input(new QComboBox(this))
    , m_enabled(new QComboBox(this))
    , m_videoOut(new QComboBox(this))
    , m_dialBack(new QComboBox(this))
    , m_storageType(new QComboBox(this))
    , m_preDuration(MakeNumberEdit(this, 3))
    , m_duration(MakeNumberEdit(this, 3))
    , m_indexOnly(new QComboBox(this))
    , m_newRecord(MakeButton("New Record", this))
    , m_deleteRecord(MakeButton("Delete Record", this))
    , m_deleteAll(MakeButton("Delete All", this))
    , m_saveRecord(MakeButton("Save Record", this))
{
    setObjectName("triggers");
    for (size_t c = 0; c < m_cameras.size(); ++c)
        m_cameras[c] = new QCheckBox(QStringLiteral("Camera %1").arg(c + 1), this);
}

// The index is the unit number, since OnInitialUpdate adds one copy for each unit in order. A
// number outside the copies, such as the -1 of no unit, gives null.
const CTriggerData* CConfigTriggers::Copy(int unit) const
{
    return unit >= 0 && static_cast<size_t>(unit) < m_copies.size() ? &m_copies[static_cast<size_t>(unit)] : nullptr;
}

CTriggerData* CConfigTriggers::Current()
{
    return const_cast<CTriggerData*>(Copy(m_current));
}

void CConfigTriggers::OnInitialUpdate()
{
    // Held to the end of the method, so that OnChanged does not take the filling of the page for
    // edits.
    CFilling filling(*this);
    auto* fields = new QGridLayout;
    int row = 0;
    // Each call takes the next grid row; the label is returned so that it can be disabled or
    // reworded later.
    const auto add = [&](const char* label, QWidget* field) {
        auto* text = new QLabel(QString::fromLatin1(label), this);
        fields->addWidget(text, row, 0);
        fields->addWidget(field, row++, 1);
        return text;
    };
    add("Trigger Input:", m_input);
    for (auto [label, field] :
         std::initializer_list<std::pair<const char*, QWidget*>>{{"Enabled:", m_enabled},
                                                                 {"Video Out Camera:", m_videoOut},
                                                                 {"Dial Back:", m_dialBack},
                                                                 {"Storage Type:", m_storageType}}) {
        m_fields.push_back(add(label, field));
        m_fields.push_back(field);
    }
    // The pre duration and its label stay out of m_fields, as UpdateControls also shows and hides
    // them by storage type.
    m_preLabel = add("Pre Duration:", m_preDuration);
    m_durationLabel = add("Maximum Duration:", m_duration);
    m_fields.push_back(m_durationLabel);
    m_fields.push_back(m_duration);
    m_fields.push_back(add("Index File Only:", m_indexOnly));
    m_fields.push_back(m_indexOnly);
    for (QCheckBox* box : m_cameras)
        fields->addWidget(box, row++, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_newRecord, m_deleteRecord, m_deleteAll, m_saveRecord})
        buttons->addWidget(button);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Unit:"), this));
    top->addWidget(m_unit);
    top->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(m_list, 3);
    body->addLayout(fields, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    SetUpRecordList(m_list,
                    {"Input#", "Enabled", "Index File", "Pre Store", "PreS Dur", "PostS Dur", "Fixed Dur", "Duration",
                     "Vid Out Cam", "Dial Back", "Camera 1", "Camera 2", "Camera 3", "Camera 4"},
                    std::vector<unsigned>(14, 7));
    m_list->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_list->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
    m_list->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    if (CSystemData* system = System())
        for (int u = 0; u < system->GetUnitCount(); ++u) {
            // The copy is added before it is read, so positions in m_copies keep matching the unit
            // numbers.
            m_copies.emplace_back();
            system->GetTriggerData(u, &m_copies.back());
        }
    // "None" takes position 0, so in the video out list a camera's position equals its number.
    // ShowFields and TriggerRecord use the position directly and depend on this order.
    std::vector<std::pair<QString, int>> inputs, cameras = {{QStringLiteral("None"), 0}};
    for (int i = 1; i <= 8; ++i)
        inputs.emplace_back(QStringLiteral("Input %1").arg(i), i);
    for (int c = 1; c <= 6; ++c)
        cameras.emplace_back(QStringLiteral("Camera %1").arg(c), c);
    FillChoices(m_input, inputs);
    FillChoices(m_videoOut, cameras);
    for (QComboBox* combo : {m_enabled, m_dialBack, m_indexOnly})
        FillChoices(combo, {{QStringLiteral("No"), 0}, {QStringLiteral("Yes"), 1}});
    // Unlike the lists above, this one is selected and read by the attached value 1, 2 or 3, not
    // by position.
    FillChoices(m_storageType,
                {{QStringLiteral("Maximum Time"), 1},
                 {QStringLiteral("Fixed Time"), 2},
                 {QStringLiteral("Pre/Post Storage"), 3}},
                true);

    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    OnRowClick(m_list, this, [this](int clicked) { OnClickList(clicked); });
    for (QComboBox* combo : {m_enabled, m_videoOut, m_dialBack, m_indexOnly})
        connect(combo, &QComboBox::activated, this, [this] { OnChanged(); });
    connect(m_storageType, &QComboBox::activated, this, [this] {
        m_durationLabel->setText(QString::fromLatin1(DurationLabel(SelectedData(m_storageType, 1))));
        OnChanged();
    });
    // textChanged also fires when the program sets the text, while activated comes only from the
    // user; this is why OnChanged has to check IsFilling.
    for (SECMaskEditHex* edit : {m_preDuration, m_duration})
        connect(edit, &QLineEdit::textChanged, this, [this] { OnChanged(); });
    connect(m_saveRecord, &QPushButton::clicked, this, [this] { StoreRecord(); });
    FillUnitCombo(m_unit);
    // The copies and the unit list must be ready by now. m_current is still -1, so the store
    // inside this call finds no copy and writes nothing.
    OnSelChangeUnit();
}

void CConfigTriggers::OnSelChangeUnit()
{
    // Must run while m_current still names the old unit; after the next line the fields' record
    // would land in the new unit's copy.
    StoreRecord();
    m_current = SelectedUnit(m_unit);
    m_row = -1;
    ShowFields(nullptr);
    ShowRecords();
    UpdateControls();
}

void CConfigTriggers::ShowRecords()
{
    std::vector<QStringList> rows;
    if (const CTriggerData* copy = Current())
        for (const CTriggerData::STriggerRecord& record : copy->Records())
            rows.push_back(TriggerRowTexts(record));
    ShowRecordRows(m_list, rows, m_row);
}

// The record shown is replaced by the fields' record, which goes after the
// records of its input; the selection follows it.
void CConfigTriggers::StoreRecord()
{
    CTriggerData* copy = Current();
    // Without a change or a unit nothing is written, which lets callers run this without checking
    // first.
    if (m_recordChanged && copy) {
        STriggerFields fields;
        fields.input = m_input->currentIndex();
        fields.enabled = m_enabled->currentIndex();
        fields.videoOut = m_videoOut->currentIndex();
        fields.dialBack = m_dialBack->currentIndex();
        fields.indexOnly = m_indexOnly->currentIndex();
        fields.storageType = SelectedData(m_storageType, 1);
        fields.preDuration = EditNumber(m_preDuration);
        fields.duration = EditNumber(m_duration);
        for (size_t c = 0; c < 4; ++c)
            fields.cameras[c] = m_cameras[c]->isChecked();
        // The row has to be taken from AddRecord because the record can move. With inputs 1, 1, 2
        // and row 0 edited, the delete leaves 1, 2, the new record goes in at index 1, and m_row
        // becomes 1.
        if (m_row >= 0)
            copy->DeleteRecord(m_row);
        const int index = copy->AddRecord(TriggerRecord(fields));
        if (m_row >= 0)
            m_row = index;
        ShowRecords();
    }
    m_recordChanged = false;
    UpdateControls();
}

void CConfigTriggers::OnClickList(int row)
{
    if (row == m_row)
        return;
    const CTriggerData* copy = Current();
    CTriggerData::STriggerRecord clicked;
    // Read before the store, because row may name another record afterwards. If A in row 0 was
    // edited and B in row 1, of the same input, is clicked, the store leaves B before A, and the
    // search below finds B at row 0.
    const bool read = copy && copy->GetRecord(row, clicked);
    StoreRecord();
    // The store may move records: the clicked record is found again.
    m_row = -1;
    // The loop does not stop at a match, so among equal records the last one is selected.
    if (read && copy)
        for (size_t i = 0; i < copy->Records().size(); ++i)
            if (copy->Records()[i] == clicked)
                m_row = static_cast<int>(i);
    ShowRecords();
    CTriggerData::STriggerRecord record;
    ShowFields(copy && copy->GetRecord(m_row, record) ? &record : nullptr);
    SetModified(false);
    UpdateControls();
}

// Null clears the fields: index -1 leaves a combo box without a choice, and the camera boxes are
// unchecked.
void CConfigTriggers::ShowFields(const CTriggerData::STriggerRecord* r)
{
    CFilling filling(*this);
    m_input->setCurrentIndex(r ? r->input - 1 : -1);
    m_enabled->setCurrentIndex(r ? (r->enabled ? 1 : 0) : -1);
    m_dialBack->setCurrentIndex(r ? (r->dialBack ? 1 : 0) : -1);
    m_indexOnly->setCurrentIndex(r ? (r->indexFileOnly ? 1 : 0) : -1);
    m_videoOut->setCurrentIndex(r ? r->videoOutCamera : -1);
    if (r) {
        ShowNumber(m_preDuration, r->preStoreDuration);
        ShowNumber(m_duration, r->duration);
    } else {
        ClearNumber(m_preDuration);
        ClearNumber(m_duration);
    }
    for (size_t c = 0; c < 4; ++c)
        m_cameras[c]->setChecked(r && r->cameras[c]);
    // Without a record the label falls back to type 1, but the selection is given -1, which no
    // item carries, so the list shows no choice.
    const int type = r ? StorageType(*r) : 1;
    m_durationLabel->setText(QString::fromLatin1(DurationLabel(type)));
    SelectByData(m_storageType, r ? type : -1, ENoMatch::ClearSelection);
    // The fields now match the record, so there is nothing to store.
    m_recordChanged = false;
}

void CConfigTriggers::OnChanged()
{
    if (IsFilling())
        return;
    m_recordChanged = true;
    SetModified(true);
    UpdateControls();
}

void CConfigTriggers::UpdateControls()
{
    m_unit->setEnabled(m_unit->count() > 1);
    const bool shown = m_row >= 0;
    for (QWidget* field : m_fields)
        field->setEnabled(shown);
    // The fallback 0 is no storage type, so an empty selection hides the pre duration.
    const bool prePost = SelectedData(m_storageType, 0) == 3;
    m_preLabel->setVisible(prePost);
    m_preDuration->setVisible(prePost);
    m_preLabel->setEnabled(shown);
    m_preDuration->setEnabled(shown);
    m_saveRecord->setEnabled(shown);
    // The input can be seen but not changed, so an edited record keeps its input; the camera boxes
    // below are likewise display only.
    m_input->setEnabled(false);
    for (QWidget* widget : {static_cast<QWidget*>(m_newRecord), static_cast<QWidget*>(m_deleteRecord),
                            static_cast<QWidget*>(m_deleteAll)})
        widget->setEnabled(false);
    for (QCheckBox* box : m_cameras)
        box->setEnabled(false);
}

bool CConfigTriggers::SaveData()
{
    // Only the modified flag is reset; m_copies keeps the stored edits.
    SetModified(false);
    return true;
}
