/*
 * Edits one triggered record in m_record, which starts as a new record and is replaced by
 * SetRecord. InitDialog copies it to the controls and StoreValues writes the controls back over
 * it, so GetRecord shows edits only after StoreValues. The four span functions convert between
 * record spans and the time controls. The input list depends on the chosen card and is filled
 * again when the card changes.
 */
#include "config/EditTriggeredRecord.h"

#include "config/CameraPicker.h"
#include "config/PageControls.h"
#include "controls/TimeEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>

// Days and hours are dropped: a span of 1:02:03 shows as 02:03, and storing it back gives 0:02:03.
QTime MinutesSecondsTime(const CDateTimeSpan& span)
{
    return QTime(0, span.GetMinutes(), span.GetSeconds());
}

// Days are dropped, as a QTime holds less than 24 hours.
QTime HoursMinutesSecondsTime(const CDateTimeSpan& span)
{
    return QTime(span.GetHours(), span.GetMinutes(), span.GetSeconds());
}

CDateTimeSpan MinutesSecondsSpan(const QTime& time)
{
    return CDateTimeSpan(0, 0, time.minute(), time.second());
}

CDateTimeSpan HoursMinutesSecondsSpan(const QTime& time)
{
    return CDateTimeSpan(0, time.hour(), time.minute(), time.second());
}

// A new record opens on card 1, input 1, active low, all times zero.
STriggeredHistoryRecord CEditTriggeredRecord::NewRecord()
{
    STriggeredHistoryRecord record;
    record.card = record.input = 1;
    return record;
}

CEditTriggeredRecord::CEditTriggeredRecord(CSystemData* system, QWidget* parent)
    : CRecordEditor(system, QStringLiteral("Edit Triggered Record"), parent)
    , m_cardCombo(new QComboBox(this))
    , m_inputCombo(new QComboBox(this))
    , m_activeCombo(new QComboBox(this))
    , m_preEdit(new CTimeEdit(this))
    , m_minimumEdit(new CTimeEdit(this))
    , m_postEdit(new CTimeEdit(this))
{
    int row = 0;
    // The list order is the row order; row goes up only with the field, so a label and its field
    // share a row.
    for (auto [label, field] :
         std::initializer_list<std::pair<const char*, QWidget*>>{{"Card:", m_cardCombo},
                                                                 {"Input:", m_inputCombo},
                                                                 {"Active:", m_activeCombo},
                                                                 {"Pre-Store (mm:ss):", m_preEdit},
                                                                 {"Minimum Time (hh:mm:ss):", m_minimumEdit},
                                                                 {"Post-Store (mm:ss):", m_postEdit}}) {
        Fields()->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        Fields()->addWidget(field, row++, 1);
    }
    SetUpTime(m_preEdit, "mm:ss", true);
    SetUpTime(m_minimumEdit, "HH:mm:ss", false);
    SetUpTime(m_postEdit, "mm:ss", true);
    // The activated signal comes from a user's choice, not from a selection made in code, so
    // InitDialog fills the inputs itself. The input chosen so far is passed on so that it can stay
    // selected.
    connect(m_cardCombo, &QComboBox::activated, this,
            [this] { FillInputCombo(m_inputCombo, SelectedData(m_cardCombo, 1), SelectedData(m_inputCombo, 0)); });
}

void CEditTriggeredRecord::InitDialog()
{
    setWindowTitle(m_newRecord ? QStringLiteral("New Triggered Record") : QStringLiteral("Edit Triggered Record"));
    FillCardCombo(m_cardCombo, m_record.card);
    // The card list comes first, because the inputs are those of the card it really shows.
    FillInputCombo(m_inputCombo, SelectedData(m_cardCombo, m_record.card), m_record.input);
    FillChoices(m_activeCombo, {{QStringLiteral("High"), 1}, {QStringLiteral("Low"), 0}}, true);
    // Any nonzero level shows as High and is stored back as 1.
    SelectByData(m_activeCombo, m_record.active ? 1 : 0, ENoMatch::ClearSelection);
    m_preEdit->setTime(MinutesSecondsTime(m_record.preStore));
    m_minimumEdit->setTime(HoursMinutesSecondsTime(m_record.minimumTime));
    m_postEdit->setTime(MinutesSecondsTime(m_record.postStore));
    FillPicker(m_record.cameras);
}

void CEditTriggeredRecord::StoreValues()
{
    // With nothing selected, the record keeps its old value.
    m_record.card = SelectedData(m_cardCombo, m_record.card);
    m_record.input = SelectedData(m_inputCombo, m_record.input);
    m_record.active = SelectedData(m_activeCombo, m_record.active) ? 1 : 0;
    m_record.preStore = MinutesSecondsSpan(m_preEdit->time());
    m_record.minimumTime = HoursMinutesSecondsSpan(m_minimumEdit->time());
    m_record.postStore = MinutesSecondsSpan(m_postEdit->time());
    m_record.cameras = Picker()->Cameras();
}
