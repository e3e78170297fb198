#pragma once

#include "platform/DateTime.h"
#include "viewcore/movie/HistoryRequest.h"
#include "viewcore/rules/RequestHistoryRules.h"
#include "viewer/HistoryForm.h"

#include <QFont>
#include <QTime>

#include <memory>
#include <string>
#include <vector>

class CDelayDialog;
class CHalvekCalendar;
class CIndividualAccContData;
class CIndividualRegData;
class CTransactionRecord;
class CTumbixListCtrl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// The history request form (form 135): the operator picks a track (hours of
// operation, an alarm input, a camera's motion, a register, an access
// controller, police events), a camera, a day on the calendar that marks the
// track's days, a start time and an end time or a duration, an optional
// frequency and the preview step. The motion and police tracks list the
// chosen day's events; picking one fills the times. The register and
// access-control tracks list the day's transactions, show the text of the
// one picked and can narrow the list with a search the unit runs (up to
// three words joined by And or Or). OK posts
// "KelmViewMainViewHistorySelected" (wParam 0, lParam the form) to the target
// view, which reads the request back (GetSearchCriteria, then GetRequest,
// which closes the form); without a target OK only closes the form.
//
// Set-up ends in a one-shot 50 ms timer that refreshes the units' day lists
// under a please-wait box; until then only Track and Cancel can be used.
class CRequestHistory : public CHistoryForm {
    Q_OBJECT
public:
    explicit CRequestHistory(CMainFrame& frame, QWidget* parent = nullptr);
    ~CRequestHistory() override;

    void OnInitialUpdate() override;

    bool SetSearchCriteria(bool searchText, const std::vector<std::string>& words,
                           const std::vector<uint32_t>& connectors, bool ignoreCase);
    // Pre-fills the form before it is shown; reselectTrackData is the Track
    // entry to select; autoOk presses OK once set up.
    bool SetRequest(bool timeTrack, const CDateTime& start, bool endTime, const CDateTime& end, int durationMs,
                    int frequencyMs, bool frequency, int unit, int card, int channel, int camera, int reselectTrackData,
                    int trackKind, bool autoOk, int everyXth);
    bool GetSearchCriteria(SHistoryRequest& request) const;
    // Builds the request from the controls into request (search values
    // kept), then closes the form: nothing may touch it afterwards.
    bool GetRequest(SHistoryRequest& request);

    void OnOk();
    void UpdateControls();
    bool IsInitialised() const { return m_initialised; }
    int TrackKind() const { return m_trackKind; }
    bool DayHasEvents() const { return m_dayHasEvents; }
    const CDateTime& Day() const { return m_day; }
    CHalvekCalendar* Calendar() const { return m_calendar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSetupTimer();
    void FillTracks();
    void FillCameras();
    void OnTrackChange();
    void OnCameraChange();
    void OnDaySelected(bool selected, const CDateTime& day, bool messages);
    void OnEventSelected();
    void OnPoliceEventClick();
    void FillFromEvent(const CDateTime& start, const CDateTime& end);
    void ListMotionEvents(int dayIndex, class CMotionData& list);
    void ListPoliceEvents(int dayIndex, class CRecordPoliceData& list);
    // The register or access controller of the track, kept as the current
    // one of its kind; null when the unit has none.
    std::shared_ptr<CTransactionRecord> TrackRecord();
    // The index of the record's day that falls on the chosen day, -1 when none.
    int RecordDayIndex(const CTransactionRecord& record) const;
    void ListTransactions(bool messages);
    void OnTransactionSelected();
    void ShowSelectedTransaction();
    void ShowTransactionText(CTransactionRecord& record, const CDateTime& start);
    void ApplyShowRegisterText();
    void FillConnectors();
    void OnSearchTextClicked(bool checked);
    void OnUpdateList();
    std::vector<std::string> Words() const;
    std::vector<uint32_t> Connectors() const;
    void UpdateTransactionControls();
    void SelectCameraText(const QString& text);
    void SetTimeMode(int mode);

    QComboBox* m_track;
    QGroupBox* m_calendarFrame;
    CHalvekCalendar* m_calendar;
    QLabel* m_cameraLabel;
    QComboBox* m_camera;
    QLabel* m_startLabel;
    QTimeEdit* m_start;
    QRadioButton* m_endMode;
    QRadioButton* m_durationMode;
    QTimeEdit* m_end;
    QTimeEdit* m_duration;
    QCheckBox* m_frequencyCheck;
    QTimeEdit* m_frequency;
    QLabel* m_everyXthLabel;
    QComboBox* m_everyXth;
    QLabel* m_heading;
    QListWidget* m_events;
    CTumbixListCtrl* m_policeEvents;
    QCheckBox* m_showText;
    QPlainTextEdit* m_text;
    QCheckBox* m_searchCheck;
    QComboBox* m_words[3];
    QComboBox* m_connectors[2];
    QCheckBox* m_ignoreCaseCheck;
    QPushButton* m_updateList;
    QPushButton* m_ok;
    QPushButton* m_cancelButton;
    std::unique_ptr<CDelayDialog> m_delayDialog;

    // The form's state.
    int m_timeMode = 0; // 0 End Time, 1 Duration
    int m_trackKind = kTrackNone;
    int m_trackData = 0;
    bool m_dayHasEvents = false;
    bool m_dayChosen = false;
    CDateTime m_day{0.0};
    CDateTime m_startTime;
    bool m_bEndTime = true;
    CDateTime m_endTime;
    bool m_prefilled = false;
    bool m_bTimeTrack = true;
    int m_durationMs = 1000;
    int m_frequencyMs = 0;
    int m_reselectTrackData = 0;
    bool m_bFrequency = false;
    bool m_cameraChosen = false;
    std::shared_ptr<CIndividualRegData> m_currentRegister;
    std::shared_ptr<CIndividualAccContData> m_currentAccessController;
    int m_unit = -1, m_card = -1, m_channel = -1, m_cameraNumber = -1;
    bool m_initialised = false;
    bool m_showRegisterText = true;
    QFont m_textFont;
    bool m_autoOk = false;
    bool m_dayMode = true;    // the day's full list, else the current search's results
    bool m_searching = false; // inside Update List
    // The pre-filled search.
    bool m_searchText = false;
    std::vector<std::string> m_searchWords;
    std::vector<uint32_t> m_searchConnectors;
    bool m_ignoreCase = false;
    // A transaction selection is being handled; fetching its text pumps
    // messages, so the selection may change meanwhile (SelectAgain).
    bool m_registerBusy = false;
    bool m_accessBusy = false;
    bool m_selectAgain = false;
    int m_everyXthValue = 1;
    // Set while the form itself fills the time fields, whose change rules
    // are for the operator's changes.
    bool m_filling = false;
    // The Start Time field's last time: End Time keeps its distance to it.
    QTime m_startShown;
};
