#pragma once

#include "automation/AutoBase.h"
#include "automation/AutoTexts.h"
#include "site/automation/AutoDeviceFile.h"

#include <QCalendarWidget>
#include <QPointer>

#include <vector>

class CBlankDateTimeEdit;
class CMaskEdit;
class CTumbixListCtrl;
class QComboBox;
class QLabel;
class QPushButton;
class QTimeEdit;

// The "Schedule" page (form 153): the timed commands of the device list and
// a form below it that adds new ones (device, command, date, time, for the
// forced commands a duration, and a description). Entries are deleted one
// by one through the list's popup menu or all at once; a stored entry is not
// changed. They reach the units with Device Config's save.
class CAutoSchedule : public CAutoBase {
    Q_OBJECT
public:
    explicit CAutoSchedule(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool Save() override;
    void FillDevices();
    void FillList();
    void UpdateControls();
    // True when nothing is pending or the pending entry was stored; false
    // after a message saying what is missing.
    bool StorePending();
    void ClearForm();

    void OnNew();
    void OnSaveButton();
    void OnDelete();
    void OnDeleteAll();
    void OnCalendarButton();
    void OnCalendarDate(const QDate& date);
    // A popup option for the row (item) under the click.
    void OnListPopupMenuItem(int command, int item);

    CTumbixListCtrl* List() const { return m_list; }
    QComboBox* DeviceCombo() const { return m_device; }
    QComboBox* CommandCombo() const { return m_command; }
    CBlankDateTimeEdit* DateEdit() const { return m_date; }
    CBlankDateTimeEdit* TimeEdit() const { return m_time; }
    QTimeEdit* DurationEdit() const { return m_duration; }
    CMaskEdit* DescriptionEdit() const { return m_description; }
    QPushButton* NewButton() const { return m_new; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* DeleteAllButton() const { return m_deleteAll; }
    QPushButton* CalendarButton() const { return m_calendarButton; }
    QCalendarWidget* Calendar() const { return m_calendar; }
    int NewOption() const { return m_newOption; }
    int DeleteOption() const { return m_deleteOption; }
    bool IsNewEntry() const { return m_newEntry; }
    bool IsDirty() const { return m_dirty; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnDeviceChange();
    void OnCommandChange();
    void SetLabelsEnabled();

    CTumbixListCtrl* m_list;
    CColumnSpreader m_columns;
    QLabel* m_deviceLabel;
    QLabel* m_commandLabel;
    QLabel* m_dateLabel;
    QLabel* m_timeLabel;
    QLabel* m_durationLabel;
    QLabel* m_descriptionLabel;
    QComboBox* m_device;
    QComboBox* m_command;
    CBlankDateTimeEdit* m_date;
    QPushButton* m_calendarButton;
    CBlankDateTimeEdit* m_time;
    QTimeEdit* m_duration;
    CMaskEdit* m_description;
    QPushButton* m_new;
    QPushButton* m_save;
    QPushButton* m_delete;
    QPushButton* m_deleteAll;
    QPointer<QCalendarWidget> m_calendar;
    std::vector<SAutoDeviceData> m_choices; // the device of each Device entry
    int m_newOption = 0;
    int m_deleteOption = 0;
    bool m_loading = false;
    bool m_newEntry = false;
    bool m_dirty = false;
};
