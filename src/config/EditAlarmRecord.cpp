/*
 * Moves an alarm record between m_record and the dialog's fields: InitDialog fills the fields from
 * it and StoreValues writes them back. The choice lists are selected and read by the value
 * attached to each item, not by position. The inputs offered depend on the chosen card, and the
 * video-out cameras on the unit's stored camera names.
 */
#include "config/EditAlarmRecord.h"

#include "config/AlarmPageState.h"
#include "config/CameraPicker.h"
#include "config/EditTriggeredRecord.h"
#include "config/PageControls.h"
#include "config/RecordTexts.h"
#include "controls/TimeEdit.h"
#include "framework/TextCodec.h"
#include "site/model/SystemData.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>

// A new record opens enabled, on card 1, input 1, active low, all times
// zero, no dial back and no video-out camera.
SAlarmRecord CEditAlarmRecord::NewRecord()
{
    SAlarmRecord record;
    record.enabled = true;
    record.card = record.input = 1;
    return record;
}

CEditAlarmRecord::CEditAlarmRecord(CSystemData* system, QWidget* parent)
    : CRecordEditor(system, QStringLiteral("Edit Alarm Record"), parent)
    , m_name(new QLineEdit(this))
    , m_enabled(new QComboBox(this))
    , m_card(new QComboBox(this))
    , m_input(new QComboBox(this))
    , m_active(new QComboBox(this))
    , m_pre(new CTimeEdit(this))
    , m_minimum(new CTimeEdit(this))
    , m_maximum(new CTimeEdit(this))
    , m_post(new CTimeEdit(this))
    , m_dialBack(new QComboBox(this))
    , m_videoOut(new QComboBox(this))
{
    int row = 0;
    for (auto [label, field] :
         std::initializer_list<std::pair<const char*, QWidget*>>{{"Name:", m_name},
                                                                 {"Enabled:", m_enabled},
                                                                 {"Card:", m_card},
                                                                 {"Input:", m_input},
                                                                 {"Active (High/Low):", m_active},
                                                                 {"Pre-Store (mm:ss):", m_pre},
                                                                 {"Minimum Time (hh:mm:ss):", m_minimum},
                                                                 {"Maximum Time (hh:mm:ss):", m_maximum},
                                                                 {"Post-Store (mm:ss):", m_post},
                                                                 {"Dialback:", m_dialBack},
                                                                 {"Video Out Camera:", m_videoOut}}) {
        Fields()->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        Fields()->addWidget(field, row++, 1);
    }
    m_name->setMaxLength(kMaxAlarmRecordName);
    SetUpTime(m_pre, "mm:ss", true);
    SetUpTime(m_minimum, "HH:mm:ss", false);
    SetUpTime(m_maximum, "HH:mm:ss", false);
    SetUpTime(m_post, "mm:ss", true);
    // The inputs depend on the card, so a new card refills them. The arguments are evaluated
    // before the call, so the input chosen so far is read before its list is rebuilt.
    connect(m_card, &QComboBox::activated, this,
            [this] { FillInputCombo(m_input, SelectedData(m_card, 1), SelectedData(m_input, 0)); });
}

void CEditAlarmRecord::InitDialog()
{
    if (m_newRecord)
        setWindowTitle(QStringLiteral("New Triggered Record"));
    m_name->setText(FromCore(m_record.name));
    // Selecting by the values 1 and 0 makes the result independent of where Yes and No stand in
    // the list.
    const auto yesNo = [](QComboBox* combo, bool value) {
        FillChoices(combo, {{QStringLiteral("Yes"), 1}, {QStringLiteral("No"), 0}}, true);
        SelectByData(combo, value ? 1 : 0, ENoMatch::ClearSelection);
    };
    yesNo(m_enabled, m_record.enabled);
    FillCardCombo(m_card, m_record.card);
    // Needs the card list filled first, since it asks that list which card is selected; the
    // record's own card serves when none is.
    FillInputCombo(m_input, SelectedData(m_card, m_record.card), m_record.input);
    FillChoices(m_active, {{QStringLiteral("High"), 1}, {QStringLiteral("Low"), 0}}, true);
    SelectByData(m_active, m_record.active ? 1 : 0, ENoMatch::ClearSelection);
    yesNo(m_dialBack, m_record.dialBack != 0);
    FillVideoOutCombo();
    m_pre->setTime(MinutesSecondsTime(m_record.preStore));
    m_minimum->setTime(HoursMinutesSecondsTime(m_record.minimumTime));
    m_maximum->setTime(HoursMinutesSecondsTime(m_record.maximumTime));
    m_post->setTime(MinutesSecondsTime(m_record.postStore));
    FillPicker(m_record.cameras);
}

// "(None)", then the unit's cameras that have a stored name; a stored
// camera without one is offered by its number, so that OK keeps it.
void CEditAlarmRecord::FillVideoOutCombo()
{
    std::vector<std::pair<QString, int>> cameras;
    // A record without a camera counts as offered from the start, because "(None)" is added below
    // with the value 0.
    bool offered = m_record.videoOutCamera == 0;
    // Without a system no names can be looked up, and only the record's own camera, if it has one,
    // is listed.
    if (m_system)
        for (int card = 1; card <= m_system->GetCardCount(m_unit); ++card)
            for (int channel = 1; channel <= m_system->GetChannelCount(m_unit, card); ++channel)
                for (int camera = 1; camera <= m_system->GetCameraCount(m_unit, card, channel); ++camera) {
                    std::string name;
                    if (!m_system->GetCameraName(m_unit, card, channel, camera, name) || name.empty())
                        continue;
                    // The card goes into the hundreds, the channel into the tens and the camera
                    // into the units: card 2, channel 1, camera 4 gives 214. videoOutCamera holds
                    // the same form, which the comparison below needs.
                    const int number = card * 100 + channel * 10 + camera;
                    cameras.emplace_back(FromCore(name), number);
                    offered = offered || number == m_record.videoOutCamera;
                }
    if (!offered)
        cameras.emplace_back(
            FromCore(CameraNumberText(m_system, m_unit, static_cast<uint32_t>(m_record.videoOutCamera))),
            m_record.videoOutCamera);
    FillChoices(m_videoOut, cameras, true);
    // Inserted after the fill, so that it heads the list whatever order the cameras have.
    m_videoOut->insertItem(0, QStringLiteral("(None)"), 0);
    SelectByData(m_videoOut, m_record.videoOutCamera, ENoMatch::ClearSelection);
}

// Each list passes the record's present value as the fallback, so a list without a selection does
// not replace it with an arbitrary one.
void CEditAlarmRecord::StoreValues()
{
    m_record.enabled = SelectedData(m_enabled, m_record.enabled ? 1 : 0) != 0;
    m_record.name = ToCore(m_name->text());
    m_record.card = SelectedData(m_card, m_record.card);
    m_record.input = SelectedData(m_input, m_record.input);
    m_record.active = SelectedData(m_active, m_record.active) ? 1 : 0;
    // Reduced to 1 or 0: a dialBack of 5 is shown as Yes and comes back as 1.
    m_record.dialBack = SelectedData(m_dialBack, m_record.dialBack) ? 1 : 0;
    m_record.videoOutCamera = SelectedData(m_videoOut, m_record.videoOutCamera);
    // These reverse the conversions in InitDialog and must stay paired with them: minutes and
    // seconds for pre-store and post-store, hours as well for the minimum and maximum times.
    m_record.preStore = MinutesSecondsSpan(m_pre->time());
    m_record.minimumTime = HoursMinutesSecondsSpan(m_minimum->time());
    m_record.maximumTime = HoursMinutesSecondsSpan(m_maximum->time());
    m_record.postStore = MinutesSecondsSpan(m_post->time());
    m_record.cameras = Picker()->Cameras();
}
