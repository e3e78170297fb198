/*
 * Lists the scheduled commands of the site's devices and adds or removes them. Commands and
 * devices are records of one list, Devices(), told apart by IsDevice(), so every walk over it has
 * to sort them. New unlocks the form (m_newEntry), edits mark it as pending (m_dirty), and
 * StorePending checks the entry and adds it to the list as a command record. After each change to
 * the records the visible list is rebuilt and the page is marked modified.
 */
#include "automation/AutoSchedule.h"

#include "automation/AutoTexts.h"
#include "config/PageControls.h"
#include "controls/BlankDateTimeEdit.h"
#include "controls/MaskEdit.h"
#include "controls/TumbixListCtrl.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "site/automation/AutoDeviceData.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

void Tell(QWidget* owner, const char* text, const char* caption)
{
    ShowMessageBox(owner, QString::fromLatin1(text), QString::fromLatin1(caption), MessageButtons::Ok,
                   MessageIcon::None);
}

// The result is a valid QDateTime only if the source holds a real date and time, so FillList tests
// the record's own IsValid() before showing it.
QDateTime ToQt(const CDateTime& time)
{
    return QDateTime(QDate(time.GetYear(), time.GetMonth(), time.GetDay()),
                     QTime(time.GetHour(), time.GetMinute(), time.GetSecond()));
}

} // namespace

CAutoSchedule::CAutoSchedule(CMainFrame& frame, QWidget* parent)
    : CAutoBase(153, QStringLiteral("Schedule"), frame, parent)
    , m_list(new CTumbixListCtrl(this))
    , m_columns(m_list, {20, 15, 15, 10, 40})
    , m_deviceLabel(new QLabel(QStringLiteral("Device:"), this))
    , m_commandLabel(new QLabel(QStringLiteral("Command:"), this))
    , m_dateLabel(new QLabel(QStringLiteral("Date:"), this))
    , m_timeLabel(new QLabel(QStringLiteral("Time:"), this))
    , m_durationLabel(new QLabel(QStringLiteral("Duration (HH:MM):"), this))
    , m_descriptionLabel(new QLabel(QStringLiteral("Description:"), this))
    , m_device(new QComboBox(this))
    , m_command(new QComboBox(this))
    , m_date(new CBlankDateTimeEdit(this))
    , m_calendarButton(new QPushButton(QStringLiteral("..."), this))
    , m_time(new CBlankDateTimeEdit(this))
    , m_duration(new QTimeEdit(this))
    , m_description(new CMaskEdit(this))
    , m_new(new QPushButton(QStringLiteral("New"), this))
    , m_save(new QPushButton(QStringLiteral("Save"), this))
    , m_delete(new QPushButton(QStringLiteral("Delete"), this))
    , m_deleteAll(new QPushButton(QStringLiteral("Delete All"), this))
{
    m_list->setObjectName("schedule");
    // The button is only as wide as its dots plus 16 pixels, which leaves the rest of the row to
    // the date field.
    m_calendarButton->setFixedWidth(m_calendarButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    m_list->setProperty("controlId", 1150);
    auto* grid = new QGridLayout;
    grid->addWidget(m_deviceLabel, 0, 0);
    grid->addWidget(m_device, 0, 1);
    grid->addWidget(m_commandLabel, 0, 2);
    grid->addWidget(m_command, 0, 3);
    grid->addWidget(m_dateLabel, 1, 0);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(m_date, 1);
    dateRow->addWidget(m_calendarButton);
    grid->addLayout(dateRow, 1, 1);
    grid->addWidget(m_timeLabel, 1, 2);
    grid->addWidget(m_time, 1, 3);
    grid->addWidget(m_durationLabel, 2, 2);
    grid->addWidget(m_duration, 2, 3);
    grid->addWidget(m_descriptionLabel, 2, 0);
    grid->addWidget(m_description, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {m_new, m_save, m_delete, m_deleteAll})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(m_list, 1);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_device, &QComboBox::activated, this, [this] { OnDeviceChange(); });
    connect(m_command, &QComboBox::activated, this, [this] { OnCommandChange(); });
    // Date and time edits only mark the entry as pending and refresh the buttons; their values are
    // read from the controls when the entry is stored.
    connect(m_date, &CBlankDateTimeEdit::ValueEdited, this, [this] {
        m_dirty = true;
        UpdateControls();
    });
    connect(m_time, &CBlankDateTimeEdit::ValueEdited, this, [this] {
        m_dirty = true;
        UpdateControls();
    });
    connect(m_calendarButton, &QPushButton::clicked, this, [this] { OnCalendarButton(); });
    connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSaveButton(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    Messages().On(CTumbixListCtrl::PopupMenuItemMessage(), [this](WPARAM command, LPARAM record) {
        // Without a record the item becomes -1, which OnListPopupMenuItem rejects for Delete.
        const auto* notify = reinterpret_cast<const CTumbixListCtrl::SNotifyData*>(record);
        OnListPopupMenuItem(static_cast<int>(command), notify ? notify->item : -1);
        return 0;
    });
}

void CAutoSchedule::OnInitialUpdate()
{
    // While this is set, OnDeviceChange and OnCommandChange return at once, so filling the
    // controls cannot mark the form as pending.
    m_loading = true;
    m_date->setDisplayFormat(QStringLiteral("ddd, d/MM/yyyy"));
    // OnCalendarButton gives the calendar the same limits, 1990 to 2035. Change both together, or
    // the calendar will offer dates that the field does not accept.
    m_date->setDateTimeRange(QDateTime(QDate(1990, 1, 1), QTime(0, 0)),
                             QDateTime(QDate(2035, 12, 31), QTime(23, 59, 59)));
    // Date and time start blank rather than at some default, so that StorePending can tell that
    // the user has not entered them.
    m_date->SetEmpty();
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_time->setTimeRange(QTime(0, 0), QTime(23, 59, 59));
    m_time->SetEmpty();
    m_duration->setDisplayFormat(QStringLiteral("HH:mm"));
    // The duration stays below one hour, so its hour part is 0. It starts at one minute and,
    // unlike date and time, has no blank state.
    m_duration->setTimeRange(QTime(0, 0), QTime(0, 59, 59));
    m_duration->setTime(QTime(0, 1));
    m_description->SetMask(QString(35, QChar(u'&')));

    m_list->SetColumns({QStringLiteral("Device"), QStringLiteral("Command"), QStringLiteral("Date/Time"),
                        QStringLiteral("Duration"), QStringLiteral("Description")},
                       {20, 15, 15, 10, 40});
    m_list->SetDrawOption1(true);
    m_list->SetDrawOption2(true);
    m_newOption = m_list->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_deleteOption = m_list->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    FillDevices();
    FillList();
    UpdateControls();
    m_loading = false;
}

// Nothing is written here: stored entries are already records of the device list, so this page
// reports success with no failures.
bool CAutoSchedule::Save()
{
    Failures().clear();
    SetModified(false);
    return true;
}

void CAutoSchedule::showEvent(QShowEvent* event)
{
    CAutoBase::showEvent(event);
    // The devices may have changed while this page was hidden. FillDevices resets the changed
    // flag, so the combo is rebuilt once for each change and not on every showing.
    if (Devices() && Devices()->IsChanged())
        FillDevices();
}

void CAutoSchedule::FillDevices()
{
    // The selection is remembered by its text, because indexes may shift when devices are added or
    // removed. If the name is gone, findText returns -1 and no device is selected.
    const QString chosen = m_device->currentText();
    m_device->clear();
    m_choices.clear();
    if (Devices()) {
        SAutoDeviceData record;
        for (int i = 0; Devices()->GetRecord(i, record); ++i)
            if (record.IsDevice()) {
                // The combo and m_choices grow together, so a combo index is also an index into
                // m_choices; OnDeviceChange and StorePending rely on this. Command records are
                // skipped in both.
                m_device->addItem(FromCore(record.name), i);
                m_choices.push_back(record);
            }
        Devices()->SetChanged(false);
    }
    m_device->setCurrentIndex(chosen.isEmpty() ? -1
                                               : m_device->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void CAutoSchedule::FillList()
{
    m_list->DeleteAllItems();
    if (!Devices())
        return;
    const QLocale locale = QLocale::system();
    SAutoDeviceData record;
    int row = 0;
    for (int i = 0; Devices()->GetRecord(i, record); ++i) {
        if (record.IsDevice())
            continue;
        QString device = QStringLiteral("???");
        SAutoDeviceData candidate;
        for (int d = 0; Devices()->GetRecord(d, candidate); ++d)
            if (candidate.IsDevice() && CAutoDeviceData::IsCommandFor(record, candidate)) {
                device = FromCore(candidate.name);
                break;
            }
        const QDateTime when = ToQt(record.when);
        m_list->InsertItem(row, device);
        // Device records get no row, so row numbers and record indexes differ. With the records
        // device, device, command, device, command, rows 0 and 1 carry the indexes 2 and 4.
        // Deleting from the popup menu depends on this value.
        m_list->SetItemData(row, i);
        m_list->SetItemText(row, 1, CommandText(record.command));
        m_list->SetItemText(row, 2,
                            record.when.IsValid()
                                ? QStringLiteral("%1 %2").arg(locale.toString(when.date(), QLocale::ShortFormat),
                                                              locale.toString(when.time(), QLocale::ShortFormat))
                                : QString());
        // Only forced commands have a duration; the others are stored with -1, so their cell stays
        // empty.
        m_list->SetItemText(row, 3, record.IsForced() ? DurationText(record.duration) : QString());
        m_list->SetItemText(row, 4, FromCore(record.name));
        ++row;
    }
}

void CAutoSchedule::SetLabelsEnabled()
{
    m_deviceLabel->setEnabled(m_device->isEnabled());
    m_commandLabel->setEnabled(m_command->isEnabled());
    m_dateLabel->setEnabled(m_date->isEnabled());
    m_timeLabel->setEnabled(m_time->isEnabled());
    m_descriptionLabel->setEnabled(m_description->isEnabled());
    m_durationLabel->setEnabled(m_duration->isEnabled());
}

// Derives every enabled state from m_newEntry, m_dirty and the current selections. Call it after
// changing any of these, since setting the flags alone does not touch the controls.
void CAutoSchedule::UpdateControls()
{
    const bool device = m_newEntry && m_device->currentIndex() >= 0;
    const int command = SelectedData(m_command, -1);
    // The form opens in steps: the device first, then the command, and the remaining fields once
    // both are chosen.
    const bool both = device && command >= 0;
    m_device->setEnabled(m_newEntry);
    m_command->setEnabled(device);
    for (QWidget* control : std::initializer_list<QWidget*>{m_date, m_calendarButton, m_time, m_description})
        control->setEnabled(both);
    // Duration has a rule of its own because it applies only to the force-on and force-off
    // commands.
    m_duration->setEnabled(device && (command == SAutoDeviceData::kForceOn || command == SAutoDeviceData::kForceOff));
    m_new->setEnabled(true);
    m_deleteAll->setEnabled(true);
    m_save->setEnabled(m_newEntry && m_dirty);
    m_delete->setEnabled(m_newEntry && m_dirty);
    SetLabelsEnabled();
}

void CAutoSchedule::OnDeviceChange()
{
    if (m_loading)
        return;
    m_dirty = true;
    const int chosen = m_device->currentIndex();
    // The commands on offer depend on the device's type, so they are refilled on every device
    // change. Type -1 is passed when no device is chosen.
    FillChoices(m_command, CommandChoices(chosen >= 0 ? m_choices[static_cast<size_t>(chosen)].type : -1));
    UpdateControls();
}

void CAutoSchedule::OnCommandChange()
{
    if (m_loading)
        return;
    m_dirty = true;
    UpdateControls();
}

// Checks the pending entry and adds it to the device list. It returns true when nothing is pending
// or the entry was stored. On false the user has been told why, and the form keeps its contents
// and stays pending, so the entry can be corrected and tried again.
bool CAutoSchedule::StorePending()
{
    if (!m_dirty)
        return true;
    const int command = SelectedData(m_command, -1);
    const bool forced = command == SAutoDeviceData::kForceOn || command == SAutoDeviceData::kForceOff;
    // The checks run in the order in which the fields are filled in, and only the first missing
    // one is reported.
    if (m_device->currentIndex() < 0) {
        Tell(this, "Please enter a Device.", "Enter Device");
        return false;
    }
    if (command < 0) {
        Tell(this, "Please enter a Command.", "Enter Command");
        return false;
    }
    if (m_date->IsEmpty()) {
        Tell(this, "Please enter a Date.", "Enter Date");
        return false;
    }
    if (m_time->IsEmpty()) {
        Tell(this, "Please enter a Time.", "Enter Time");
        return false;
    }
    if (forced && !m_duration->time().isValid()) {
        Tell(this, "Please enter a Duration.", "Enter Duration");
        return false;
    }
    // The entry is for the chosen device's own record, not for whichever
    // device bears its name first; that record must still be in the list.
    SAutoDeviceData entry = m_choices[static_cast<size_t>(m_device->currentIndex())];
    // m_choices holds copies that may be older than the list, so the whole record is compared and
    // not just its name. A null Devices() leaves listed false, so the calls below run only when
    // there is a list.
    bool listed = false;
    SAutoDeviceData record;
    for (int i = 0; !listed && Devices() && Devices()->GetRecord(i, record); ++i)
        listed = record == entry;
    if (!listed) {
        Tell(this, "The chosen device is no longer in the device list; the entry was not stored.", "Enter Device");
        return false;
    }
    const QDate date = m_date->date();
    const QTime time = m_time->time();
    // The entry began as a copy of the device's record. Whatever is not overwritten here, such as
    // its type, is carried over from the device, and the device's name is replaced by the
    // description.
    entry.command = command;
    entry.when = CDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
    entry.numbers = {-1, -1, -1, -1};
    // Hours and minutes are packed as HHMM: 00:45 gives 0 * 100 + 45 = 45. Commands that are not
    // forced get -1.
    entry.duration = forced ? m_duration->time().hour() * 100 + m_duration->time().minute() : -1;
    entry.name = ToCore(m_description->Data().trimmed());
    int position = -1;
    if (!Devices()->AddCommand(position, entry)) {
        Tell(this, "The entry cannot be stored.", "Enter Description");
        return false;
    }
    FillList();
    SetModified(true);
    // Cleared only after the entry is in the list. The form keeps its values and stays unlocked,
    // so a further edit marks it as pending again and can be saved as another entry.
    m_dirty = false;
    return true;
}

// Blanks the form and drops whatever was pending without asking. It leaves m_newEntry alone; the
// callers set it and then call UpdateControls.
void CAutoSchedule::ClearForm()
{
    m_device->setCurrentIndex(-1);
    m_command->clear();
    m_date->SetEmpty();
    m_time->SetEmpty();
    m_duration->setTime(QTime(0, 1));
    m_description->SetData(QString());
    m_dirty = false;
}

void CAutoSchedule::OnNew()
{
    // A pending entry is stored before the form is cleared. If it is incomplete, New stops here
    // and the user's input is kept.
    if (!StorePending())
        return;
    ClearForm();
    m_newEntry = true;
    UpdateControls();
}

void CAutoSchedule::OnSaveButton()
{
    // The result needs no handling, as StorePending reports its own failures. Afterwards Save and
    // Delete are disabled if the entry was stored and stay enabled if it was not.
    StorePending();
    UpdateControls();
}

// Discards the entry in the form and locks the form until the next New. The list is not touched;
// stored entries are removed through its popup menu or with Delete All.
void CAutoSchedule::OnDelete()
{
    ClearForm();
    m_newEntry = false;
    UpdateControls();
}

void CAutoSchedule::OnDeleteAll()
{
    if (ShowMessageBox(this, QStringLiteral("Delete all items in the list?"), QStringLiteral("Delete All"),
                       MessageButtons::YesNo, MessageIcon::Question) != IDYES)
        return;
    SAutoDeviceData record;
    // Runs from the end so that a removal cannot shift the records still to be visited. Going
    // forward over device, command, command, removing index 1 would move the last command to 1,
    // and the step to index 2 would miss it. Without a device list the start value -1 skips the
    // loop.
    for (int i = Devices() ? Devices()->GetCount() - 1 : -1; i >= 0; --i)
        if (Devices()->GetRecord(i, record) && !record.IsDevice()) {
            Devices()->RemoveRecord(i);
            // Set only when a command was really removed, so confirming on a list of devices alone
            // does not mark the page as modified.
            SetModified(true);
        }
    // The entry in the form goes too, even if it was still pending.
    ClearForm();
    m_newEntry = false;
    FillList();
    UpdateControls();
}

void CAutoSchedule::OnCalendarButton()
{
    if (m_calendar) {
        delete m_calendar;
        return;
    }
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlag(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setMinimumDate(QDate(1990, 1, 1));
    calendar->setMaximumDate(QDate(2035, 12, 31));
    // A blank date field opens the calendar on today, otherwise on the date already entered.
    calendar->setSelectedDate(m_date->IsEmpty() ? QDate::currentDate() : m_date->date());
    connect(calendar, &QCalendarWidget::clicked, this, [this](const QDate& date) {
        OnCalendarDate(date);
        if (m_calendar)
            m_calendar->close();
    });
    // A popup is a top-level window placed in screen coordinates, so the button's lower left
    // corner has to be mapped to them.
    calendar->move(m_calendarButton->mapToGlobal(QPoint(0, m_calendarButton->height())));
    calendar->show();
    m_calendar = calendar;
}

void CAutoSchedule::OnCalendarDate(const QDate& date)
{
    // Picking the date already shown is no change and must not mark the form as pending.
    if (!m_date->IsEmpty() && m_date->date() == date)
        return;
    m_dirty = true;
    // The midnight time is only a filler: StorePending takes just the date from this control and
    // the time from m_time.
    m_date->SetValue(QDateTime(date, QTime(0, 0)));
    UpdateControls();
}

void CAutoSchedule::OnListPopupMenuItem(int command, int item)
{
    if (command == m_newOption) {
        OnNew();
        return;
    }
    // The row is checked against the list's current size before its data is read; a click outside
    // the rows arrives as -1 and ends here.
    if (command != m_deleteOption || item < 0 || item >= m_list->GetItemCount() || !Devices())
        return;
    // The row's item data gives the record index. The list is rebuilt after a removal because the
    // indexes kept in the other rows may no longer be right.
    if (!Devices()->RemoveRecord(static_cast<int>(m_list->GetItemData(item))))
        return;
    SetModified(true);
    FillList();
}

void CAutoSchedule::paintEvent(QPaintEvent* event)
{
    CAutoBase::paintEvent(event);
    m_columns.OnPaint(this);
}
