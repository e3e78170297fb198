/*
 * Collects what is needed to save recorded images to files: a day, a time span, cameras, a folder,
 * a file name and a caption. OnInitialUpdate fills the fields from the registry, and a timer then
 * ends the set-up and brings up the calendar. Picking a day with recordings shows the remaining
 * fields through UpdateControls. OnOk checks the input and stores the expanded texts in members;
 * GetRequest reads them, so it must follow OnOk, and it also saves the settings and pops the view.
 * SetRequest, where used, comes before OnInitialUpdate.
 */
#include "viewer/RequestSaveHistory.h"

#include "controls/HalvekCalendar.h"
#include "framework/CommandIds.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "platform/DataRoot.h"
#include "shell/MainFrame.h"
#include "shell/ScrollingFormLayout.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"
#include "viewer/FormTimes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <tuple>

using namespace SaveHistory;

namespace {

// False for a missing path, a plain file or a path that cannot be examined. A link to a folder
// counts as a folder, because stat follows links.
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(MapWindowsPath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Each entry carries its id as item data, which is how the handlers get from a choice to a kind.
// An id found in no entry selects the first one, so the caller must read the choice back. Entries
// are appended, so the box is expected to be empty.
void FillKinds(QComboBox* box, const SKind* kinds, int count, int selected)
{
    for (int i = 0; i < count; ++i)
        box->addItem(QString::fromLatin1(kinds[i].text), kinds[i].id);
    const int index = box->findData(selected);
    box->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

// Creates, places and wires the widgets. Their values come later, from OnInitialUpdate and the
// set-up timer.
CRequestSaveHistory::CRequestSaveHistory(CMainFrame& frame, QWidget* parent)
    : CHistoryForm(IDD_REQUEST_SAVE_HISTORY, frame, parent)
    , m_track(new QComboBox(this))
    , m_calendar(new CHalvekCalendar(this))
    , m_cameraLabel(new QLabel(QStringLiteral("Camera:"), this))
    , m_camera(new QComboBox(this))
    , m_addCamera(new QPushButton(QStringLiteral("Add Camera"), this))
    , m_deleteCamera(new QPushButton(QStringLiteral("Delete Camera"), this))
    , m_cameraList(new QListWidget(this))
    , m_startLabel(new QLabel(QStringLiteral("Start Time:"), this))
    , m_start(TimeField(this, "HH:mm:ss", QTime(23, 59, 59)))
    , m_endLabel(new QLabel(QStringLiteral("End Time:"), this))
    , m_end(TimeField(this, "HH:mm:ss", QTime(23, 59, 59)))
    , m_frequencyCheck(new QCheckBox(QStringLiteral("Frequency (mm:ss):"), this))
    , m_frequency(TimeField(this, "mm:ss", QTime(0, 59, 59)))
    , m_fileDuration(TimeField(this, "mm:ss", QTime(0, 59, 59)))
    , m_directory(new QLineEdit(this))
    , m_browse(new QPushButton(QStringLiteral("..."), this))
    , m_everyXth(new QComboBox(this))
    , m_altNameCheck(new QCheckBox(QStringLiteral("Alternate File Name:"), this))
    , m_altName(new QLineEdit(this))
    , m_altCaptionCheck(new QCheckBox(QStringLiteral("Alternate Caption:"), this))
    , m_altCaption(new QLineEdit(this))
    , m_sessionLabel(new QLabel(QStringLiteral("Session:"), this))
    , m_sessionKind(new QComboBox(this))
    , m_sessionNumberField(new QLineEdit(this))
    , m_sessionSpin(new QSpinBox(this))
    , m_sessionOther(new QLineEdit(this))
    , m_incidentLabel(new QLabel(QStringLiteral("Incident:"), this))
    , m_incidentKind(new QComboBox(this))
    , m_incidentNumberField(new QLineEdit(this))
    , m_incidentSpin(new QSpinBox(this))
    , m_incidentOther(new QLineEdit(this))
    , m_scanOnly(new QCheckBox(QStringLiteral("Scan Only"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("requestSaveHistory"));
    const std::pair<QWidget*, const char*> names[] = {
        {m_track, "track"},
        {m_calendar, "calendar"},
        {m_camera, "camera"},
        {m_addCamera, "addCamera"},
        {m_deleteCamera, "deleteCamera"},
        {m_cameraList, "cameraList"},
        {m_start, "startTime"},
        {m_end, "endTime"},
        {m_frequencyCheck, "frequencyCheck"},
        {m_frequency, "frequency"},
        {m_fileDuration, "fileDuration"},
        {m_directory, "directory"},
        {m_everyXth, "everyXth"},
        {m_altNameCheck, "altNameCheck"},
        {m_altName, "altName"},
        {m_altCaptionCheck, "altCaptionCheck"},
        {m_altCaption, "altCaption"},
        {m_sessionKind, "sessionKind"},
        {m_sessionNumberField, "sessionNumber"},
        {m_sessionSpin, "sessionSpin"},
        {m_sessionOther, "sessionOther"},
        {m_incidentKind, "incidentKind"},
        {m_incidentNumberField, "incidentNumber"},
        {m_incidentSpin, "incidentSpin"},
        {m_incidentOther, "incidentOther"},
        {m_ok, "ok"},
        {m_cancelButton, "cancel"},
    };
    for (const auto& [widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
    // Text that is no entry can be typed here; StepOfBox deals with it.
    m_everyXth->setEditable(true);
    for (int step : kSteps)
        m_everyXth->addItem(QString::number(step));
    // The two number fields only mirror the spin boxes, so typing into them is shut off.
    m_sessionNumberField->setReadOnly(true);
    m_incidentNumberField->setReadOnly(true);
    m_sessionSpin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_scanOnly->hide();
    m_scanOnly->setEnabled(false);
    m_startTime = CDateTime::GetCurrentTime();
    m_endTime = m_startTime;

    // The form fits the main window's minimum size with the whole month
    // shown in the usual fonts (with a taller one it scrolls rather than
    // squeeze a field): the day and where the files go on the left, the
    // cameras and the span saved in a column of their own on the right, the
    // session and incident labels across the form below them.
    auto* layout = new QGridLayout;
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setVerticalSpacing(4);
    layout->addWidget(new QLabel(QStringLiteral("Track:"), this), 0, 0);
    layout->addWidget(m_track, 0, 1);
    layout->addWidget(m_calendar, 1, 0, 1, 2);
    layout->setRowStretch(1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Directory to Store Files:"), this), 2, 0);
    auto* directory = new QHBoxLayout;
    directory->addWidget(m_directory, 1);
    directory->addWidget(m_browse);
    layout->addLayout(directory, 2, 1);
    layout->addWidget(m_altNameCheck, 3, 0);
    layout->addWidget(m_altName, 3, 1);
    layout->addWidget(m_altCaptionCheck, 4, 0);
    layout->addWidget(m_altCaption, 4, 1);
    // The session and incident fields in columns of their own.
    auto* labels = new QGridLayout;
    labels->setVerticalSpacing(4);
    labels->setColumnStretch(3, 1);
    int row = 0;
    // The session and incident rows are built alike. The text label goes into the outer grid, at
    // rows 5 and 6, and the four fields go into the inner grid, which spans those two rows from
    // column 1 on and has the same vertical spacing.
    for (const auto& [label, kind, number, spin, other] :
         {std::tuple{m_sessionLabel, m_sessionKind, m_sessionNumberField, m_sessionSpin, m_sessionOther},
          std::tuple{m_incidentLabel, m_incidentKind, m_incidentNumberField, m_incidentSpin, m_incidentOther}}) {
        layout->addWidget(label, 5 + row, 0);
        labels->addWidget(kind, row, 0);
        labels->addWidget(number, row, 1);
        labels->addWidget(spin, row, 2);
        labels->addWidget(other, row++, 3);
    }
    layout->addLayout(labels, 5, 1, 2, 2);
    auto* right = new QGridLayout;
    right->setVerticalSpacing(4);
    right->addWidget(m_cameraLabel, 0, 0);
    right->addWidget(m_camera, 0, 1);
    auto* cameraButtons = new QHBoxLayout;
    cameraButtons->addWidget(m_addCamera);
    cameraButtons->addWidget(m_deleteCamera);
    right->addLayout(cameraButtons, 1, 0, 1, 2);
    right->addWidget(m_cameraList, 2, 0, 1, 2);
    right->setRowStretch(2, 1);
    // Rows 0 to 2 hold the camera choice, its buttons and the list; the five fields below take
    // rows 3 to 7.
    int line = 3;
    for (const auto& [label, field] : {std::pair<QWidget*, QWidget*>{m_startLabel, m_start},
                                       {m_endLabel, m_end},
                                       {m_frequencyCheck, m_frequency},
                                       {new QLabel(QStringLiteral("File Duration (mm:ss):"), this), m_fileDuration},
                                       {new QLabel(QStringLiteral("Display Every Xth Image:"), this), m_everyXth}}) {
        right->addWidget(label, line, 0);
        right->addWidget(field, line++, 1);
    }
    // The right side is a grid of its own across rows 0 to 4 of the outer one, so its eight rows
    // need not line up with those on the left.
    layout->addLayout(right, 0, 2, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    layout->addLayout(buttons, 7, 0, 1, 3);
    // The grid was made without a parent because a widget can have only one layout; the scrolling
    // layout is given both the form and the grid.
    new CScrollingFormLayout(this, layout);
    // Tab goes down the left column, then down the right one, then along
    // the labels' rows to the buttons, as the form reads.
    QWidget* const order[] = {m_track,
                              m_calendar,
                              m_directory,
                              m_browse,
                              m_altNameCheck,
                              m_altName,
                              m_altCaptionCheck,
                              m_altCaption,
                              m_camera,
                              m_addCamera,
                              m_deleteCamera,
                              m_cameraList,
                              m_start,
                              m_end,
                              m_frequencyCheck,
                              m_frequency,
                              m_fileDuration,
                              m_everyXth,
                              m_sessionKind,
                              m_sessionNumberField,
                              m_sessionSpin,
                              m_sessionOther,
                              m_incidentKind,
                              m_incidentNumberField,
                              m_incidentSpin,
                              m_incidentOther,
                              m_ok,
                              m_cancelButton};
    // Each call links one pair, so every widget is chained to the one before it. A new field
    // belongs in the array at the place where it is read.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // These are the widgets UpdateControls shows and hides. One that is added there belongs here
    // too, or the others could shift when it disappears.
    KeepRoomWhenHidden({m_calendar, m_startLabel, m_start, m_endLabel, m_end, m_frequencyCheck, m_frequency,
                        m_cameraLabel, m_camera, m_sessionSpin, m_incidentSpin, m_sessionKind, m_incidentKind,
                        m_sessionLabel, m_incidentLabel, m_sessionNumberField, m_incidentNumberField, m_sessionOther,
                        m_incidentOther});

    connect(m_addCamera, &QPushButton::clicked, this, [this] { OnAddCamera(); });
    connect(m_deleteCamera, &QPushButton::clicked, this, [this] { OnDeleteCamera(); });
    connect(m_altNameCheck, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    connect(m_altCaptionCheck, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    // The activated signal comes only from the user, not from setCurrentIndex, so OnInitialUpdate
    // has to copy the kind into the member itself.
    connect(m_sessionKind, &QComboBox::activated, this, [this] {
        m_sessionKindValue = m_sessionKind->currentData().toInt();
        UpdateControls();
    });
    connect(m_incidentKind, &QComboBox::activated, this, [this] {
        m_incidentKindValue = m_incidentKind->currentData().toInt();
        UpdateControls();
    });
    // The same limits as the clamp in OnInitialUpdate, so that a saved number and its spin box
    // agree.
    for (QSpinBox* spin : {m_sessionSpin, m_incidentSpin})
        spin->setRange(0, kMaxLabelNumber);
    connect(m_sessionSpin, &QSpinBox::valueChanged, this, [this](int value) {
        m_sessionNumber = value;
        ShowNumber(m_sessionNumberField, value);
    });
    connect(m_incidentSpin, &QSpinBox::valueChanged, this, [this](int value) {
        m_incidentNumber = value;
        ShowNumber(m_incidentNumberField, value);
    });
    SetDialogButtons(m_ok, m_cancelButton);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The message carries a pointer to the date. The date is copied before the call, and a null
    // pointer gives a default one.
    Messages().On(CHalvekCalendar::DateSelectedMessage(), [this](WPARAM selected, LPARAM date) {
        OnDaySelected(selected != 0, date ? *reinterpret_cast<const CDateTime*>(date) : CDateTime());
        return LRESULT(0);
    });
}

CRequestSaveHistory::~CRequestSaveHistory() = default;

// Only stores the values; no widget is touched. OnInitialUpdate takes the times, duration and
// cameras from here, and OnSetupTimer the frequency and the day, so the call must come before
// both. The day is kept at midnight, while the times of day stay in m_startTime and m_endTime.
void CRequestSaveHistory::SetRequest(const CDateTime& start, const CDateTime& end, int fileDurationSec, int frequencyMs,
                                     bool frequency, int everyXth, const std::vector<std::string>& cameras)
{
    m_prefilled = true;
    m_trackKind = 1;
    m_bTimeTrack = true;
    m_day = DayAt(start, QTime(0, 0));
    m_dayChosen = true;
    m_startTime = start;
    m_endTime = end;
    m_fileDurationSec = fileDurationSec;
    m_frequencyMs = frequencyMs;
    m_bFrequency = frequency;
    m_everyXthValue = everyXth;
    m_prefillCameras = cameras;
}

// A field showing 01:30 gives 90000 ms and so 90 seconds.
int CRequestSaveHistory::FileDurationOfField() const
{
    return DurationMsOf(m_fileDuration) / 1000;
}

int CRequestSaveHistory::StepOfBox() const
{
    // A typed value that is no entry counts as none.
    return m_everyXth->findText(m_everyXth->currentText(), Qt::MatchExactly) >= 0
               ? StepOfText(ToCore(m_everyXth->currentText()))
               : kStepWhenNone;
}

// Puts the request together from the fields as they now stand and from what OnOk worked out: the
// expanded folder, file name and caption. Without a fresh OnOk those three would be empty or out
// of date.
bool CRequestSaveHistory::GetRequest(SSaveHistoryRequest& request)
{
    request.bTimeTrack = m_trackKind == 1;
    // The fields hold only a time of day, so each is joined to the chosen day. The end is then
    // settled by RequestEndOnDay, which also gets the start.
    request.Start = DayAt(m_day, m_start->time());
    request.End = RequestEndOnDay(request.Start, DayAt(m_day, m_end->time()));
    request.FileDurationSec = FileDurationOfField();
    request.FrequencyMs = DurationMsOf(m_frequency);
    request.bFrequency = m_frequencyCheck->isChecked();
    request.TrackKind = 1;
    request.DirectoryPattern = m_directoryPattern;
    request.Directory = m_directoryExpanded;
    request.EveryXth = StepOfBox();
    request.Cameras = m_cameras;
    request.bScanOnly = m_scanOnly->isChecked();
    request.AltName = m_altNameExpanded;
    request.AltCaption = m_altCaptionExpanded;
    // The members follow the request before the registry is written, because the write below takes
    // the duration and the step from them.
    m_bTimeTrack = request.bTimeTrack;
    m_startTime = request.Start;
    m_endTime = request.End;
    m_fileDurationSec = request.FileDurationSec;
    m_frequencyMs = request.FrequencyMs;
    m_bFrequency = request.bFrequency;
    m_everyXthValue = request.EveryXth;

    CRegistry registry;
    // The patterns are saved, not the expanded texts, so that placeholders are filled in anew next
    // time. As this happens here and not in OnOk, settings are kept only once the request is
    // fetched.
    registry.WriteSaveHistorySettings(m_directoryPattern, m_fileDurationSec, m_everyXthValue, m_bAltName,
                                      m_altNamePattern, m_bAltCaption, m_altCaptionPattern);
    registry.WriteSaveHistorySession(m_sessionKindValue, m_sessionNumber, ToCore(m_sessionOther->text()),
                                     m_incidentKindValue, m_incidentNumber, ToCore(m_incidentOther->text()));
    // Comes last, when everything has been read from the fields.
    m_frame.PopViews(true, 1);
    return true;
}

// Session and incident come from the members, not from the widgets. Signals keep the kinds and
// numbers up to date, but the two free texts are copied only in OnOk, which has to do so before it
// calls this. A customer or site that cannot be found leaves the default value of SPlaceholders.
std::string CRequestSaveHistory::ExpandPlaceholders(const std::string& text) const
{
    SPlaceholders values;
    CSiteListData& sites = m_frame.SiteList();
    const int site = sites.GetCurrentSite();
    std::string customer, name;
    if (sites.GetCustomer(site, customer))
        values.customer = customer;
    if (sites.GetSite(site, name))
        values.site = name;
    values.session = SessionText(m_sessionKindValue, m_sessionNumber, m_sessionOtherText);
    values.incident = IncidentText(m_incidentKindValue, m_incidentNumber, m_incidentOtherText);
    // Qualified because the plain name would find this method instead of the function in the
    // namespace.
    return SaveHistory::ExpandPlaceholders(text, values);
}

// Maps the path just as IsFolder does, so the folder that is made is the one that was tested.
bool CRequestSaveHistory::CreateDirectoryPath(const std::string& path)
{
    return MakeFolders(MapWindowsPath(path));
}

// ---- set-up -------------------------------------------------------------------------------

void CRequestSaveHistory::OnInitialUpdate()
{
    HideToolBars();
    FillTimeTracks(*m_track);

    // The times given to SetRequest or, without it, the moment the form was created in both
    // fields.
    m_start->setTime(TimeOf(m_startTime));
    m_end->setTime(TimeOf(m_endTime));
    m_fileDuration->setTime(QTime(0, 1, 0));
    m_frequency->setTime(QTime(0, 0, 1));

    std::string folder;
    int duration = 0, step = 0;
    bool altName = false, altCaption = false;
    std::string altNamePattern, altCaptionPattern;
    CRegistry().ReadSaveHistorySettings(folder, duration, step, altName, altNamePattern, altCaption, altCaptionPattern);
    // The folder as the files will go there: a Windows folder kept from the
    // other program (or the default) is shown where the data root holds it.
    if (folder.empty())
        folder = kDefaultDirectory;
    folder = MapWindowsPath(folder);
    // A pattern kept from an earlier OK of this form stands over the saved one.
    if (!m_directoryPattern.empty()) {
        folder = m_directoryPattern;
        step = m_everyXthValue;
    }
    // A duration given through SetRequest wins over the saved one.
    if (m_prefilled)
        duration = m_fileDurationSec;
    m_directory->setText(FromCore(folder));
    // The seconds are split for the field: 90 becomes 1 minute and 30 seconds.
    m_fileDuration->setTime(QTime(0, duration / 60 % 60, duration % 60));
    m_altNameCheck->setChecked(altName);
    m_altName->setText(FromCore(altNamePattern));
    m_altCaptionCheck->setChecked(altCaption);
    m_altCaption->setText(FromCore(altCaptionPattern));
    // The first entry stands unless the step is found among the entries.
    m_everyXth->setCurrentIndex(0);
    const int stepIndex = m_everyXth->findText(QString::number(step), Qt::MatchExactly);
    if (stepIndex >= 0)
        m_everyXth->setCurrentIndex(stepIndex);

    m_camera->clear();
    // Without a system the box stays empty, and its index of -1 then keeps Add Camera and Delete
    // Camera from changing the list.
    if (m_system) {
        std::vector<std::string> names;
        std::vector<uint32_t> codes;
        m_system->GetCameraList(names, codes);
        for (const std::string& name : names)
            m_camera->addItem(FromCore(name));
    }
    // Put behind any cameras the form already holds, in the order given.
    if (m_prefilled)
        m_cameras.insert(m_cameras.end(), m_prefillCameras.begin(), m_prefillCameras.end());
    RefillCameraList();

    CRegistry().ReadSaveHistorySession(m_sessionKindValue, m_sessionNumber, m_sessionOtherText, m_incidentKindValue,
                                       m_incidentNumber, m_incidentOtherText);
    // A spin box cuts a number to its range by itself; clamping first keeps the member equal to
    // what the box will show.
    m_sessionNumber = std::clamp(m_sessionNumber, 0, kMaxLabelNumber);
    m_incidentNumber = std::clamp(m_incidentNumber, 0, kMaxLabelNumber);
    FillKinds(m_sessionKind, kSessionKinds, static_cast<int>(std::size(kSessionKinds)), m_sessionKindValue);
    FillKinds(m_incidentKind, kIncidentKinds, static_cast<int>(std::size(kIncidentKinds)), m_incidentKindValue);
    // Read back because FillKinds turns an unknown id into the first entry. Otherwise the member
    // would keep a kind that is not the one on show, and the expanded texts would follow it.
    m_sessionKindValue = m_sessionKind->currentData().toInt();
    m_incidentKindValue = m_incidentKind->currentData().toInt();
    m_sessionSpin->setValue(m_sessionNumber);
    m_incidentSpin->setValue(m_incidentNumber);
    // Needed although the spin boxes have handlers: setting a spin box to the 0 it already holds
    // sends no signal, and the field would stay blank.
    ShowNumber(m_sessionNumberField, m_sessionNumber);
    ShowNumber(m_incidentNumberField, m_incidentNumber);
    m_sessionOther->setText(FromCore(m_sessionOtherText));
    m_incidentOther->setText(FromCore(m_incidentOtherText));

    UpdateControls();
    m_track->setCurrentIndex(0);
    // Called directly, as no signal of the Track list is connected. m_initialised is still false
    // here, so the calendar stays hidden until the timer has run.
    OnTrackChange();
    // The timer is tied to the form, so the call does not come if the form is gone by then.
    QTimer::singleShot(kSetupDelay, this, [this] { OnSetupTimer(); });
}

// Second half of the set-up. m_initialised is set only after a prefilled day has been handled, so
// the calendar and the fields appear together in the last UpdateControls call. The focus is set
// after that, since a hidden or disabled widget cannot take it.
void CRequestSaveHistory::OnSetupTimer()
{
    RefreshDayLists();
    if (m_prefilled) {
        m_frequency->setTime(MinutesSeconds(m_frequencyMs));
        m_frequencyCheck->setChecked(m_bFrequency);
        if (m_dayChosen)
            OnDaySelected(true, m_day);
    }
    m_initialised = true;
    UpdateControls();
    // The Track list stays disabled: the calendar comes first.
    FocusFirstField(m_calendar);
}

// The entry with item data 0 becomes track kind 1 and has its days marked in the calendar. A day
// chosen earlier is then tested again, because the test in OnDaySelected depends on the track
// kind.
void CRequestSaveHistory::OnTrackChange()
{
    if (m_track->currentData().toInt() == 0) {
        m_trackKind = 1;
        MarkCalendarDays(*m_calendar, HoursOfOperationDays(), m_dayChosen, m_day);
    }
    if (m_dayChosen)
        OnDaySelected(true, m_day);
    UpdateControls();
}

// Keeps two facts apart: m_dayChosen says that a day is picked, m_dayHasEvents that it has
// recordings. With only the first true the calendar stays usable for another try, while OK and the
// time, camera and label fields are off.
void CRequestSaveHistory::OnDaySelected(bool selected, const CDateTime& day)
{
    if (!selected) {
        m_dayHasEvents = false;
        m_dayChosen = false;
        UpdateControls();
        return;
    }
    // Lives until the method returns, so it also covers the message and the UpdateControls call
    // below.
    const CHalvekCalendar::CBusy busy(*m_calendar);
    m_dayChosen = true;
    // The argument may be m_day itself, as in the calls from OnTrackChange and OnSetupTimer. This
    // works because the new value is complete before it is assigned.
    m_day = DayAt(day, QTime(0, 0));
    if (m_trackKind == 1) {
        m_dayHasEvents = HasHoursOfOperation(m_day);
        // Also when the track change or the set-up runs it again, as in the
        // history request form.
        if (!m_dayHasEvents)
            NoImages("The selected date does not contain any Long Term Storage images.");
    }
    UpdateControls();
}

// ---- cameras and labels -------------------------------------------------------------------

void CRequestSaveHistory::RefillCameraList()
{
    // The list box is only a picture of m_cameras and is rebuilt whole, so a change is made to
    // m_cameras first and then shown by this method. UpdateControls follows because OK depends on
    // the list being non-empty.
    m_cameraList->clear();
    for (const std::string& name : m_cameras)
        m_cameraList->addItem(FromCore(name));
    UpdateControls();
}

void CRequestSaveHistory::OnAddCamera()
{
    if (m_camera->currentIndex() < 0)
        return;
    const std::string name = ToCore(m_camera->currentText());
    // A camera is kept once, and the order is that of adding; a second click on the same name
    // changes nothing.
    if (std::find(m_cameras.begin(), m_cameras.end(), name) == m_cameras.end())
        m_cameras.push_back(name);
    RefillCameraList();
}

void CRequestSaveHistory::OnDeleteCamera()
{
    // The Camera list's choice names the camera to drop, not the list box's.
    if (m_camera->currentIndex() >= 0) {
        const std::string name = ToCore(m_camera->currentText());
        // A name that is not in the list removes nothing.
        m_cameras.erase(std::remove(m_cameras.begin(), m_cameras.end(), name), m_cameras.end());
    }
    RefillCameraList();
}

// A number of 0 means none: 12 is shown as 12, but 0 as (None).
void CRequestSaveHistory::ShowNumber(QLineEdit* field, int number)
{
    field->setText(number > 0 ? QString::number(number) : QStringLiteral("(None)"));
}

// ---- OK, Cancel and the controls ----------------------------------------------------------

void CRequestSaveHistory::OnOk()
{
    // These two come first, because ExpandPlaceholders below reads the texts from the members.
    m_sessionOtherText = ToCore(m_sessionOther->text());
    m_incidentOtherText = ToCore(m_incidentOther->text());
    // The text as typed is kept beside the expanded path: the pattern is what is shown again and
    // saved, the path is where the files go.
    m_directoryPattern = ToCore(m_directory->text());
    m_directoryExpanded = MapWindowsPath(ExpandPlaceholders(m_directoryPattern));
    // A period of 00:00 would never end the download.
    if (FileDurationOfField() < 1) {
        ShowMessageBox(this, QStringLiteral("The File Duration must be at least one second."),
                       QStringLiteral("Invalid File Duration"), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // The expanded path is tested, not the pattern: with a session in it, the same pattern can
    // name an existing folder for one session and a new one for the next.
    if (!IsFolder(m_directoryExpanded)) {
        const QString question = QStringLiteral("The selected storage directory doesn't exist.\r\n\r\n\"%1\"\r\n\r\n"
                                                "Create the directory?")
                                     .arg(FromCore(m_directoryExpanded));
        // Any answer but Yes leads back to the form with nothing handed over, and so does a folder
        // that cannot be created.
        if (ShowMessageBox(this, question, QStringLiteral("Directory doesn't exist"), MessageButtons::YesNo,
                           MessageIcon::Question) != IDYES)
            return;
        if (!CreateDirectoryPath(m_directoryExpanded)) {
            ShowMessageBox(this,
                           QStringLiteral("The directory \"%1\" could not be created. Check the path and your "
                                          "rights to write there, or create it manually.")
                               .arg(FromCore(m_directoryExpanded)),
                           QStringLiteral("Directory doesn't exist"), MessageButtons::Ok, MessageIcon::Warning);
            return;
        }
    }
    m_bAltName = m_altNameCheck->isChecked();
    m_altNamePattern = ToCore(m_altName->text());
    // Without the tick the request gets an empty name. The pattern is still kept, so that
    // GetRequest saves it together with the state of the tick. The caption below works the same
    // way.
    m_altNameExpanded = m_bAltName ? ExpandPlaceholders(m_altNamePattern) : std::string();
    m_bAltCaption = m_altCaptionCheck->isChecked();
    m_altCaptionPattern = ToCore(m_altCaption->text());
    m_altCaptionExpanded = m_bAltCaption ? ExpandPlaceholders(m_altCaptionPattern) : std::string();
    // Stays last: GetRequest takes the path and texts set above, and each refusal has returned
    // before this point.
    HandOver(1);
}

// Sets the state of the controls from two conditions. Ready means the set-up is done, and it shows
// the calendar; d also asks for a day with recordings, and it shows the fields that depend on one.
// After the set-up with no day picked, ready is true and d false: the calendar is there, but the
// times, camera choice and labels are hidden. It only reads the members, so it can be called after
// any change to them.
void CRequestSaveHistory::UpdateControls()
{
    const bool ready = m_trackKind == 1 && m_initialised;
    const bool d = ready && m_dayHasEvents;
    m_track->setEnabled(false);
    m_cancelButton->setEnabled(true);
    // At least one camera is needed as well, so this has to run after each change to m_cameras;
    // RefillCameraList sees to that.
    m_ok->setEnabled(d && !m_cameras.empty());
    m_calendar->setEnabled(ready);
    m_calendar->setVisible(ready);
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_startLabel, m_start, m_endLabel, m_end, m_frequencyCheck, m_frequency, m_cameraLabel, m_camera,
             m_sessionSpin, m_incidentSpin, m_sessionKind, m_incidentKind, m_sessionLabel, m_incidentLabel}) {
        w->setEnabled(d);
        w->setVisible(d);
    }
    m_sessionNumberField->setVisible(d);
    // Disabled in every state, since the number is changed through the spin box beside it.
    m_sessionNumberField->setEnabled(false);
    m_incidentNumberField->setVisible(d);
    m_incidentNumberField->setEnabled(false);
    m_sessionOther->setVisible(d);
    // Shown along with the rest of its row, but open for typing only when the chosen kind is the
    // one that uses the free text.
    m_sessionOther->setEnabled(d && m_sessionKindValue == kSessionOther);
    m_incidentOther->setVisible(d);
    m_incidentOther->setEnabled(d && m_incidentKindValue == kIncidentOther);
    // Hangs on its own tick alone, not on the day, so the name can be filled in before a day is
    // picked.
    m_altName->setEnabled(m_altNameCheck->isChecked());
    m_altCaption->setEnabled(m_altCaptionCheck->isChecked());
}
