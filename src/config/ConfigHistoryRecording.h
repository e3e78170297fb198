/*
 * Declares a page that keeps its edits in a state object of its own, apart from the controls that
 * show them. The handlers change that state and the Show methods draw from it, so the lists are
 * never read back. OnInitialUpdate has to run once before the page is used, and SaveData hands the
 * state on.
 */
#pragma once

#include "config/ConfigBase.h"
#include "config/HistoryPageState.h"

class CMainFrame;
class CTumbixListCtrl;
class QComboBox;
class QLabel;
class QPushButton;

// The "History Recording" page (template 171): per unit the timed and the
// triggered records of the history-recording schedule, edited in the record
// editors and kept in an SHistoryPage. Save gives every unit its whole
// schedule again.
class CConfigHistoryRecording : public CConfigBase {
    Q_OBJECT
public:
    // The values are stored as item data in the view combo and come back through View, so they
    // must stay distinct.
    enum EView { Timed = 0, Triggered = 1, Both = 2 };

    explicit CConfigHistoryRecording(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    bool SaveData() override;

    // Read-only for callers; changes go through the private handlers, which also set the modified
    // mark.
    const SHistoryPage& State() const { return m_state; }

    QComboBox* UnitCombo() const { return m_unit; }
    QComboBox* ViewCombo() const { return m_view; }
    CTumbixListCtrl* TimedList() const { return m_timedList; }
    CTumbixListCtrl* TriggeredList() const { return m_triggeredList; }
    QPushButton* WholeDayButton() const { return m_wholeDay; }
    QPushButton* NewTimedButton() const { return m_newTimed; }
    QPushButton* EditTimedButton() const { return m_editTimed; }
    QPushButton* DeleteTimedButton() const { return m_deleteTimed; }
    QPushButton* DeleteAllTimedButton() const { return m_deleteAllTimed; }
    QPushButton* NewTriggeredButton() const { return m_newTriggered; }
    QPushButton* EditTriggeredButton() const { return m_editTriggered; }
    QPushButton* DeleteTriggeredButton() const { return m_deleteTriggered; }
    QPushButton* DeleteAllTriggeredButton() const { return m_deleteAllTriggered; }

private:
    void LayOut();
    void Connect();
    void OnSelChangeUnit();
    void LayOutView();
    // To be called after a change of view, selection or record count, on which the enabled states
    // depend.
    void UpdateControls();
    void ShowTimedRecords();
    void ShowTriggeredRecords();
    void OnNewTimed();
    void OnEditTimed();
    void OnDeleteTimed();
    void OnDeleteAllTimed();
    void On24HourRecording();
    void OnNewTriggered();
    void OnEditTriggered();
    void OnDeleteTriggered();
    void OnDeleteAllTriggered();
    void OnPopupMenuItem(const CTumbixListCtrl* list, int command);
    void TakeMerge(const SMergeResult& result);
    // True for Yes alone.
    bool AskDeleteAll();
    int View() const;

    // Holds the records, the current unit and one selected row per list, -1 meaning none. Whoever
    // removes records must reset the row that belongs to them.
    SHistoryPage m_state;
    QComboBox* m_unit;
    QComboBox* m_view;
    QLabel* m_timedLabel;
    CTumbixListCtrl* m_timedList;
    QPushButton* m_wholeDay;
    QPushButton* m_newTimed;
    QPushButton* m_editTimed;
    QPushButton* m_deleteTimed;
    QPushButton* m_deleteAllTimed;
    QLabel* m_triggeredLabel;
    CTumbixListCtrl* m_triggeredList;
    QPushButton* m_newTriggered;
    QPushButton* m_editTriggered;
    QPushButton* m_deleteTriggered;
    QPushButton* m_deleteAllTriggered;
    // Both blocks are null until LayOut has run, so LayOutView must not be called earlier.
    QWidget* m_timedBlock = nullptr;
    QWidget* m_triggeredBlock = nullptr;
    // Popup command ids, one set per list; an id of 0 means the list has no such entry.
    struct SOptions {
        int wholeDay = 0, add = 0, edit = 0, remove = 0, removeAll = 0;
    } m_timedOptions, m_triggeredOptions;
};
