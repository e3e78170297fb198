/*
 * Edits the weekly recording times of each unit in m_copies, one copy per unit, taken from the
 * system when the page opens. A record is shown either because its row was clicked (m_row >= 0) or
 * because a new one is being entered (m_newMode with m_row at -1). Edits only set m_editPending;
 * CommitEdit later writes the fields into the current copy. It must therefore run before m_current
 * or m_row moves on, as the unit, row and new-record handlers do.
 */
#include "config/ConfigTimedRecording.h"

#include "config/PageControls.h"
#include "config/RecordList.h"
#include "controls/TimeEdit.h"
#include "site/model/SystemData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// The position is the day number used in the records, 0 for Sunday to 6 for Saturday, so the order
// must not change.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The page's times fall on 1999-01-01; only the time of day counts.
CDateTime OnPageDate(const QTime& time)
{
    return CDateTime(1999, 1, 1, time.hour(), time.minute(), time.second());
}

// Pads both parts to two digits, so five past eight reads "08:05"; seconds are not shown.
QString TimeText(int64_t value)
{
    const CDateTime time = CTimedRecordingData::FromTimeValue(value);
    return QStringLiteral("%1:%2").arg(time.GetHour(), 2, 10, QChar('0')).arg(time.GetMinute(), 2, 10, QChar('0'));
}

} // namespace

CConfigTimedRecording::CConfigTimedRecording(CMainFrame& frame, QWidget* parent)
    : CConfigBase(146, QStringLiteral("Timed Recording"), frame, parent)
    , m_unit(new QComboBox(this))
    , m_list(new CTumbixListCtrl(this))
    , m_day(new QComboBox(this))
    , m_start(new CTimeEdit(this))
    , m_end(new CTimeEdit(this))
    , m_newRecord(MakeButton("New Record", this))
    , m_saveRecord(MakeButton("Save Record", this))
    , m_deleteRecord(MakeButton("Delete Record", this))
    , m_wholeDay(MakeButton("24hr Recording", this))
    , m_deleteAll(MakeButton("Delete All", this))
{
    setObjectName("timedRecording");
    for (size_t c = 0; c < m_cameras.size(); ++c)
        m_cameras[c] = new QCheckBox(QStringLiteral("Camera %1").arg(c + 1), this);
}

// Returns null for a unit outside the copies, including -1 for no selection: with two copies,
// units 0 and 1 are valid and 2 gives null. Callers test the pointer instead of the index.
const CTimedRecordingData* CConfigTimedRecording::Copy(int unit) const
{
    return unit >= 0 && static_cast<size_t>(unit) < m_copies.size() ? &m_copies[static_cast<size_t>(unit)] : nullptr;
}

CTimedRecordingData* CConfigTimedRecording::Current()
{
    // Casting away const is legitimate because this method is not const and the copy belongs to
    // this very object; it avoids a second range check.
    return const_cast<CTimedRecordingData*>(Copy(m_current));
}

void CConfigTimedRecording::OnInitialUpdate()
{
    CFilling filling(*this);
    for (QTimeEdit* edit : {m_start, m_end}) {
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        // Qt shows a special value text only while the control is at its minimum. ShowTime blanks
        // a control by setting 00:00, so the minimum has to stay at 00:00.
        edit->setTimeRange(QTime(0, 0), QTime(23, 59, 59));
        ShowTime(edit, nullptr);
    }
    auto* fields = new QGridLayout;
    int row = 0;
    for (auto [label, field] : std::initializer_list<std::pair<const char*, QWidget*>>{
             {"Day Of Week:", m_day}, {"Start Time:", m_start}, {"End Time:", m_end}}) {
        auto* text = new QLabel(QString::fromLatin1(label), this);
        fields->addWidget(text, row, 0);
        fields->addWidget(field, row++, 1);
        m_fields.push_back(text);
        m_fields.push_back(field);
    }
    for (QCheckBox* box : m_cameras)
        fields->addWidget(box, row++, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_newRecord, m_saveRecord, m_deleteRecord, m_wholeDay, m_deleteAll})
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

    SetUpRecordList(m_list, {"Day", "Start Time", "End Time", "Camera 1", "Camera 2", "Camera 3", "Camera 4"},
                    {26, 17, 17, 10, 10, 10, 10});
    m_list->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_list->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
    m_list->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    if (CSystemData* system = System())
        for (int u = 0; u < system->GetUnitCount(); ++u) {
            m_copies.emplace_back();
            system->GetTimedRecordingData(u, &m_copies.back());
        }
    std::vector<std::pair<QString, int>> days;
    for (int d = 0; d < 7; ++d)
        days.emplace_back(QString::fromLatin1(kDayNames[d]), d);
    FillChoices(m_day, days);

    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    OnRowClick(m_list, this, [this](int clicked) { OnClickList(clicked); });
    connect(m_day, &QComboBox::activated, this, [this](int index) {
        // activated also fires when the same day is picked again; comparing with m_chosenDay keeps
        // that from counting as an edit.
        if (index != m_chosenDay) {
            m_chosenDay = index;
            OnEdited();
        }
    });
    for (QTimeEdit* edit : {m_start, m_end})
        connect(edit, &QTimeEdit::timeChanged, this, [this, edit] {
            // timeChanged is emitted for changes by the code as well, so loading a record must not
            // look like an edit.
            if (IsFilling())
                return;
            // Once the operator sets a time the placeholder has to go, or a genuine 00:00 would
            // still read "__:__".
            edit->setSpecialValueText(QString());
            OnEdited();
        });
    for (QCheckBox* box : m_cameras)
        connect(box, &QCheckBox::clicked, this, [this] { OnEdited(); });
    connect(m_newRecord, &QPushButton::clicked, this, [this] { OnNewRecord(); });
    connect(m_saveRecord, &QPushButton::clicked, this, [this] {
        // No row is about to be selected here, so -1 is passed and the adjusted value is not used.
        int follow = -1;
        CommitEdit(follow);
        UpdateControls();
    });
    connect(m_deleteRecord, &QPushButton::clicked, this, [this] { OnDeleteRecord(); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    connect(m_wholeDay, &QPushButton::clicked, this, [this] { On24HourRecording(); });
    FillUnitCombo(m_unit);
    OnSelChangeUnit();
}

// A blank time control shows "__:__" until a time is set.
void CConfigTimedRecording::ShowTime(QTimeEdit* edit, const QTime* time)
{
    CFilling filling(*this);
    // A null time means blank: the placeholder is set together with the minimum time that makes it
    // appear. A given time clears the placeholder first, so midnight shows as 00:00.
    edit->setSpecialValueText(time ? QString() : QStringLiteral("__:__"));
    edit->setTime(time ? *time : QTime(0, 0));
}

void CConfigTimedRecording::ShowRecords()
{
    std::vector<QStringList> rows;
    if (const CTimedRecordingData* copy = Current())
        for (const CTimedRecordingData::STimeRecord& r : copy->Records()) {
            QStringList cells = {r.day >= 0 && r.day < 7 ? QString::fromLatin1(kDayNames[r.day])
                                                         : QStringLiteral("???"),
                                 TimeText(r.start), TimeText(r.end)};
            for (bool camera : r.cameras)
                cells << (camera ? QStringLiteral("Yes") : QStringLiteral("No"));
            rows.push_back(cells);
        }
    ShowRecordRows(m_list, rows, m_row);
}

// Stores a pending edit by deleting the old record and adding a new one, whose index AddRecord
// returns. Rows can shift in the process, so follow carries the row the caller wants next. With
// row 1 edited and follow 3, the delete makes it 2; if the record lands at 2 or before, follow
// goes back to 3, and if it lands at 3 it stays 2.
void CConfigTimedRecording::CommitEdit(int& follow)
{
    if (!m_editPending)
        return;
    // Cleared first, so the same edit cannot be stored twice.
    m_editPending = false;
    CTimedRecordingData* copy = Current();
    if (!copy)
        return;
    const int edited = m_row;
    if (edited >= 0) {
        copy->DeleteRecord(edited);
        if (follow > edited)
            --follow;
    }
    // If no day is selected, the index -1 becomes 0, which is Sunday.
    const int index = copy->AddRecord(std::max(0, m_day->currentIndex()), OnPageDate(m_start->time()),
                                      OnPageDate(m_end->time()), m_cameras[0]->isChecked(), m_cameras[1]->isChecked(),
                                      m_cameras[2]->isChecked(), m_cameras[3]->isChecked());
    if (follow >= index)
        ++follow;
    // The fields go on showing the record they were stored into; in
    // new-record mode each commit adds another.
    if (edited >= 0)
        m_row = index;
    ShowRecords();
}

void CConfigTimedRecording::OnSelChangeUnit()
{
    int follow = -1;
    // Runs while m_current still names the old unit, so the edit ends up in that unit's copy.
    CommitEdit(follow);
    m_current = SelectedUnit(m_unit);
    m_row = -1;
    m_newMode = false;
    ClearFields();
    ShowRecords();
    UpdateControls();
}

void CConfigTimedRecording::OnClickList(int row)
{
    if (row == m_row)
        return;
    int follow = row;
    // Storing the edit may move the clicked record, so m_row takes the adjusted follow and not the
    // row that was clicked.
    CommitEdit(follow);
    m_row = follow;
    m_newMode = false;
    // CommitEdit may have drawn the list with the former m_row, and draws nothing if no edit was
    // pending, so the list is drawn again for the new row.
    ShowRecords();
    int day = 0;
    CDateTime start, end;
    bool cameras[4] = {false, false, false, false};
    const CTimedRecordingData* copy = Current();
    if (copy && copy->GetRecordOleTimes(m_row, day, start, end, cameras)) {
        CFilling filling(*this);
        m_day->setCurrentIndex(day >= 0 && day < 7 ? day : -1);
        m_chosenDay = m_day->currentIndex();
        // Only hours and minutes are taken over, so the seconds become 0.
        const QTime startTime(start.GetHour(), start.GetMinute());
        const QTime endTime(end.GetHour(), end.GetMinute());
        ShowTime(m_start, &startTime);
        ShowTime(m_end, &endTime);
        for (size_t c = 0; c < 4; ++c)
            m_cameras[c]->setChecked(cameras[c]);
    } else {
        ClearFields();
    }
    SetModified(false);
    UpdateControls();
}

// Every edit of a field ends up here. It only marks the edit as pending; the copy is untouched
// until CommitEdit.
void CConfigTimedRecording::OnEdited()
{
    if (IsFilling())
        return;
    m_editPending = true;
    SetModified(true);
    UpdateControls();
}

// Stores any pending edit, then offers a whole Sunday, 00:00 to 23:59 with all cameras ticked, as
// a starting point.
void CConfigTimedRecording::OnNewRecord()
{
    int follow = -1;
    CommitEdit(follow);
    m_row = -1;
    m_newMode = true;
    {
        CFilling filling(*this);
        m_day->setCurrentIndex(0);
        // Matches the day preselected above, so picking Sunday again is no edit.
        m_chosenDay = 0;
        const QTime start(0, 0), end(23, 59);
        ShowTime(m_start, &start);
        ShowTime(m_end, &end);
        for (QCheckBox* box : m_cameras)
            box->setChecked(true);
    }
    // The suggested values alone are not an edit. Until the operator changes one, leaving the new
    // record adds nothing, and UpdateControls keeps Save Record and Delete Record disabled.
    m_editPending = false;
    ShowRecords();
    UpdateControls();
}

void CConfigTimedRecording::ClearFields()
{
    CFilling filling(*this);
    m_day->setCurrentIndex(-1);
    // No combo entry has index -1, so whichever day is picked next counts as a change.
    m_chosenDay = -1;
    ShowTime(m_start, nullptr);
    ShowTime(m_end, nullptr);
    for (QCheckBox* box : m_cameras)
        box->setChecked(false);
}

void CConfigTimedRecording::OnDeleteRecord()
{
    CTimedRecordingData* copy = Current();
    if (!copy || (m_row < 0 && !m_newMode))
        return;
    // In new-record mode there is no stored row to delete; the steps below just discard what was
    // entered.
    if (m_row >= 0)
        copy->DeleteRecord(m_row);
    m_row = -1;
    ClearFields();
    SetModified(true);
    // A pending edit has to be dropped too, or the next CommitEdit would add the deleted record
    // again.
    m_editPending = m_newMode = false;
    ShowRecords();
    UpdateControls();
}

void CConfigTimedRecording::OnDeleteAll()
{
    CTimedRecordingData* copy = Current();
    if (!copy)
        return;
    // The remaining records move down after each delete, so index 0 is deleted until DeleteRecord
    // reports that nothing is left.
    while (copy->DeleteRecord(0)) {
    }
    m_row = -1;
    ClearFields();
    SetModified(true);
    m_editPending = m_newMode = false;
    ShowRecords();
    UpdateControls();
}

void CConfigTimedRecording::On24HourRecording()
{
    CTimedRecordingData* copy = Current();
    if (!copy)
        return;
    // Also resets the row, the pending edit and new-record mode, so no half-entered record can
    // join the seven added below, one for each day from 00:00 to 23:59.
    OnDeleteAll();
    for (int day = 0; day < 7; ++day)
        copy->AddRecord(day, OnPageDate(QTime(0, 0)), OnPageDate(QTime(23, 59)), true, true, true, true);
    // OnDeleteAll has already drawn the list empty, so it is drawn again with the new records.
    ShowRecords();
}

void CConfigTimedRecording::UpdateControls()
{
    m_unit->setEnabled(m_unit->count() > 1);
    const bool shown = m_row >= 0 || m_newMode;
    for (QWidget* field : m_fields)
        field->setEnabled(shown);
    for (QCheckBox* box : m_cameras)
        box->setEnabled(false);
    // A selected row can be saved or deleted at once, a new record only after its first edit.
    const bool recordCommands = m_row >= 0 || (m_newMode && m_editPending);
    m_saveRecord->setEnabled(recordCommands);
    m_deleteRecord->setEnabled(recordCommands);
}

bool CConfigTimedRecording::SaveData()
{
    SetModified(false);
    return true;
}
