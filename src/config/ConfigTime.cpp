/*
 * Shows a chosen unit's clock next to the PC's time in the units' zone, sets that clock on
 * request, and lets the operator pick the time zone. The two halves work differently: a zone
 * choice stays in m_state until SaveData, while the Set Time buttons act on the unit straight away
 * through SetUnitTime. A timer drives Refresh, which computes both clocks from SiteClockNow, using
 * the held clock offset for the unit's. m_currentUnit is -1 while no unit is selected, and Refresh
 * then does nothing.
 */
#include "config/ConfigTime.h"

#include "controls/DelayDialog.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "protocol/CommandProcessor.h"
#include "shell/KelmViewApp.h"
#include "site/model/SiteClock.h"
#include "site/model/SystemData.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cmath>

namespace {

// The last time Time To Set takes: the unit's date field holds four-digit
// years, and this leaves the clocks decades of room.
const QDateTime kLatestTimeToSet(QDate(2099, 12, 31), QTime(23, 59, 59));
const QDateTime kEarliestTimeToSet(QDate(2000, 1, 1), QTime(0, 0, 0));

// Copies the calendar fields one by one with no zone conversion, so the control shows the same
// wall-clock reading; FromQDateTime is the reverse. Fractions of a second are dropped.
QDateTime ToQDateTime(const CDateTime& time)
{
    return QDateTime(QDate(time.GetYear(), time.GetMonth(), time.GetDay()),
                     QTime(time.GetHour(), time.GetMinute(), time.GetSecond()));
}

CDateTime FromQDateTime(const QDateTime& time)
{
    return CDateTime(time.date().year(), time.date().month(), time.date().day(), time.time().hour(),
                     time.time().minute(), time.time().second());
}

// The PC's local time minus its universal time, in whole minutes of days.
double PcLocalMinusUniversal()
{
    // The two clocks are read one after the other, so the difference is off by a tiny amount. A
    // day has 1440 minutes: for a PC two hours ahead, about 0.08333 days becomes 119.999, rounds
    // to 120, and gives exactly 120/1440. Whole minutes also keep zones with a half-hour offset
    // intact.
    const double days = CDateTime::GetCurrentTime() - CDateTime::GetCurrentUniversalTime();
    return std::round(days * 1440.0) / 1440.0;
}

// The time-zone list the program ships, for a machine without its own file.
std::string ShippedTimeZones()
{
    // The path names a Qt resource built into the program. If it cannot be opened the result is an
    // empty string, and no more than kMaxTimeZoneFileBytes are read.
    QFile file(QStringLiteral(":/timezones/TimeZone.DAT"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(static_cast<qint64>(kMaxTimeZoneFileBytes)).toStdString();
}

} // namespace

CConfigTime::CConfigTime(CMainFrame& frame, QWidget* parent)
    : CConfigBase(143, QStringLiteral("Time"), frame, parent)
    , m_zone(new QComboBox(this))
    , m_zoneNote(new QLabel(this))
    , m_unit(new QComboBox(this))
    , m_unitTime(new QLineEdit(this))
    , m_pcTime(new QLineEdit(this))
    , m_timeToSet(new QDateTimeEdit(this))
    , m_setFromPc(new QPushButton(QStringLiteral("Set Time From PC"), this))
    , m_setTime(new QPushButton(QStringLiteral("Set Time"), this))
    , m_timers(new CWindowTimers(this, [this](unsigned id) {
        // Runs once per kRefreshMs after OnInitialUpdate has started the timer; other timer ids
        // are ignored.
        if (id == kRefreshTimer)
            Refresh();
    }))
{
    setObjectName("configTime");
    m_unitTime->setReadOnly(true);
    m_pcTime->setReadOnly(true);
}

void CConfigTime::OnInitialUpdate()
{
    CFilling filling(*this);
    auto* clocks = new QGroupBox(QStringLiteral("Unit Time"), this);
    auto* clockGrid = new QGridLayout(clocks);
    clockGrid->addWidget(new QLabel(QStringLiteral("Unit"), clocks), 0, 0);
    clockGrid->addWidget(m_unit, 0, 1);
    clockGrid->addWidget(new QLabel(QStringLiteral("Time On Unit"), clocks), 1, 0);
    clockGrid->addWidget(m_unitTime, 1, 1);
    clockGrid->addWidget(new QLabel(QStringLiteral("Time From PC"), clocks), 2, 0);
    clockGrid->addWidget(m_pcTime, 2, 1);
    clockGrid->addWidget(m_setFromPc, 2, 2);
    clockGrid->addWidget(new QLabel(QStringLiteral("Time To Set"), clocks), 3, 0);
    clockGrid->addWidget(m_timeToSet, 3, 1);
    clockGrid->addWidget(m_setTime, 3, 2);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Time Zone"), this), 0, 0);
    grid->addWidget(m_zone, 0, 1);
    m_zoneNote->setWordWrap(true);
    grid->addWidget(m_zoneNote, 1, 1);
    grid->addWidget(clocks, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    SetTabOrder({m_zone, m_unit, m_unitTime, m_pcTime, m_setFromPc, m_timeToSet, m_setTime});

    m_timeToSet->setDisplayFormat(QStringLiteral("dd MMM yyyy HH:mm:ss"));
    m_timeToSet->setDateTimeRange(kEarliestTimeToSet, kLatestTimeToSet);
    CSystemData* system = System();
    // Starts Time To Set at the present time in the units' zone, so the operator only has to
    // adjust it. This is done only when unit 0 has a command processor.
    if (system && system->GetCommandProcessor(0))
        m_timeToSet->setDateTime(ToQDateTime(PcTimeInUnitZone()));

    STimeZoneList unitZones;
    // Unit 0 speaks for all units on this page. Its own zone list is fetched only if it runs
    // Windows CE; otherwise a null list is passed, along with the zone file's path and the shipped
    // text.
    const bool fromUnit = system && system->IsWindowsCE(0);
    if (fromUnit)
        system->GetTimeZoneList(0, unitZones.names, unitZones.ids);
    LoadTimeZones(m_state, fromUnit ? &unitZones : nullptr, TimeZoneFilePath(CKelmViewApp::kTimeZoneFileName),
                  ShippedTimeZones());
    std::string unitZone;
    if (system)
        system->GetTimeZone(0, unitZone);
    // Sets m_state.selected and m_state.initialMatched, which the combo box and the note below
    // depend on.
    SelectUnitZone(m_state, unitZone);
    // Entries are added in the order of m_state.zones.names, so a combo index is also an index
    // into that list; setCurrentIndex below and ChooseZone count on this.
    for (const std::string& name : m_state.zones.names)
        m_zone->addItem(FromCore(name));
    m_zone->setCurrentIndex(m_state.selected);
    m_zone->setEnabled(m_state.loaded);
    // Said on the page, so that no entry passes for the units' zone.
    QString note = FromCore(m_state.loadError);
    // Speaks up only if a list was loaded and the unit named a zone that is missing from it. The
    // text is appended to a load error, if there is one, so both can be read.
    if (m_state.loaded && !m_state.initialMatched && !unitZone.empty())
        note += (note.isEmpty() ? "" : " ") +
                QStringLiteral("Unit 1's time zone \"%1\" is not in the list.").arg(FromCore(unitZone));
    m_zoneNote->setText(note);
    m_zoneNote->setVisible(!note.isEmpty());

    // ChooseZone decides whether the pick changes anything; the page is marked as modified only
    // when it returns true.
    connect(m_zone, &QComboBox::activated, this, [this](int index) {
        if (ChooseZone(m_state, index))
            MarkModified();
    });
    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    connect(m_setFromPc, &QPushButton::clicked, this, [this] { OnSetTimeFromPC(); });
    connect(m_setTime, &QPushButton::clicked, this, [this] { OnSetTime(); });

    FillUnitCombo(m_unit);
    // The timer is started before OnSelChangeUnit because that method refreshes only while the
    // timer runs. In the other order the clocks would stay blank for the first second.
    m_timers->SetTimer(kRefreshTimer, kRefreshMs);
    OnSelChangeUnit();
}

bool CConfigTime::IsRefreshRunning() const
{
    return m_timers->IsRunning(kRefreshTimer);
}

// Combines the present time, the PC's offset from universal time and the system's zone offset;
// without a system a default span stands in for the last.
CDateTime CConfigTime::PcTimeInUnitZone() const
{
    CSystemData* system = System();
    return UnitZoneTime(SiteClockNow(), PcLocalMinusUniversal(),
                        system ? system->GetTimeZoneOffset() : CDateTimeSpan());
}

// The date follows the system locale, but the time is always 24-hour with leading zeros, such as
// 09:05:03.
QString CConfigTime::FormatClock(const CDateTime& time)
{
    const QDateTime shown = ToQDateTime(time);
    return QLocale::system().toString(shown.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           shown.time().toString(QStringLiteral("HH:mm:ss"));
}

void CConfigTime::Refresh()
{
    CSystemData* system = System();
    if (!system || m_currentUnit < 0)
        return;
    CDateTimeSpan offset;
    // Without an offset no unit time is written. The PC's time does not depend on it and is
    // updated either way.
    if (system->GetClockOffset(m_currentUnit, offset))
        m_unitTime->setText(FormatClock(UnitClockTime(SiteClockNow(), offset)));
    m_pcTime->setText(FormatClock(PcTimeInUnitZone()));
}

void CConfigTime::OnSelChangeUnit()
{
    m_currentUnit = SelectedUnit(m_unit);
    if (m_currentUnit < 0) {
        m_unitTime->clear();
        m_pcTime->clear();
        return;
    }
    if (IsRefreshRunning())
        Refresh();
}

void CConfigTime::OnSetTimeFromPC()
{
    SetUnitTime(PcTimeInUnitZone());
}

void CConfigTime::OnSetTime()
{
    SetUnitTime(FromQDateTime(m_timeToSet->dateTime()));
}

// Shared by both buttons. set stays false when there is no system, unit or command processor, so
// those cases end like a refusal by the unit.
void CConfigTime::SetUnitTime(const CDateTime& time)
{
    CSystemData* system = System();
    bool set = false;
    {
        // The inner block ends the life of the wait dialog, so it is gone before the warning below
        // can open.
        std::unique_ptr<CDelayDialog> pleaseWait = CDelayDialog::Open(this, IDS_SETTING_TIME, IDS_PLEASE_WAIT);
        CCommandProcessor* client = system && m_currentUnit >= 0 ? system->GetCommandProcessor(m_currentUnit) : nullptr;
        if (client) {
            set = client->SetUnitTime(time);
            // Shows the new clock at the next refresh.
            system->RefreshClockOffset(m_currentUnit);
        }
    }
    // With no unit selected there is no name to report, so nothing is said.
    if (!set && m_currentUnit >= 0)
        ShowMessageBox(this, QStringLiteral("The time of %1 could not be set.").arg(FromCore(UnitName(m_currentUnit))),
                       QStringLiteral("Set Time"), MessageButtons::Ok, MessageIcon::Warning);
    Refresh();
}

bool CConfigTime::SaveData()
{
    ClearSaveFailures();
    CSystemData* system = System();
    // Only the time zone is saved here, since the clocks were already set by the buttons. If it
    // fails, the page stays marked as modified.
    if (!system || !SaveTimeZone(*system, m_state, Failures()))
        return false;
    SetModified(false);
    return true;
}
