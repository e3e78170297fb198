/*
 * Shows and edits the recording schedule of one unit at a time, as a timed and a triggered list.
 * The methods share m_state: it is loaded from the system model at start, changed by the handlers,
 * drawn by the Show methods and sent by SaveData. Buttons and popup menus end in the same
 * handlers, which change the records, mark the page modified and redraw the list. Both redraws end
 * in UpdateControls, so the buttons follow the selection and the record count. OnInitialUpdate
 * must run before the rest, as it builds the blocks and connections they rely on.
 */
#include "config/ConfigHistoryRecording.h"

#include "config/EditTimedRecord.h"
#include "config/EditTriggeredRecord.h"
#include "config/PageControls.h"
#include "config/RecordList.h"
#include "config/RecordTexts.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "site/model/SystemData.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString Text(const std::string& text)
{
    return FromCore(text);
}

} // namespace

// The controls are made here as children of the page, so the accessors have widgets to return
// before OnInitialUpdate; layout, list columns and connections wait until then. The number 171 and
// the title agree with the row for this page in kPages.
CConfigHistoryRecording::CConfigHistoryRecording(CMainFrame& frame, QWidget* parent)
    : CConfigBase(171, QStringLiteral("History Recording"), frame, parent)
    , m_unit(new QComboBox(this))
    , m_view(new QComboBox(this))
    , m_timedLabel(new QLabel(QStringLiteral("Timed Recording:"), this))
    , m_timedList(new CTumbixListCtrl(this))
    , m_wholeDay(MakeButton("24hr Recording", this))
    , m_newTimed(MakeButton("New", this))
    , m_editTimed(MakeButton("Edit", this))
    , m_deleteTimed(MakeButton("Delete", this))
    , m_deleteAllTimed(MakeButton("Delete All", this))
    , m_triggeredLabel(new QLabel(QStringLiteral("Triggered Recording:"), this))
    , m_triggeredList(new CTumbixListCtrl(this))
    , m_newTriggered(MakeButton("New", this))
    , m_editTriggered(MakeButton("Edit", this))
    , m_deleteTriggered(MakeButton("Delete", this))
    , m_deleteAllTriggered(MakeButton("Delete All", this))
{
    setObjectName("historyRecording");
}

// The order of steps matters: LayOut makes the blocks that LayOutView shows or hides, the records
// are loaded before OnSelChangeUnit picks a unit from them, and the unit combo is filled before
// its selection is read.
void CConfigHistoryRecording::OnInitialUpdate()
{
    // Lives until the method returns, so it spans the filling of both combos and both lists.
    CFilling filling(*this);
    LayOut();
    // The column widths add up to 100 in both lists, the camera column taking what the others
    // leave: 10 + 10 + 10 + 70 here. A new column has to take its share from another.
    SetUpRecordList(m_timedList, {"Day", "Start Time", "End Time", "Cameras"}, {10, 10, 10, 70});
    SetUpRecordList(
        m_triggeredList,
        {"Card", "Input", "Active", "Pre-Store (mm:ss)", "Min Time (hh:mm:ss)", "Post-Store (mm:ss)", "Cameras"},
        {4, 4, 5, 10, 10, 10, 57});
    // The returned ids are kept because OnPopupMenuItem tells the commands apart by comparing with
    // them. The triggered list gets no 24-hour entry, so its wholeDay id stays 0.
    m_timedOptions.wholeDay = m_timedList->AddPopupMenuOption(QStringLiteral("&24 Hour Recording"), true, true);
    m_timedOptions.add = m_timedList->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_timedOptions.edit = m_timedList->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
    m_timedOptions.remove = m_timedList->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    m_timedOptions.removeAll = m_timedList->AddPopupMenuOption(QStringLiteral("Delete &All"), true, true);
    m_triggeredOptions.add = m_triggeredList->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_triggeredOptions.edit = m_triggeredList->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
    m_triggeredOptions.remove = m_triggeredList->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    m_triggeredOptions.removeAll = m_triggeredList->AddPopupMenuOption(QStringLiteral("Delete &All"), true, true);
    // Without a system the page still comes up, on the state as it was constructed.
    if (CSystemData* system = System())
        LoadHistoryPage(*system, m_state);
    FillChoices(
        m_view,
        {{QStringLiteral("Timed"), Timed}, {QStringLiteral("Triggered"), Triggered}, {QStringLiteral("Both"), Both}},
        true);
    // Selected explicitly, so that the page opens with both lists and not with Timed, the value
    // View falls back to.
    SelectByData(m_view, Both, ENoMatch::ClearSelection);
    Connect();
    FillUnitCombo(m_unit);
    // The combos are connected to activated, which Qt emits for a choice by the user and not for
    // one made in code. The first unit and the first view therefore have to be applied by hand
    // here.
    OnSelChangeUnit();
    LayOutView();
}

void CConfigHistoryRecording::LayOut()
{
    // Builds one half of the page: label, list and button row in a widget of their own. The
    // controls move from the page into that widget, so hiding it hides them all at once.
    const auto block = [this](QLabel* label, CTumbixListCtrl* list, std::initializer_list<QPushButton*> buttons) {
        auto* widget = new QWidget(this);
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        label->setParent(widget);
        list->setParent(widget);
        column->addWidget(label);
        // The stretch of 1 gives the list the spare height; label and buttons keep theirs.
        column->addWidget(list, 1);
        auto* row = new QHBoxLayout;
        for (QPushButton* button : buttons) {
            button->setParent(widget);
            row->addWidget(button);
        }
        // Takes up the rest of the row, which keeps the buttons at the left.
        row->addStretch();
        column->addLayout(row);
        return widget;
    };
    m_timedBlock =
        block(m_timedLabel, m_timedList, {m_wholeDay, m_newTimed, m_editTimed, m_deleteTimed, m_deleteAllTimed});
    m_triggeredBlock = block(m_triggeredLabel, m_triggeredList,
                             {m_newTriggered, m_editTriggered, m_deleteTriggered, m_deleteAllTriggered});
    // The empty third column gets all the stretch, so the combos stay narrow at the left.
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Unit:"), this), 0, 0);
    top->addWidget(m_unit, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("View List:"), this), 1, 0);
    top->addWidget(m_view, 1, 1);
    top->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // With both blocks visible the stretch factors share the height 55 to 45. Qt layouts skip
    // hidden widgets, so a block shown alone gets the whole height.
    layout->addWidget(m_timedBlock, 55);
    layout->addWidget(m_triggeredBlock, 45);
    SetTabOrder({m_unit, m_view, m_timedList, m_wholeDay, m_newTimed, m_editTimed, m_deleteTimed, m_deleteAllTimed,
                 m_triggeredList, m_newTriggered, m_editTriggered, m_deleteTriggered, m_deleteAllTriggered});
}

void CConfigHistoryRecording::Connect()
{
    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    connect(m_view, &QComboBox::activated, this, [this] { LayOutView(); });
    connect(m_wholeDay, &QPushButton::clicked, this, [this] { On24HourRecording(); });
    connect(m_newTimed, &QPushButton::clicked, this, [this] { OnNewTimed(); });
    connect(m_editTimed, &QPushButton::clicked, this, [this] { OnEditTimed(); });
    connect(m_deleteTimed, &QPushButton::clicked, this, [this] { OnDeleteTimed(); });
    connect(m_deleteAllTimed, &QPushButton::clicked, this, [this] { OnDeleteAllTimed(); });
    connect(m_newTriggered, &QPushButton::clicked, this, [this] { OnNewTriggered(); });
    connect(m_editTriggered, &QPushButton::clicked, this, [this] { OnEditTriggered(); });
    connect(m_deleteTriggered, &QPushButton::clicked, this, [this] { OnDeleteTriggered(); });
    connect(m_deleteAllTriggered, &QPushButton::clicked, this, [this] { OnDeleteAllTriggered(); });
    // The clicked row is stored in m_state first, because the redraw passes it to the list as the
    // selection and UpdateControls reads it to enable Edit and Delete.
    OnRowClick(m_timedList, this, [this](int row) {
        m_state.timedRow = row;
        ShowTimedRecords();
    });
    OnRowClick(m_triggeredList, this, [this](int row) {
        m_state.triggeredRow = row;
        ShowTriggeredRecords();
    });
    // Both lists report through this one message. The command id arrives in the first parameter
    // and the notify data, which names the list, as a pointer in the second; a null pointer is
    // ignored.
    Messages().On(CTumbixListCtrl::PopupMenuItemMessage(), [this](WPARAM command, LPARAM lParam) {
        const auto* notify = reinterpret_cast<const CTumbixListCtrl::SNotifyData*>(lParam);
        if (notify)
            OnPopupMenuItem(notify->control, static_cast<int>(command));
        return 0;
    });
}

int CConfigHistoryRecording::View() const
{
    // The item data holds the EView value, so the result does not depend on the position of the
    // entry. Timed is the fallback.
    return SelectedData(m_view, Timed);
}

void CConfigHistoryRecording::OnSelChangeUnit()
{
    // The state changes unit before the lists are drawn, since both Show methods read their
    // records and selected row from it.
    SelectHistoryUnit(m_state, SelectedUnit(m_unit));
    ShowTimedRecords();
    ShowTriggeredRecords();
}

void CConfigHistoryRecording::LayOutView()
{
    const int view = View();
    // Each block is hidden by the opposite view alone. Both (2) differs from Triggered (1) and
    // from Timed (0), so it passes both tests and shows both blocks.
    m_timedBlock->setVisible(view != Triggered);
    m_triggeredBlock->setVisible(view != Timed);
    UpdateControls();
}

// Recomputes every enabled state from the view, the selected rows and the record counts, so it can
// be called at any time after a change and in any order.
void CConfigHistoryRecording::UpdateControls()
{
    const int view = View();
    // With one unit or none there is nothing to choose.
    m_unit->setEnabled(m_unit->count() > 1);
    const SHistoryUnit* unit = m_state.Unit();
    const bool timedOn = view != Triggered;
    const bool triggeredOn = view != Timed;
    // The casts give the braced list a single element type, without which the loop would not
    // compile. These controls need no record, so the view alone decides.
    for (QWidget* widget : {static_cast<QWidget*>(m_timedLabel), static_cast<QWidget*>(m_timedList),
                            static_cast<QWidget*>(m_wholeDay), static_cast<QWidget*>(m_newTimed)})
        widget->setEnabled(timedOn);
    // Edit and Delete need a selected row, and -1 stands for none. Delete All needs no selection,
    // just a unit with at least one record.
    m_editTimed->setEnabled(timedOn && m_state.timedRow >= 0);
    m_deleteTimed->setEnabled(timedOn && m_state.timedRow >= 0);
    m_deleteAllTimed->setEnabled(timedOn && unit && !unit->timed.empty());
    for (QWidget* widget : {static_cast<QWidget*>(m_triggeredLabel), static_cast<QWidget*>(m_triggeredList),
                            static_cast<QWidget*>(m_newTriggered)})
        widget->setEnabled(triggeredOn);
    m_editTriggered->setEnabled(triggeredOn && m_state.triggeredRow >= 0);
    m_deleteTriggered->setEnabled(triggeredOn && m_state.triggeredRow >= 0);
    m_deleteAllTriggered->setEnabled(triggeredOn && unit && !unit->triggered.empty());
}

void CConfigHistoryRecording::ShowTimedRecords()
{
    // With no current unit the rows stay empty, and the list is still redrawn with them. Row n
    // shows record n of the unit, which is why a clicked row can serve as an index into the
    // records.
    std::vector<QStringList> rows;
    if (const SHistoryUnit* unit = m_state.Unit())
        for (const STimedHistoryRecord& r : unit->timed)
            rows.push_back({Text(DayCodeText(r.day)), Text(HoursMinutesText(r.start)), Text(HoursMinutesText(r.end)),
                            Text(CameraListText(System(), m_state.unit, r.cameras))});
    ShowRecordRows(m_timedList, rows, m_state.timedRow);
    UpdateControls();
}

void CConfigHistoryRecording::ShowTriggeredRecords()
{
    // As in the timed list, rows keep the order of the records. The active flag is shown as a
    // level: true reads High, false reads Low.
    std::vector<QStringList> rows;
    if (const SHistoryUnit* unit = m_state.Unit())
        for (const STriggeredHistoryRecord& r : unit->triggered)
            rows.push_back({QString::number(r.card), QString::number(r.input),
                            r.active ? QStringLiteral("High") : QStringLiteral("Low"),
                            Text(MinutesSecondsText(r.preStore)), Text(HoursMinutesSecondsText(r.minimumTime)),
                            Text(MinutesSecondsText(r.postStore)),
                            Text(CameraListText(System(), m_state.unit, r.cameras))});
    ShowRecordRows(m_triggeredList, rows, m_state.triggeredRow);
    UpdateControls();
}

// Marks the page modified when a merge changed something. It does not clear the mark otherwise, so
// a merge without effect leaves earlier edits still to be saved.
void CConfigHistoryRecording::TakeMerge(const SMergeResult& result)
{
    if (result.changed)
        SetModified(true);
}

void CConfigHistoryRecording::OnNewTimed()
{
    CEditTimedRecord editor(System(), this);
    editor.SetUnit(m_state.unit);
    editor.SetNewRecord(true);
    // Any other result, Cancel included, leaves the schedule as it was.
    if (editor.DoModal() != QDialog::Accepted)
        return;
    // The new record goes through the merge instead of being appended, and the list is redrawn
    // from the state afterwards, whatever the merge did.
    TakeMerge(MergeTimedRecord(m_state, editor.GetRecord(), true));
    ShowTimedRecords();
}

// The editor has three outcomes: delete the record, accept it, or leave it alone. An accepted
// record is not written back in place but removed and merged in again like a new one.
void CConfigHistoryRecording::OnEditTimed()
{
    SHistoryUnit* unit = m_state.Unit();
    const int row = m_state.timedRow;
    // The row must index an existing record: with three records 0 to 2 pass. The test for negative
    // rows comes first, because -1 cast to size_t would become a huge number.
    if (!unit || row < 0 || static_cast<size_t>(row) >= unit->timed.size())
        return;
    CEditTimedRecord editor(System(), this);
    editor.SetUnit(m_state.unit);
    editor.SetRecord(unit->timed[static_cast<size_t>(row)]);
    const int result = editor.DoModal();
    // The editor's own delete result takes the same path as the Delete button, which works on
    // m_state.timedRow, still the edited row here.
    if (result == CRecordEditor::kDeleteRecord) {
        OnDeleteTimed();
    } else if (result == QDialog::Accepted) {
        // The old form is removed first, so the merge does not meet it next to the new one. From
        // A, B, C with row 1 edited, A and C remain; row 1 would now mean C, so the selection is
        // cleared.
        unit->timed.erase(unit->timed.begin() + row);
        m_state.timedRow = -1;
        // The removal is a change by itself, whatever the merge then reports.
        SetModified(true);
        TakeMerge(MergeTimedRecord(m_state, editor.GetRecord(), true));
        ShowTimedRecords();
    }
}

void CConfigHistoryRecording::OnDeleteTimed()
{
    SHistoryUnit* unit = m_state.Unit();
    // A false result ends the method before the page is marked modified or the list redrawn.
    if (!unit || !DeleteSelectedRecord(unit->timed, m_state.timedRow))
        return;
    SetModified(true);
    ShowTimedRecords();
}

bool CConfigHistoryRecording::AskDeleteAll()
{
    // Shared by both Delete All handlers and by On24HourRecording; any answer but Yes keeps the
    // records.
    return ShowMessageBox(this, QStringLiteral("Are you sure you wish to delete all the records in the list?"),
                          QStringLiteral("Delete All Records?"), MessageButtons::YesNo, MessageIcon::Question) == IDYES;
}

void CConfigHistoryRecording::OnDeleteAllTimed()
{
    SHistoryUnit* unit = m_state.Unit();
    // The question is asked just when there is something to delete. After clearing, the selection
    // must go too, since no row is left for it to index.
    if (unit && !unit->timed.empty() && AskDeleteAll()) {
        unit->timed.clear();
        m_state.timedRow = -1;
        SetModified(true);
        ShowTimedRecords();
    }
    // Also reached when the list was empty or the user declined, when no redraw has refreshed the
    // buttons.
    UpdateControls();
}

// Replaces the timed schedule of the unit with one whole-day record. The user is asked first if
// records would be lost; declining leaves them all in place, and an empty list is replaced without
// a question.
void CConfigHistoryRecording::On24HourRecording()
{
    SHistoryUnit* unit = m_state.Unit();
    if (unit && !unit->timed.empty()) {
        if (!AskDeleteAll())
            return;
        // Emptied beforehand, so that the whole-day record is merged into an empty list.
        unit->timed.clear();
        m_state.timedRow = -1;
        SetModified(true);
    }
    TakeMerge(MergeTimedRecord(m_state, WholeDayRecord(), true));
    ShowTimedRecords();
}

void CConfigHistoryRecording::OnNewTriggered()
{
    CEditTriggeredRecord editor(System(), this);
    editor.SetUnit(m_state.unit);
    editor.SetNewRecord(true);
    if (editor.DoModal() != QDialog::Accepted)
        return;
    // Same course as for a new timed record, but through the merge for triggered records, which
    // have rules of their own.
    TakeMerge(MergeTriggeredRecord(m_state, editor.GetRecord(), true));
    ShowTriggeredRecords();
}

void CConfigHistoryRecording::OnEditTriggered()
{
    SHistoryUnit* unit = m_state.Unit();
    const int row = m_state.triggeredRow;
    // Guards the index below in the same way as OnEditTimed, against the triggered records.
    if (!unit || row < 0 || static_cast<size_t>(row) >= unit->triggered.size())
        return;
    CEditTriggeredRecord editor(System(), this);
    editor.SetUnit(m_state.unit);
    editor.SetRecord(unit->triggered[static_cast<size_t>(row)]);
    const int result = editor.DoModal();
    if (result == CRecordEditor::kDeleteRecord) {
        OnDeleteTriggered();
    } else if (result == QDialog::Accepted) {
        // Remove, clear the selection, mark modified, merge, redraw: the order is that of
        // OnEditTimed and for the same reasons.
        unit->triggered.erase(unit->triggered.begin() + row);
        m_state.triggeredRow = -1;
        SetModified(true);
        TakeMerge(MergeTriggeredRecord(m_state, editor.GetRecord(), true));
        ShowTriggeredRecords();
    }
}

void CConfigHistoryRecording::OnDeleteTriggered()
{
    SHistoryUnit* unit = m_state.Unit();
    // The triggered list has its own selected row, so deleting here leaves the selection in the
    // timed list alone.
    if (!unit || !DeleteSelectedRecord(unit->triggered, m_state.triggeredRow))
        return;
    SetModified(true);
    ShowTriggeredRecords();
}

void CConfigHistoryRecording::OnDeleteAllTriggered()
{
    SHistoryUnit* unit = m_state.Unit();
    // An empty list or a missing unit skips the question; the buttons are refreshed at the end in
    // every case.
    if (unit && !unit->triggered.empty() && AskDeleteAll()) {
        unit->triggered.clear();
        m_state.triggeredRow = -1;
        SetModified(true);
        ShowTriggeredRecords();
    }
    UpdateControls();
}

void CConfigHistoryRecording::OnPopupMenuItem(const CTumbixListCtrl* list, int command)
{
    // Must come before the comparisons: ids that were not assigned are 0, as wholeDay of the
    // triggered options is, and 0 must not match one of them.
    if (command == 0)
        return;
    // The list is checked before the command, as each list has its own set of ids and the same
    // number could occur in both.
    if (list == m_timedList) {
        if (command == m_timedOptions.wholeDay)
            On24HourRecording();
        else if (command == m_timedOptions.add)
            OnNewTimed();
        else if (command == m_timedOptions.edit)
            OnEditTimed();
        else if (command == m_timedOptions.remove)
            OnDeleteTimed();
        else if (command == m_timedOptions.removeAll)
            OnDeleteAllTimed();
    } else if (list == m_triggeredList) {
        if (command == m_triggeredOptions.add)
            OnNewTriggered();
        else if (command == m_triggeredOptions.edit)
            OnEditTriggered();
        else if (command == m_triggeredOptions.remove)
            OnDeleteTriggered();
        else if (command == m_triggeredOptions.removeAll)
            OnDeleteAllTriggered();
    }
}

// Sends the schedules and tells the caller whether saving may go on; CConfigMain stops at the
// first page that returns false.
bool CConfigHistoryRecording::SaveData()
{
    // Drops the failures of an earlier attempt, which CConfigMain would otherwise report again.
    ClearSaveFailures();
    CSystemData* system = System();
    if (!system)
        return false;
    std::vector<int> skipped;
    const bool sent = SaveHistoryPage(*system, m_state, Failures(), skipped);
    // The warning comes before the result is looked at, so it appears even when the save failed.
    // The skipped units do not decide the outcome here; sent alone does.
    if (!skipped.empty()) {
        QString text = QStringLiteral("These units do not take a history-recording schedule; theirs was not sent:");
        for (int unit : skipped)
            text += QStringLiteral("\r\n") + FromCore(UnitName(unit));
        ShowMessageBox(this, text, QStringLiteral("History Recording"), MessageButtons::Ok, MessageIcon::Warning);
    }
    // The page stays modified after a failure, so its changes still count as unsaved.
    if (!sent)
        return false;
    SetModified(false);
    return true;
}
