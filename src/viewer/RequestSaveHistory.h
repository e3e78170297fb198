#pragma once

#include "platform/DateTime.h"
#include "viewcore/rules/SaveHistoryRules.h"
#include "viewer/HistoryForm.h"

#include <string>
#include <vector>

class CHalvekCalendar;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;

// The save-history form (form 170): the operator picks a day with history
// on the calendar, the span on that day, the cameras, the period each saved
// file covers, the frequency and preview step, the folder and optional
// alternate file name and caption (patterns that may hold %%CUST%%,
// %%SITE%%, %%SESSION%% and %%INCIDENT%%) and the session and incident
// labels. OK makes sure the folder exists, offering to create it, then posts
// "KelmViewMainViewHistorySelected" (wParam 1, lParam the form) to the
// target view, which reads the request back with GetRequest; without a
// target OK only closes the form.
class CRequestSaveHistory : public CHistoryForm {
    Q_OBJECT
public:
    explicit CRequestSaveHistory(CMainFrame& frame, QWidget* parent = nullptr);
    ~CRequestSaveHistory() override;

    void OnInitialUpdate() override;

    // Pre-fills the form before it is shown.
    void SetRequest(const CDateTime& start, const CDateTime& end, int fileDurationSec, int frequencyMs, bool frequency,
                    int everyXth, const std::vector<std::string>& cameras);
    // Builds the request, keeps the settings and closes the form: nothing
    // may touch it afterwards.
    bool GetRequest(SSaveHistoryRequest& request);

    // The placeholders replaced with the current site and labels.
    std::string ExpandPlaceholders(const std::string& text) const;
    // Creates the folder and its missing parents; true when it exists.
    static bool CreateDirectoryPath(const std::string& path);

    void OnOk();
    void UpdateControls();
    bool IsInitialised() const { return m_initialised; }
    const std::vector<std::string>& Cameras() const { return m_cameras; }

private:
    void OnSetupTimer();
    void OnTrackChange();
    void OnDaySelected(bool selected, const CDateTime& day);
    void OnAddCamera();
    void OnDeleteCamera();
    void RefillCameraList();
    void ShowNumber(QLineEdit* field, int number);
    int FileDurationOfField() const;
    int StepOfBox() const;

    QComboBox* m_track;
    CHalvekCalendar* m_calendar;
    QLabel* m_cameraLabel;
    QComboBox* m_camera;
    QPushButton* m_addCamera;
    QPushButton* m_deleteCamera;
    QListWidget* m_cameraList;
    QLabel* m_startLabel;
    QTimeEdit* m_start;
    QLabel* m_endLabel;
    QTimeEdit* m_end;
    QCheckBox* m_frequencyCheck;
    QTimeEdit* m_frequency;
    QTimeEdit* m_fileDuration;
    QLineEdit* m_directory;
    QPushButton* m_browse;
    QComboBox* m_everyXth;
    QCheckBox* m_altNameCheck;
    QLineEdit* m_altName;
    QCheckBox* m_altCaptionCheck;
    QLineEdit* m_altCaption;
    QLabel* m_sessionLabel;
    QComboBox* m_sessionKind;
    QLineEdit* m_sessionNumberField;
    QSpinBox* m_sessionSpin;
    QLineEdit* m_sessionOther;
    QLabel* m_incidentLabel;
    QComboBox* m_incidentKind;
    QLineEdit* m_incidentNumberField;
    QSpinBox* m_incidentSpin;
    QLineEdit* m_incidentOther;
    QCheckBox* m_scanOnly;
    QPushButton* m_ok;
    QPushButton* m_cancelButton;

    int m_trackKind = -1;
    bool m_dayHasEvents = false;
    bool m_dayChosen = false;
    CDateTime m_day{0.0};
    CDateTime m_startTime;
    CDateTime m_endTime;
    bool m_prefilled = false;
    bool m_bTimeTrack = true;
    int m_fileDurationSec = 1000;
    int m_frequencyMs = 0;
    bool m_bFrequency = false;
    bool m_initialised = false;
    std::vector<std::string> m_cameras;
    std::string m_directoryPattern;
    std::string m_directoryExpanded;
    std::string m_altNamePattern, m_altNameExpanded;
    bool m_bAltName = false;
    std::string m_altCaptionPattern, m_altCaptionExpanded;
    bool m_bAltCaption = false;
    int m_everyXthValue = 50;
    std::vector<std::string> m_prefillCameras;
    int m_sessionKindValue = 0, m_sessionNumber = 0;
    std::string m_sessionOtherText;
    int m_incidentKindValue = 0, m_incidentNumber = 0;
    std::string m_incidentOtherText;
};
