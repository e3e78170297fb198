/*
 * Lets the operator choose recorded images by track, day, camera and time span, and turns the
 * choice into a history request. SetRequest and SetSearchCriteria may store a pre-fill before
 * OnInitialUpdate, which fills the boxes and leaves the slower work to OnSetupTimer. After that a
 * track change leads to the camera, the camera to the days marked in the calendar, the day to its
 * events, and an event to the time fields. OnOk checks the times and hands the form over;
 * GetRequest then reads the fields back. While m_filling is set, changes made by code are not
 * taken for the operator's, so code that sets a field under it must call the follow-up method
 * itself.
 */
#include "viewer/RequestHistory.h"

#include "controls/DelayDialog.h"
#include "controls/HalvekCalendar.h"
#include "controls/TumbixListCtrl.h"
#include "framework/CommandIds.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "protocol/AccessControlSettings.h"
#include "protocol/RegisterSettings.h"
#include "shell/MainFrame.h"
#include "shell/ScrollingFormLayout.h"
#include "site/records/IndividualAccContData.h"
#include "site/records/IndividualRegData.h"
#include "site/records/MotionData.h"
#include "site/records/RecordPoliceData.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"
#include "site/model/TimeData.h"
#include "site/records/TriggerData.h"
#include "viewcore/rules/SaveHistoryRules.h"
#include "viewer/FormTimes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The system mode of a unit that gives the track list its "Police" entry.
constexpr int kPoliceMode = 3;
// Date arithmetic here counts in days, so one minute is 1/1440; it sets the default End Time one
// minute after the start.
constexpr double kMinuteDays = 1.0 / 1440.0;
// The texts are read back with toInt, so each entry has to be a plain number.
const char* const kEveryXth[] = {"1", "5", "10", "15", "20", "25", "30", "50", "100"};

// The days of a register or access controller, one per day.
std::vector<CDateTime> RecordDays(const CTransactionRecord* record)
{
    std::vector<CDateTime> days;
    // GetRegister and GetAccessController may yield nothing for a unit; the caller then gets an
    // empty list and no day is marked.
    if (!record)
        return days;
    for (int i = 0; i < record->GetDayCount(); ++i) {
        CDateTime day;
        // A day enters the list only if no entry of the same day is there yet: records of 10:00
        // and 15:00 on one day give a single entry, the first one's.
        if (record->GetDay(i, day) &&
            std::none_of(days.begin(), days.end(), [&](const CDateTime& d) { return SameDay(d, day); }))
            days.push_back(day);
    }
    return days;
}

} // namespace

CRequestHistory::CRequestHistory(CMainFrame& frame, QWidget* parent)
    : CHistoryForm(IDD_REQUEST_HISTORY, frame, parent)
    , m_track(new QComboBox(this))
    , m_calendarFrame(new QGroupBox(QStringLiteral("The Calendar"), this))
    , m_calendar(new CHalvekCalendar(this))
    , m_cameraLabel(new QLabel(QStringLiteral("Camera:"), this))
    , m_camera(new QComboBox(this))
    , m_startLabel(new QLabel(QStringLiteral("Start Time:"), this))
    , m_start(TimeField(this, "HH:mm:ss", QTime(23, 59, 59)))
    , m_endMode(new QRadioButton(QStringLiteral("End Time:"), this))
    , m_durationMode(new QRadioButton(QStringLiteral("Duration (mm:ss):"), this))
    , m_end(TimeField(this, "HH:mm:ss", QTime(23, 59, 59)))
    , m_duration(TimeField(this, "mm:ss", QTime(0, 59, 59)))
    , m_frequencyCheck(new QCheckBox(QStringLiteral("Frequency (mm:ss):"), this))
    , m_frequency(TimeField(this, "mm:ss", QTime(0, 59, 59)))
    , m_everyXthLabel(new QLabel(QStringLiteral("Display Every Xth Image:"), this))
    , m_everyXth(new QComboBox(this))
    , m_heading(new QLabel(QStringLiteral("Time (Duration)"), this))
    , m_events(new QListWidget(this))
    , m_policeEvents(new CTumbixListCtrl(this))
    , m_showText(new QCheckBox(QStringLiteral("Show Register Text (Yes)"), this))
    , m_text(new QPlainTextEdit(this))
    , m_searchCheck(new QCheckBox(QStringLiteral("Search Text:"), this))
    , m_words{new QComboBox(this), new QComboBox(this), new QComboBox(this)}
    , m_connectors{new QComboBox(this), new QComboBox(this)}
    , m_ignoreCaseCheck(new QCheckBox(QStringLiteral("Ignore Case"), this))
    , m_updateList(new QPushButton(QStringLiteral("Update List"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("requestHistory"));
    const std::pair<QWidget*, const char*> names[] = {
        {m_track, "track"},
        {m_calendar, "calendar"},
        {m_camera, "camera"},
        {m_start, "startTime"},
        {m_endMode, "endMode"},
        {m_durationMode, "durationMode"},
        {m_end, "endTime"},
        {m_duration, "duration"},
        {m_frequencyCheck, "frequencyCheck"},
        {m_frequency, "frequency"},
        {m_everyXth, "everyXth"},
        {m_heading, "heading"},
        {m_events, "events"},
        {m_policeEvents, "policeEvents"},
        {m_ok, "ok"},
        {m_cancelButton, "cancel"},
        {m_showText, "showRegisterText"},
        {m_text, "transactionText"},
        {m_searchCheck, "searchText"},
        {m_words[0], "word1"},
        {m_words[1], "word2"},
        {m_words[2], "word3"},
        {m_connectors[0], "connector1"},
        {m_connectors[1], "connector2"},
        {m_ignoreCaseCheck, "ignoreCase"},
        {m_updateList, "updateList"},
    };
    for (const auto& [widget, name] : names)
        widget->setObjectName(QString::fromLatin1(name));
    for (const char* step : kEveryXth)
        m_everyXth->addItem(QString::fromLatin1(step));
    // Defaults for a form opened without a pre-fill; SetRequest replaces both before
    // OnInitialUpdate shows them.
    m_startTime = CDateTime::GetCurrentTime();
    m_endTime = m_startTime + kMinuteDays;

    // The calendar takes the frame's place.
    m_calendarFrame->hide();
    m_calendarFrame->setEnabled(false);
    auto* layout = new QGridLayout;
    layout->addWidget(new QLabel(QStringLiteral("Track:"), this), 0, 0);
    layout->addWidget(m_track, 0, 1, 1, 2);
    layout->addWidget(m_calendar, 1, 0, 1, 3);
    layout->addWidget(m_cameraLabel, 2, 0);
    layout->addWidget(m_camera, 2, 1, 1, 2);
    layout->addWidget(m_startLabel, 3, 0);
    layout->addWidget(m_start, 3, 1);
    layout->addWidget(m_endMode, 4, 0);
    layout->addWidget(m_end, 4, 1);
    layout->addWidget(m_durationMode, 5, 0);
    layout->addWidget(m_duration, 5, 1);
    layout->addWidget(m_frequencyCheck, 6, 0);
    layout->addWidget(m_frequency, 6, 1);
    layout->addWidget(m_everyXthLabel, 7, 0);
    layout->addWidget(m_everyXth, 7, 1);
    // The form fits the main window's minimum size with the whole month
    // shown (tight rows, and search words that shrink to a few letters) in
    // the usual fonts; with a taller one it scrolls rather than squeeze a
    // field.
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setVerticalSpacing(4);
    for (QComboBox* word : m_words) {
        word->setEditable(true);
        word->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        word->setMinimumContentsLength(3);
    }
    m_text->setReadOnly(true);
    // The lists, the transaction text and the search, in a column of their
    // own; the lists and the text grow with the form.
    auto* lists = new QVBoxLayout;
    lists->addWidget(m_heading);
    // The two event lists share one place: a track shows one of them.
    auto* eventLists = new QGridLayout;
    eventLists->addWidget(m_events, 0, 0);
    eventLists->addWidget(m_policeEvents, 0, 0);
    lists->addLayout(eventLists, 3);
    lists->addWidget(m_showText);
    lists->addWidget(m_text, 2);
    auto* search = new QGridLayout;
    search->addWidget(m_searchCheck, 0, 0, 1, 3);
    // The words and their connectors in two rows, so that the column
    // leaves the fields their room.
    search->addWidget(m_words[0], 1, 0);
    search->addWidget(m_connectors[0], 1, 1);
    search->addWidget(m_words[1], 1, 2);
    search->addWidget(m_connectors[1], 2, 1);
    search->addWidget(m_words[2], 2, 2);
    for (int column : {0, 2})
        search->setColumnStretch(column, 1);
    auto* searchButtons = new QHBoxLayout;
    searchButtons->addWidget(m_ignoreCaseCheck);
    searchButtons->addStretch();
    searchButtons->addWidget(m_updateList);
    search->addLayout(searchButtons, 3, 0, 1, 3);
    lists->addLayout(search);
    // The column spans rows 0 to 7, beside all the fields on the left; a field row added there
    // means a larger span here and a lower row for the buttons.
    layout->addLayout(lists, 0, 3, 8, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    layout->addLayout(buttons, 8, 0, 1, 4);
    layout->setColumnStretch(3, 1);
    new CScrollingFormLayout(this, layout);

    // Tab goes down the left column, then down the lists' column, then to
    // the buttons, as the form reads.
    QWidget* const order[] = {
        m_track,        m_calendar,      m_camera,         m_start,           m_endMode,    m_end,
        m_durationMode, m_duration,      m_frequencyCheck, m_frequency,       m_everyXth,   m_events,
        m_policeEvents, m_showText,      m_text,           m_searchCheck,     m_words[0],   m_connectors[0],
        m_words[1],     m_connectors[1], m_words[2],       m_ignoreCaseCheck, m_updateList, m_ok,
        m_cancelButton};
    // setTabOrder links two widgets at a time, so the chain is built from neighbours, first to
    // last. A new field needs its place in the array above to be reached in reading order.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // These are the widgets that UpdateControls and its helpers show and hide by track; they keep
    // their room so that the rest of the form does not jump when the track changes.
    KeepRoomWhenHidden({m_calendar,     m_cameraLabel,   m_camera,        m_startLabel,    m_start,
                        m_endMode,      m_durationMode,  m_end,           m_duration,      m_frequencyCheck,
                        m_frequency,    m_everyXthLabel, m_everyXth,      m_heading,       m_events,
                        m_policeEvents, m_showText,      m_text,          m_searchCheck,   m_words[0],
                        m_words[1],     m_words[2],      m_connectors[0], m_connectors[1], m_ignoreCaseCheck,
                        m_updateList});
    // The five widths add up to 100. ListPoliceEvents writes its cells by column number, so the
    // order here and there must stay the same.
    m_policeEvents->SetColumns({QStringLiteral("Start Time"), QStringLiteral("Duration"), QStringLiteral("Downloaded"),
                                QStringLiteral("Start Trigger"), QStringLiteral("Other Triggers")},
                               {10, 10, 15, 10, 55});

    // The m_filling test in this and the following handlers keeps values set by code from acting
    // as a choice of the operator.
    connect(m_track, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnTrackChange();
    });
    connect(m_camera, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnCameraChange();
    });
    // A Start Time typed takes End Time along, the span kept (within the
    // day, never before the start): End Time left where it was stood before
    // a later start, and OK refused it.
    m_startShown = m_start->time();
    connect(m_start, &QTimeEdit::timeChanged, this, [this](const QTime& start) {
        // The time last shown is replaced even while m_filling is set, so the next change typed is
        // measured from what the field really held.
        const int moved = std::exchange(m_startShown, start).secsTo(start);
        if (m_filling || moved == 0)
            return;
        const QTime lastOfDay(23, 59, 59);
        // The span is measured from the former start. With 10:00:00 to 10:15:00 and a new start of
        // 10:30:00, moved is 1800 and span 900, so the end becomes 10:45:00. With a new start of
        // 23:50:00 only 599 seconds of the day are left, so the end becomes 23:59:59; this is
        // tested before adding, because QTime wraps at midnight. An end that stood before the old
        // start gives span 0 and so equals the new start.
        const int span = std::max(0, start.addSecs(-moved).secsTo(m_end->time()));
        const QTime end = start.secsTo(lastOfDay) < span ? lastOfDay : start.addSecs(span);
        // Without the flag the End Time handler would switch the form from Duration to End Time
        // mode, although the operator touched only the start.
        m_filling = true;
        m_end->setTime(end);
        m_filling = false;
    });
    // The operator's changes of a field choose what applies.
    connect(m_end, &QTimeEdit::timeChanged, this, [this] {
        if (!m_filling)
            SetTimeMode(0);
    });
    connect(m_duration, &QTimeEdit::timeChanged, this, [this] {
        if (!m_filling)
            SetTimeMode(1);
    });
    connect(m_frequency, &QTimeEdit::timeChanged, this, [this] {
        if (!m_filling)
            m_frequencyCheck->setChecked(true);
    });
    connect(m_endMode, &QRadioButton::clicked, this, [this] { SetTimeMode(0); });
    connect(m_durationMode, &QRadioButton::clicked, this, [this] { SetTimeMode(1); });
    // There is no m_filling test here, so the value follows the box whoever changes it. The lower
    // limit of 1 also covers a text that toInt reads as 0.
    connect(m_everyXth, &QComboBox::currentIndexChanged, this,
            [this] { m_everyXthValue = std::max(1, m_everyXth->currentText().toInt()); });
    connect(m_events, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            OnEventSelected();
    });
    // itemClicked also comes for the row that is already current, so a second click puts the
    // event's times back after the fields were edited.
    connect(m_policeEvents, &QTreeWidget::itemClicked, this, [this] { OnPoliceEventClick(); });
    // clicked is emitted for the operator's click but not for setChecked, so OnInitialUpdate can
    // set the box without coming through here.
    connect(m_showText, &QCheckBox::clicked, this, [this](bool checked) {
        m_showRegisterText = checked;
        ApplyShowRegisterText();
    });
    connect(m_searchCheck, &QCheckBox::clicked, this, [this](bool checked) { OnSearchTextClicked(checked); });
    // Connector 1 changed puts connector 2 back to "None".
    connect(m_connectors[0], &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        // Resetting connector 2 would fire its own handler; the flag holds that back, and
        // UpdateControls runs once below for both changes.
        m_filling = true;
        m_connectors[1]->setCurrentIndex(0);
        m_filling = false;
        UpdateControls();
    });
    connect(m_connectors[1], &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            UpdateControls();
    });
    connect(m_updateList, &QPushButton::clicked, this, [this] { OnUpdateList(); });
    // Return in a search word runs the search, as in a search box.
    for (QComboBox* word : m_words)
        word->installEventFilter(this);
    SetDialogButtons(m_ok, m_cancelButton);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    // The date comes as a pointer in lParam and is read at once; a null pointer becomes a default
    // date. The last argument is true because the operator picked the day and should be told when
    // it holds no images, whereas calls made by the form itself pass false.
    Messages().On(CHalvekCalendar::DateSelectedMessage(), [this](WPARAM selected, LPARAM date) {
        OnDaySelected(selected != 0, date ? *reinterpret_cast<const CDateTime*>(date) : CDateTime(), true);
        return LRESULT(0);
    });
}

CRequestHistory::~CRequestHistory() = default;

bool CRequestHistory::eventFilter(QObject* watched, QEvent* event)
{
    // Handles Return and Enter for the three word boxes on which the constructor installed this
    // filter. While Update List is disabled the key takes its normal way. Otherwise returning true
    // ends the event here, so that it does not travel on to the form.
    if (event->type() == QEvent::KeyPress &&
        std::find(std::begin(m_words), std::end(m_words), watched) != std::end(m_words)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_updateList->isEnabled()) {
            m_updateList->click();
            return true;
        }
    }
    return CKVFormView::eventFilter(watched, event);
}

// ---- pre-fill and read-back -----------------------------------------------------------

bool CRequestHistory::SetSearchCriteria(bool searchText, const std::vector<std::string>& words,
                                        const std::vector<uint32_t>& connectors, bool ignoreCase)
{
    // Only stores the values. OnInitialUpdate copies them to the widgets, and only when
    // m_prefilled is set, which is SetRequest's doing; both calls therefore belong before
    // OnInitialUpdate.
    m_searchText = searchText;
    m_searchWords = words;
    m_searchConnectors = connectors;
    m_ignoreCase = ignoreCase;
    return true;
}

bool CRequestHistory::SetRequest(bool timeTrack, const CDateTime& start, bool endTime, const CDateTime& end,
                                 int durationMs, int frequencyMs, bool frequency, int unit, int card, int channel,
                                 int camera, int reselectTrackData, int trackKind, bool autoOk, int everyXth)
{
    // Stores the request without touching a widget. OnInitialUpdate and OnSetupTimer read these
    // members later, so the call has to come before them.
    m_bTimeTrack = timeTrack;
    m_startTime = start;
    m_bEndTime = endTime;
    m_endTime = end;
    m_durationMs = durationMs;
    m_frequencyMs = frequencyMs;
    m_bFrequency = frequency;
    m_unit = unit;
    m_card = card;
    m_channel = channel;
    m_cameraNumber = camera;
    m_reselectTrackData = reselectTrackData;
    m_trackKind = trackKind;
    m_autoOk = autoOk;
    m_everyXthValue = std::max(1, everyXth);
    m_prefilled = true;
    // Mode 0 means that the End Time applies, mode 1 the Duration.
    m_timeMode = endTime ? 0 : 1;
    // The day is kept at midnight, apart from the time fields. With m_dayChosen set, the set-up
    // selects this day again once the day lists are fresh.
    m_day = DayAt(start, QTime(0, 0));
    m_dayChosen = true;
    // Only the hours of operation can be looked up at this point; for another track OnDaySelected
    // finds out whether the day has events.
    m_dayHasEvents = timeTrack && HasHoursOfOperation(m_day);
    return true;
}

bool CRequestHistory::GetSearchCriteria(SHistoryRequest& request) const
{
    // Reads the widgets as they stand, not the values stored by SetSearchCriteria, so it needs the
    // boxes filled by OnInitialUpdate first.
    request.bSearchText = m_searchCheck->isChecked();
    request.SearchWords = Words();
    request.SearchConnectors = Connectors();
    request.bIgnoreCase = m_ignoreCaseCheck->isChecked();
    return true;
}

bool CRequestHistory::GetRequest(SHistoryRequest& request)
{
    // Derived from the track kind, so the flag and request.TrackKind always agree.
    request.bTimeTrack = m_trackKind == kTrackHours;
    // Start and End both get the chosen day, so an End Time cannot lie on the next day. End and
    // DurationMs are both filled whatever the mode; bEndTime tells the receiver which of them
    // counts.
    request.Start = DayAt(m_day, m_start->time());
    request.bEndTime = m_timeMode == 0;
    request.End = DayAt(m_day, m_end->time());
    request.DurationMs = DurationMsOf(m_duration);
    request.FrequencyMs = DurationMsOf(m_frequency);
    request.bFrequency = m_frequencyCheck->isChecked();
    request.Unit = m_unit;
    request.Card = m_card;
    request.Channel = m_channel;
    request.Camera = m_cameraNumber;
    request.TrackData = m_trackData;
    request.TrackKind = m_trackKind;
    request.EveryXth = m_everyXthValue;
    // The form's own copy follows what was handed out, so the members no longer hold the pre-fill
    // or the defaults.
    m_bTimeTrack = request.bTimeTrack;
    m_startTime = request.Start;
    m_bEndTime = request.bEndTime;
    m_endTime = request.End;
    m_durationMs = request.DurationMs;
    m_frequencyMs = request.FrequencyMs;
    m_bFrequency = request.bFrequency;
    // Reading the request also takes the form off the view stack, so this is a closing step and
    // not a plain getter.
    m_frame.PopViews(true, 1);
    return true;
}

// ---- set-up ---------------------------------------------------------------------------

void CRequestHistory::OnInitialUpdate()
{
    // The dialog stays up beyond this method; OnSetupTimer closes it when the day lists have been
    // read.
    m_delayDialog = CDelayDialog::Open(this, IDS_UPDATING_HISTORY, IDS_PLEASE_WAIT);
    HideToolBars();
    // Covers all the filling below. Otherwise setting the End Time or Duration would choose a time
    // mode, setting the frequency would tick its box, and each added track or camera could start a
    // lookup.
    m_filling = true;
    m_showText->setChecked(m_showRegisterText);
    ApplyShowRegisterText();
    FillTracks();
    m_everyXth->setCurrentIndex(0);
    // Looks for the entry with the wanted number: 20 is found at index 4. A number that the box
    // does not offer, such as 7, leaves the first entry, and the line after the loop then brings
    // m_everyXthValue to 1 so that it matches what is shown.
    for (int i = 0; i < m_everyXth->count(); ++i)
        if (std::max(1, m_everyXth->itemText(i).toInt()) == m_everyXthValue) {
            m_everyXth->setCurrentIndex(i);
            break;
        }
    m_everyXthValue = std::max(1, m_everyXth->currentText().toInt());
    m_start->setTime(TimeOf(m_startTime));
    m_end->setTime(TimeOf(m_endTime));
    // Without a pre-fill the duration is one minute, the same span as the default start and end.
    m_duration->setTime(m_prefilled ? MinutesSeconds(m_durationMs) : QTime(0, 1, 0));
    // Only a starting value; OnSetupTimer puts in a pre-filled frequency together with its check
    // box.
    m_frequency->setTime(QTime(0, 0, 1));
    FillConnectors();
    FillCameras();
    if (m_prefilled) {
        m_searchCheck->setChecked(m_searchText);
        // Words beyond the three boxes are dropped, and boxes without a word are emptied.
        for (size_t j = 0; j < std::size(m_words); ++j)
            m_words[j]->setEditText(j < m_searchWords.size() ? FromCore(m_searchWords[j]) : QString());
        for (size_t j = 0; j < std::size(m_connectors); ++j) {
            // A connector that was not given, or whose code the box does not know, yields -1 and
            // falls back to the first entry.
            const int index = j < m_searchConnectors.size() ? m_connectors[j]->findData(m_searchConnectors[j]) : -1;
            m_connectors[j]->setCurrentIndex(std::max(index, 0));
        }
        m_ignoreCaseCheck->setChecked(m_ignoreCase);
    } else {
        m_ignoreCaseCheck->setChecked(true);
    }
    m_filling = false;
    SetTimeMode(m_timeMode);
    m_events->hide();
    m_policeEvents->hide();
    UpdateControls();
    // The slow reading of the day lists is left to the event loop, so the form and the wait dialog
    // can be painted first. With this as the context object, Qt drops the call if the form is
    // destroyed before the timer fires.
    QTimer::singleShot(kSetupDelay, this, [this] { OnSetupTimer(); });
}

void CRequestHistory::FillTracks()
{
    // Each entry carries a number as item data from which TrackKindOf, TrackUnitOf and
    // TrackNumberOf later recover what it stands for. The time tracks are there even without a
    // system; everything after them is read from the units.
    FillTimeTracks(*m_track);
    if (!m_system)
        return;
    std::vector<std::string> names;
    std::vector<uint32_t> codes;
    m_system->GetCameraList(names, codes);
    for (const std::string& name : names) {
        int unit = 0, card = 0, channel = 0, camera = 0;
        CTriggerData unitTriggers;
        // A camera gets an alarm track only if it is found, its unit's triggers can be read, and
        // recording is enabled for it. Camera numbers start at 1 and the trigger index at 0, hence
        // camera - 1.
        if (m_system->FindCamera(name, unit, card, channel, camera) && m_system->GetTriggerData(unit, &unitTriggers) &&
            unitTriggers.IsRecordEnabled(camera - 1))
            m_track->addItem(QStringLiteral("Alarm - %1").arg(FromCore(name)), camera);
    }
    const int units = m_system->GetUnitCount();
    for (int u = 0; u < units; ++u)
        for (int camera = 1; camera <= 6; ++camera) {
            CMotionData* motion = m_system->GetMotionData(u, camera);
            // Leaves out cameras without motion data, those whose data holds no days, and numbers
            // beyond the cameras the unit really has.
            if (!motion || !motion->HasDays() || camera > m_system->GetCameraCount(u, 1, 1))
                continue;
            std::string name;
            m_system->GetCameraName(u, 1, 1, camera, name);
            // A nameless camera is numbered across the units, six to each: camera 2 of unit 1
            // shows as "Camera 8". The item data still holds unit and number apart.
            const QString shown = name.empty() ? QStringLiteral("Camera %1").arg(camera + 6 * u) : FromCore(name);
            m_track->addItem(QStringLiteral("Motion - ") + shown, TrackItemData(kTrackMotion, u, camera));
        }
    for (int u = 0; u < units; ++u)
        for (int n = 1; n <= 24; ++n) {
            auto reg = m_system->GetRegister(u, n);
            if (!reg || !m_system->IsRegisterEnabled(u, n))
                continue;
            SRegisterSettings settings;
            reg->GetSettings(settings);
            // The same fallback with 24 registers to a unit: register 3 of unit 1 shows as
            // "Register 27".
            const QString shown =
                settings.name.empty() ? QStringLiteral("Register %1").arg(n + 24 * u) : FromCore(settings.name);
            m_track->addItem(QStringLiteral("Register - ") + shown, TrackItemData(kTrackRegister, u, n));
        }
    for (int u = 0; u < units; ++u)
        for (int n = 1; n <= 6; ++n) {
            auto controller = m_system->GetAccessController(u, n);
            if (!controller || !m_system->IsAccessControllerEnabled(u, n))
                continue;
            SAccessControlSettings settings;
            controller->GetSettings(settings);
            const QString shown =
                settings.name.empty() ? QStringLiteral("Access Controller %1").arg(n + 6 * u) : FromCore(settings.name);
            m_track->addItem(QStringLiteral("Access Control - ") + shown, TrackItemData(kTrackAccess, u, n));
        }
    // One unit in police mode is enough for a single Police track for the whole system, hence the
    // break. Its unit and number are 0, since the police events are looked up by the chosen
    // camera.
    for (int u = 0; u < units; ++u)
        if (m_system->GetSystemMode(u) == kPoliceMode) {
            m_track->addItem(QStringLiteral("Police"), TrackItemData(kTrackPolice, 0, 0));
            break;
        }
    // The first track shows at once; it is taken once the day lists are
    // fresh (the set-up timer).
    m_track->setCurrentIndex(0);
}

void CRequestHistory::FillCameras()
{
    // Runs under the caller's m_filling; clearing and inserting change the current index and would
    // otherwise call OnCameraChange again and again.
    m_camera->clear();
    if (!m_system)
        return;
    std::vector<std::string> names;
    std::vector<uint32_t> codes;
    m_system->GetCameraList(names, codes);
    bool sort = false;
    CRegistry().ReadSortCameras(sort);
    for (const std::string& name : names) {
        const QString text = FromCore(name);
        // Without sorting the name goes to the end. With it, the name goes before the first entry
        // that is greater regardless of case: after "Door", "alley" is put at 0. Equal names keep
        // the order of the list.
        int at = m_camera->count();
        if (sort)
            for (int i = 0; i < m_camera->count(); ++i)
                if (m_camera->itemText(i).compare(text, Qt::CaseInsensitive) > 0) {
                    at = i;
                    break;
                }
        m_camera->insertItem(at, text, 0);
    }
    // Qt makes the first item inserted into an empty box the current one. Taking that back leaves
    // the choice to OnTrackChange, which prefers the track's own camera.
    m_camera->setCurrentIndex(-1);
}

// Second half of the set-up, run once from the timer. The day lists are read first, because the
// track, camera and day handlers called below all draw on them.
void CRequestHistory::OnSetupTimer()
{
    RefreshDayLists();
    // Remembered because selecting a track, day or event can change the time mode; it is put back
    // after those steps.
    const int mode = m_timeMode;
    if (m_prefilled) {
        // Under the flag the check box takes the requested state, where the frequency field's
        // handler would always tick it.
        m_filling = true;
        m_frequency->setTime(MinutesSeconds(m_frequencyMs));
        m_frequencyCheck->setChecked(m_bFrequency);
        m_filling = false;
    }
    SetTimeMode(mode);
    // FillTracks made the first track current while m_filling was set, so its handler did nothing
    // and is called here by hand.
    if (!m_prefilled)
        OnTrackChange();
    if (m_prefilled) {
        // The track asked for, or the first when the unit has it no more.
        const int index = m_track->findData(m_reselectTrackData);
        // The index is set silently and OnTrackChange called explicitly, so it runs exactly once
        // here, even when the wanted track is already the current one and Qt would emit no signal.
        m_filling = true;
        m_track->setCurrentIndex(std::max(index, 0));
        m_filling = false;
        OnTrackChange();
        if (m_dayChosen)
            OnDaySelected(true, m_day, false);
        std::string name;
        // A camera number of -1 means that none was asked for. Otherwise the stored address is
        // turned into a name, since the camera box is searched by name; a camera that is gone
        // leaves the track's choice standing.
        if (m_cameraNumber != -1 && m_system &&
            m_system->GetCameraName(m_unit, m_card, m_channel, m_cameraNumber, name) && !name.empty()) {
            const int camera = m_camera->findText(FromCore(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (camera >= 0) {
                m_filling = true;
                m_camera->setCurrentIndex(camera);
                m_filling = false;
                OnCameraChange();
            }
        }
        // The pre-filled times stand, whatever the day selection did.
        m_filling = true;
        m_start->setTime(TimeOf(m_startTime));
        m_end->setTime(TimeOf(m_endTime));
        m_filling = false;
        SetTimeMode(mode);
    }
    m_delayDialog.reset();
    // Has to be set before UpdateControls, which passes it on to the rules for the controls.
    m_initialised = true;
    UpdateControls();
    FocusFirstField(m_track);
    // Comes last, because OnOk reads the time fields and the day, which hold their final values
    // only now.
    if (m_autoOk)
        OnOk();
}

// ---- track, camera, calendar and events --------------------------------------------

void CRequestHistory::SelectCameraText(const QString& text)
{
    // The match is exact, including case. A name that is not in the box leaves the current camera
    // as it is. The change is silent, so callers go on to call OnCameraChange themselves.
    const int index = m_camera->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return;
    m_filling = true;
    m_camera->setCurrentIndex(index);
    m_filling = false;
}

// Takes over the selected track, proposes the camera that belongs to it and brings calendar and
// event list into line. With no system or no track it only refreshes the controls.
void CRequestHistory::OnTrackChange()
{
    if (!m_system || m_track->currentIndex() < 0) {
        UpdateControls();
        return;
    }
    // The steps below can disable or hide the widget that has the focus, and Qt then moves the
    // focus elsewhere; it is given back near the end.
    QWidget* focus = focusWidget();
    const int itemData = m_track->currentData().toInt();
    const int kind = TrackKindOf(itemData);
    m_trackKind = kind;
    m_trackData = itemData;
    if (kind == kTrackHours) {
        // Hours of operation do not depend on a camera, so their days are marked here; for the
        // other kinds OnCameraChange marks them.
        MarkCalendarDays(*m_calendar, HoursOfOperationDays(), m_dayChosen, m_day);
    } else if (kind == kTrackAlarm) {
        // mid(8) cuts off the eight characters of "Alarm - " and leaves the camera name as the
        // camera box holds it. The prefix written in FillTracks and this count must be changed
        // together.
        if (itemData >= 1 && itemData <= 4)
            SelectCameraText(m_track->currentText().mid(8));
        OnCameraChange();
    } else {
        const int unit = TrackUnitOf(itemData);
        const int number = TrackNumberOf(itemData);
        std::string name;
        if (kind == kTrackRegister) {
            // The register is kept as a member too, because OnDaySelected asks it whether it can
            // search. Its settings name the camera that watches it.
            m_currentRegister = m_system->GetRegister(unit, number);
            if (const auto& reg = m_currentRegister) {
                SRegisterSettings settings;
                reg->GetSettings(settings);
                m_system->GetCameraNameByNumber(unit, static_cast<int>(settings.camera), name);
            }
        } else if (kind == kTrackAccess) {
            m_currentAccessController = m_system->GetAccessController(unit, number);
            if (const auto& controller = m_currentAccessController) {
                SAccessControlSettings settings;
                controller->GetSettings(settings);
                m_system->GetCameraNameByNumber(unit, settings.camera, name);
            }
        } else if (kind == kTrackMotion) {
            if (m_system->GetMotionData(unit, number))
                m_system->GetCameraName(unit, 1, 1, number, name);
        }
        if (!name.empty())
            SelectCameraText(FromCore(name));
        // Called whether or not a camera name was found, since the days to mark depend on the
        // track as well as on the camera.
        OnCameraChange();
    }
    // A track that names no camera takes the first until the operator picks
    // another: an empty Camera box kept OK greyed with a day picked.
    if (m_camera->currentIndex() < 0 && m_camera->count() > 0) {
        m_filling = true;
        m_camera->setCurrentIndex(0);
        m_filling = false;
        OnCameraChange();
    }
    // The new track's events of the same day.
    if (m_dayChosen)
        OnDaySelected(true, m_day, false);
    if (focus)
        focus->setFocus();
    UpdateControls();
}

void CRequestHistory::OnCameraChange()
{
    if (m_camera->currentIndex() < 0 || !m_system) {
        UpdateControls();
        return;
    }
    int unit = 0, card = 0, channel = 0, camera = 0;
    int found = 0;
    // Turns the name shown into the camera's address, which GetRequest later hands out. The
    // members change only when the name is found.
    if (m_system->FindCamera(ToCore(m_camera->currentText()), unit, card, channel, camera)) {
        m_unit = unit;
        m_card = card;
        m_channel = channel;
        m_cameraNumber = camera;
        m_cameraChosen = true;
        found = unit;
    }
    const int number = TrackNumberOf(m_trackData);
    std::vector<CDateTime> days;
    // Each kind of track has its own source of days. A source that is missing leaves the list
    // empty, so the calendar shows no marked day. The police days are found by the full camera
    // address and therefore change with the camera.
    switch (m_trackKind) {
    case kTrackAlarm:
        if (CTimeData* list = m_system->GetAlarmTimeData(m_unit, m_trackData))
            list->GetDays(days);
        break;
    case kTrackMotion:
        if (CMotionData* list = m_system->GetMotionData(found, number))
            list->GetDays(days);
        break;
    case kTrackPolice:
        if (CRecordPoliceData* list = m_system->FindPoliceData(found, m_card, m_channel, m_cameraNumber))
            list->GetDays(days);
        break;
    case kTrackRegister:
        m_currentRegister = m_system->GetRegister(found, number);
        days = RecordDays(m_currentRegister.get());
        break;
    case kTrackAccess:
        m_currentAccessController = m_system->GetAccessController(found, number);
        days = RecordDays(m_currentAccessController.get());
        break;
    default:
        break;
    }
    // The calendar of the hours track was already marked by OnTrackChange and must not be
    // overwritten with the empty list from here.
    if (m_trackKind != kTrackHours)
        MarkCalendarDays(*m_calendar, days, m_dayChosen, m_day);
    UpdateControls();
}

// Takes over a day and loads its events for the current track; it runs both for the operator's
// pick and again after a track change. A deselected day clears both day flags, and the controls
// follow.
void CRequestHistory::OnDaySelected(bool selected, const CDateTime& date, bool messages)
{
    if (!selected) {
        m_dayHasEvents = false;
        m_dayChosen = false;
        UpdateControls();
        return;
    }
    // A scope guard: the calendar counts as busy until the method returns, which covers the
    // loading of the day's events.
    const CHalvekCalendar::CBusy busy(*m_calendar);
    m_dayChosen = true;
    m_day = DayAt(date, QTime(0, 0));
    // Starts as false, so a missing system or list counts as a day without events.
    m_dayHasEvents = false;
    const int unit = TrackUnitOf(m_trackData);
    const int number = TrackNumberOf(m_trackData);
    switch (m_trackKind) {
    case kTrackAlarm:
        if (CTimeData* list = m_system ? m_system->GetAlarmTimeData(m_unit, m_trackData) : nullptr) {
            // FindDay gives a negative index for a day that the list does not hold.
            const int day = list->FindDay(m_day);
            m_dayHasEvents = day >= 0;
            if (m_dayHasEvents)
                list->LoadDayTimes(day, this, false);
        }
        if (!m_dayHasEvents && messages)
            NoImages("The selected date does not contain any Alarm images.");
        break;
    case kTrackHours:
        m_dayHasEvents = HasHoursOfOperation(m_day);
        if (!m_dayHasEvents)
            NoImages("The selected date does not contain any Long Term Storage images.");
        break;
    case kTrackMotion:
        if (CMotionData* list = m_system ? m_system->GetMotionData(unit, number) : nullptr) {
            const int day = list->FindDay(m_day);
            m_dayHasEvents = day >= 0;
            if (m_dayHasEvents) {
                // The day's times are loaded before ListMotionEvents reads them from the same
                // list.
                list->LoadDayTimes(day, this, false);
                ListMotionEvents(day, *list);
            }
        }
        if (!m_dayHasEvents && messages)
            NoImages("The selected date does not contain any Motion images.");
        break;
    case kTrackPolice:
        if (CRecordPoliceData* list =
                m_system ? m_system->FindPoliceData(m_unit, m_card, m_channel, m_cameraNumber) : nullptr) {
            const int day = list->FindDay(m_day);
            m_dayHasEvents = day >= 0;
            if (m_dayHasEvents) {
                list->LoadDayEvents(day, this, false);
                ListPoliceEvents(day, *list);
            }
        }
        if (!m_dayHasEvents && messages)
            NoImages("The selected date does not contain any Police events.");
        break;
    case kTrackRegister:
    case kTrackAccess:
        // Each day starts from its full list: the search results in hand
        // are of the day before, and a search that cannot or need not run
        // for this day must not show them.
        m_dayMode = true;
        // A register that cannot search loses the check.
        if (m_trackKind == kTrackRegister && m_currentRegister && !m_currentRegister->IsSearchSupported())
            m_searchCheck->setChecked(false);
        // The search is repeated for the new day before the transactions are listed, so that the
        // list can show its results.
        if (m_searchCheck->isChecked())
            OnUpdateList();
        ListTransactions(messages);
        break;
    default:
        break;
    }
    m_calendar->setEnabled(true);
    UpdateControls();
}

void CRequestHistory::ListMotionEvents(int dayIndex, CMotionData& list)
{
    std::vector<CDateTime> starts, ends;
    list.GetDayTimes(dayIndex, starts, ends);
    // clear and the first addItem can change the current row; the flag keeps that from being taken
    // as the choice of an event.
    m_filling = true;
    m_events->clear();
    // Stops at the shorter of the two lists, so a start without an end is not shown.
    for (size_t i = 0; i < starts.size() && i < ends.size(); ++i) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 - %2").arg(FromCore(starts[i].Format("%H:%M:%S")),
                                                                       FromCore(ends[i].Format("%H:%M:%S"))));
        // The event's index within the day; OnEventSelected hands it to GetEvent to find the event
        // again.
        item->setData(Qt::UserRole, static_cast<int>(i));
        m_events->addItem(item);
    }
    m_filling = false;
}

void CRequestHistory::ListPoliceEvents(int dayIndex, CRecordPoliceData& list)
{
    m_policeEvents->DeleteAllItems();
    m_policeEvents->SetDrawOption1(true);
    m_policeEvents->SetDrawOption2(true);
    for (int i = 0; i < list.GetEventCount(dayIndex); ++i) {
        CDateTime start, end, downloaded;
        std::vector<std::string> triggers;
        if (!list.GetEventTexts(dayIndex, i, start, end, triggers, downloaded))
            continue;
        const int row = m_policeEvents->InsertItem(m_policeEvents->GetItemCount(), FromCore(start.Format("%H:%M:%S")));
        m_policeEvents->SetItemText(row, 1, FromCore(SaveHistory::DurationText(start, end)));
        // An event without a valid download date, or with one of zero days, keeps an empty
        // "Downloaded" cell.
        if (downloaded.IsValid() && downloaded.GetDays() != 0)
            m_policeEvents->SetItemText(row, 2, ShortDateTimeText(downloaded));
        // The first trigger is the one that started the event; the next column gets its text from
        // the whole list through OtherTriggersText. An event without triggers leaves this cell
        // empty.
        m_policeEvents->SetItemText(row, 3, triggers.empty() ? QString() : FromCore(triggers.front()));
        m_policeEvents->SetItemText(row, 4, FromCore(SaveHistory::OtherTriggersText(triggers)));
    }
}

// Puts an event's times into the fields, for motion and police events alike. The flag is needed
// for all three fields: the start's handler would move the End Time along, and the other two would
// each choose a time mode. The mode is set once at the end, as EventTimeFields decided.
void CRequestHistory::FillFromEvent(const CDateTime& start, const CDateTime& end)
{
    const SEventTimeFields fields = EventTimeFields(start, end);
    m_filling = true;
    m_start->setTime(TimeOf(fields.start));
    m_end->setTime(TimeOf(fields.end));
    // When no duration is given, the field keeps what it showed before.
    if (fields.setDuration)
        m_duration->setTime(QTime(0, fields.durationMinutes, fields.durationSeconds));
    m_filling = false;
    SetTimeMode(fields.endTimeMode ? 0 : 1);
}

void CRequestHistory::OnEventSelected()
{
    QListWidgetItem* item = m_events->currentItem();
    CMotionData* list =
        m_system ? m_system->GetMotionData(TrackUnitOf(m_trackData), TrackNumberOf(m_trackData)) : nullptr;
    // The same list widget serves motion, register and access tracks. The last two are sent on
    // before the test below, which needs motion data that they do not have.
    if (m_trackKind == kTrackRegister || m_trackKind == kTrackAccess) {
        OnTransactionSelected();
        return;
    }
    if (!item || !list || m_trackKind != kTrackMotion)
        return;
    CDateTime start, end;
    // The day is looked up by date each time instead of keeping its index, so no stored index can
    // go stale.
    if (list->GetEvent(list->FindDay(m_day), item->data(Qt::UserRole).toInt(), start, end))
        FillFromEvent(start, end);
}

void CRequestHistory::OnPoliceEventClick()
{
    CRecordPoliceData* list = m_system ? m_system->FindPoliceData(m_unit, m_card, m_channel, m_cameraNumber) : nullptr;
    const int row = m_policeEvents->GetFocusedItem();
    // No focused row, or no police data for the chosen camera, leaves the time fields untouched.
    if (!list || row < 0)
        return;
    CDateTime start, end;
    std::vector<uint32_t> codes;
    CDateTime downloaded;
    if (list->GetEvent(list->FindDay(m_day), row, start, end, codes, downloaded))
        FillFromEvent(start, end);
}

// ---- controls, OK and Cancel ---------------------------------------------------------

void CRequestHistory::SetTimeMode(int mode)
{
    // setChecked does not emit clicked, so this does not call itself through the radio buttons'
    // handlers.
    m_timeMode = mode;
    m_endMode->setChecked(mode == 0);
    m_durationMode->setChecked(mode == 1);
}

// Gathers the form's state, lets RequestHistoryRules decide, and applies the answer to all the
// widgets. It has to run after each change of the track kind or of one of the flags read here. An
// enabled or visible state set elsewhere on these widgets lasts only until the next call.
void CRequestHistory::UpdateControls()
{
    SRequestHistoryState state;
    state.trackKind = m_trackKind;
    state.initialised = m_initialised;
    state.dayHasEvents = m_dayHasEvents;
    state.cameraChosen = m_cameraChosen;
    state.searching = m_searching;
    const SRequestHistoryControls c = RequestHistoryRules(state);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_startLabel, m_start, m_endMode, m_durationMode, m_end, m_duration,
                                         m_frequencyCheck, m_frequency, m_everyXthLabel, m_everyXth}) {
        w->setEnabled(c.timeEnabled);
        w->setVisible(c.timeShown);
    }
    m_cameraLabel->setEnabled(c.cameraEnabled);
    m_cameraLabel->setVisible(c.cameraShown);
    m_camera->setEnabled(c.cameraEnabled);
    m_camera->setVisible(c.cameraShown);
    m_calendar->setEnabled(c.calendarEnabled);
    m_calendar->setVisible(c.calendarShown);
    m_heading->setEnabled(c.headingShown);
    m_heading->setVisible(c.headingShown);
    m_heading->setText(QStringLiteral("Time (Duration)"));
    // The two lists lie in the same grid cell, so the rules must not show both at once.
    m_events->setEnabled(c.eventListShown);
    m_events->setVisible(c.eventListShown);
    m_policeEvents->setEnabled(c.policeListShown);
    m_policeEvents->setVisible(c.policeListShown);
    m_ok->setEnabled(c.ok);
    m_cancelButton->setEnabled(c.cancel);
    m_track->setEnabled(c.track);
    UpdateTransactionControls();
}

void CRequestHistory::OnOk()
{
    const CDateTime start = DayAt(m_day, m_start->time());
    const CDateTime end = DayAt(m_day, m_end->time());
    // The order is checked only when the End Time applies; in Duration mode the End Time field
    // plays no part. Equal times pass: 10:00:00 to 10:00:00 is accepted, 10:00:00 to 09:59:59 is
    // refused, and the form stays open for a correction.
    if (m_timeMode == 0 && start > end) {
        ShowMessageBox(this,
                       QStringLiteral("The End Time is invalid as it is set to be before the Start Time. Please "
                                      "change the End Time to be after the Start Time."),
                       QStringLiteral("Invalid End Time"), MessageButtons::Ok, MessageIcon::Warning);
        return;
    }
    // 0 is the kind by which the main view's OnHistorySelected knows the history request form.
    HandOver(0);
}
