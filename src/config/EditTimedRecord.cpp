/*
 * Edits one timed record through four members that hold its values: SetRecord fills them,
 * InitDialog shows them, StoreValues reads the controls back and GetRecord builds a new record
 * from them. SetRecord has to run before InitDialog, because the controls take their values only
 * there. Until StoreValues runs, GetRecord returns the values set before, whatever the controls
 * show.
 */
#include "config/EditTimedRecord.h"

#include "config/CameraPicker.h"
#include "config/PageControls.h"
#include "config/RecordTexts.h"
#include "controls/TimeEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>

CEditTimedRecord::CEditTimedRecord(CSystemData* system, QWidget* parent)
    : CRecordEditor(system, QStringLiteral("Edit Timed Record"), parent)
    , m_dayCombo(new QComboBox(this))
    , m_startEdit(new CTimeEdit(this))
    , m_endEdit(new CTimeEdit(this))
{
    Fields()->addWidget(new QLabel(QStringLiteral("Day:"), this), 0, 0);
    Fields()->addWidget(m_dayCombo, 0, 1);
    Fields()->addWidget(new QLabel(QStringLiteral("Start (hh:mm):"), this), 1, 0);
    Fields()->addWidget(m_startEdit, 1, 1);
    Fields()->addWidget(new QLabel(QStringLiteral("End (hh:mm):"), this), 2, 0);
    Fields()->addWidget(m_endEdit, 2, 1);
    SetUpTime(m_startEdit, "HH:mm", false);
    SetUpTime(m_endEdit, "HH:mm", false);
    // CanAccept compares the two times, so a change to either one has to recheck OK.
    for (QTimeEdit* edit : {m_startEdit, m_endEdit})
        connect(edit, &QTimeEdit::timeChanged, this, [this] { UpdateOk(); });
}

void CEditTimedRecord::SetRecord(const STimedHistoryRecord& record)
{
    m_day = record.day;
    m_start = QTime(record.start.GetHours(), record.start.GetMinutes());
    m_end = QTime(record.end.GetHours(), record.end.GetMinutes());
    m_cameras = record.cameras;
}

STimedHistoryRecord CEditTimedRecord::GetRecord() const
{
    STimedHistoryRecord record;
    record.day = m_day;
    // Only hours and minutes are kept; seconds are written as zero.
    record.start = CDateTimeSpan(0, m_start.hour(), m_start.minute(), 0);
    record.end = CDateTimeSpan(0, m_end.hour(), m_end.minute(), 0);
    record.cameras = m_cameras;
    return record;
}

void CEditTimedRecord::InitDialog()
{
    if (m_newRecord)
        setWindowTitle(QStringLiteral("New Timed Record"));
    std::vector<std::pair<QString, int>> days;
    for (int code = 0; code <= 9; ++code)
        days.emplace_back(QString::fromLatin1(DayCodeText(code).c_str()), code);
    FillChoices(m_dayCombo, days);
    // A day code outside 0 to 9 leaves nothing selected.
    SelectByData(m_dayCombo, m_day, ENoMatch::ClearSelection);
    m_startEdit->setTime(m_start);
    m_endEdit->setTime(m_end);
    FillPicker(m_cameras);
}

bool CEditTimedRecord::CanAccept() const
{
    // Equal times are refused too: 08:00 to 08:00 fails, and so does 22:00 to 06:00, which needs
    // two records.
    return CRecordEditor::CanAccept() && m_endEdit->time() > m_startEdit->time();
}

void CEditTimedRecord::StoreValues()
{
    m_day = SelectedData(m_dayCombo, m_day);
    m_start = m_startEdit->time();
    m_end = m_endEdit->time();
    m_cameras = Picker()->Cameras();
}
