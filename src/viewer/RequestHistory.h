#pragma once

#include "platform/DateTime.h"
#include "shell/KVFormView.h"
#include "viewcore/HistoryRequest.h"
#include "viewcore/RequestHistoryRules.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

class CDelayDialog;
class CHalvekCalendar;
class CMainFrame;
class CSystemData;
class CTumbixListCtrl;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimeEdit;

// The history request form (form 135): the operator picks a track (hours of
// operation, an alarm input, a camera's motion, a register, an access
// controller, police events), a camera, a day on the calendar that marks the
// track's days, a start time and an end time or a duration, an optional
// frequency and the preview step. The motion and police tracks list the
// chosen day's events; picking one fills the times. OK posts
// "KelmViewMainViewHistorySelected" (wParam 0, lParam the form) to the target
// view, which reads the request back (GetSearchCriteria, then GetRequest,
// which closes the form); without a target OK only closes the form.
//
// Set-up ends in a one-shot 50 ms timer that refreshes the units' day lists
// under a please-wait box; until then only Track and Cancel can be used.
class CRequestHistory : public CKVFormView {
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
                    int frequencyMs, bool frequency, int unit, int card, int channel, int camera,
                    int reselectTrackData, int trackKind, bool autoOk, int everyXth);
    bool GetSearchCriteria(SHistoryRequest& request) const;
    // Builds the request from the controls into request (search values
    // kept), then closes the form: nothing may touch it afterwards.
    bool GetRequest(SHistoryRequest& request);
    // The view that receives OK's message.
    void SetTargetView(QObject* view) { m_targetView = view; }

    void OnOk();
    void OnCancel();
    void UpdateControls();
    bool IsInitialised() const { return m_initialised; }
    int TrackKind() const { return m_trackKind; }
    bool DayHasEvents() const { return m_dayHasEvents; }
    const CDateTime& Day() const { return m_day; }
    CHalvekCalendar* Calendar() const { return m_calendar; }

private:
    void OnSetupTimer();
    void FillTracks();
    void FillCameras();
    void OnTrackChange();
    void OnCameraChange();
    void MarkCalendarDays(const std::vector<CDateTime>& days);
    void OnDaySelected(bool selected, const CDateTime& day, bool messages);
    void OnEventSelected();
    void OnPoliceEventClick();
    void FillFromEvent(const CDateTime& start, const CDateTime& end);
    void ListMotionEvents(int dayIndex, class CMotionData& list);
    void ListPoliceEvents(int dayIndex, class CRecordPoliceData& list);
    void NoImages(const char* text);
    void SelectCameraText(const QString& text);
    void SetTimeMode(int mode);
    int DurationMsOf(const QTimeEdit* edit) const;

    CMainFrame& m_frame;
    CSystemData* m_system;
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
    QPointer<QObject> m_targetView;
    bool m_bTimeTrack = true;
    int m_durationMs = 1000;
    int m_frequencyMs = 0;
    int m_reselectTrackData = 0;
    bool m_bFrequency = false;
    bool m_cameraChosen = false;
    int m_unit = -1, m_card = -1, m_channel = -1, m_cameraNumber = -1;
    bool m_initialised = false;
    bool m_autoOk = false;
    bool m_searchText = false;
    std::vector<std::string> m_searchWords;
    std::vector<uint32_t> m_searchConnectors;
    bool m_ignoreCase = true;
    int m_everyXthValue = 1;
    // Set while the form itself fills the time fields, whose change rules
    // are for the operator's changes.
    bool m_filling = false;
};
