/*
 * Keeps a list of alarm-recording records for one unit at a time and lets the operator add, edit
 * and delete them in m_state. The unit list chooses the unit, a click on a row sets m_state.row,
 * and the buttons and the popup menu end in the same handlers. A handler that changes records
 * marks the page modified and calls ShowRecords, which rebuilds the list from m_state and then
 * updates the buttons. OnInitialUpdate has to run before any of this, since it loads the records
 * and makes the connections.
 */
#include "config/ConfigAlarmRecording.h"

#include "config/PageControls.h"

#include "config/EditAlarmRecord.h"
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

// Only creates the controls as children of the page; they are placed, filled and connected in
// OnInitialUpdate.
CConfigAlarmRecording::CConfigAlarmRecording(CMainFrame& frame, QWidget* parent)
    : CConfigBase(184, QStringLiteral("Alarm Recording"), frame, parent)
    , m_unit(new QComboBox(this))
    , m_list(new CTumbixListCtrl(this))
    , m_new(MakeButton("New", this))
    , m_edit(MakeButton("Edit", this))
    , m_delete(MakeButton("Delete", this))
    , m_deleteAll(MakeButton("Delete All", this))
{
    setObjectName("alarmRecording");
}

void CConfigAlarmRecording::OnInitialUpdate()
{
    CFilling filling(*this);
    LayOut();
    // The twelve columns must stay in the order in which ShowRecords builds the cells of a row; a
    // column added here needs its cell there and a width in the second list.
    SetUpRecordList(m_list,
                    {"Enabled", "Name", "Card", "Input", "Active", "Pre-Store (mm:ss)", "Min Time (hh:mm:ss)",
                     "Max Time (hh:mm:ss)", "Post-Store (mm:ss)", "Dialback", "Video Out", "Cameras"},
                    {5, 12, 4, 4, 4, 8, 8, 8, 8, 5, 6, 28});
    // The ids returned here are the ones OnPopupMenuItem compares a chosen command with.
    m_options.add = m_list->AddPopupMenuOption(QStringLiteral("&New"), true, true);
    m_options.edit = m_list->AddPopupMenuOption(QStringLiteral("&Edit"), true, false);
    m_options.remove = m_list->AddPopupMenuOption(QStringLiteral("&Delete"), true, false);
    m_options.removeAll = m_list->AddPopupMenuOption(QStringLiteral("Delete &All"), true, true);
    if (CSystemData* system = System())
        LoadAlarmPage(*system, m_state);
    Connect();
    FillUnitCombo(m_unit);
    // QComboBox emits activated only for a choice made by the user, so the first unit selected by
    // FillUnitCombo has to be shown by this call.
    OnSelChangeUnit();
}

void CConfigAlarmRecording::LayOut()
{
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Unit:"), this));
    top->addWidget(m_unit);
    top->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_new, m_edit, m_delete, m_deleteAll})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Triggered Recording:"), this));
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    SetTabOrder({m_unit, m_list, m_new, m_edit, m_delete, m_deleteAll});
}

void CConfigAlarmRecording::Connect()
{
    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    connect(m_new, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    // The clicked row goes into the state before the list is rebuilt, because ShowRecords hands
    // m_state.row on as the selection and enables Edit and Delete by it.
    OnRowClick(m_list, this, [this](int row) {
        m_state.row = row;
        ShowRecords();
    });
    Messages().On(CTumbixListCtrl::PopupMenuItemMessage(), [this](WPARAM command, LPARAM lParam) {
        const auto* notify = reinterpret_cast<const CTumbixListCtrl::SNotifyData*>(lParam);
        // The message carries the control it came from, so a menu choice made in another list is
        // ignored.
        if (notify && notify->control == m_list)
            OnPopupMenuItem(static_cast<int>(command));
        return 0;
    });
}

void CConfigAlarmRecording::OnSelChangeUnit()
{
    // The value passed is the entry's item data, not its position: with units 0 and 2 listed, the
    // second entry gives 2. An empty list gives -1.
    SelectAlarmUnit(m_state, SelectedUnit(m_unit));
    ShowRecords();
}

// Depends on the current row and records, so it has to run after either changes; ShowRecords does
// this as its last step.
void CConfigAlarmRecording::UpdateControls()
{
    const SAlarmUnit* unit = m_state.Unit();
    m_unit->setEnabled(m_unit->count() > 1);
    m_edit->setEnabled(m_state.row >= 0);
    m_delete->setEnabled(m_state.row >= 0);
    m_deleteAll->setEnabled(unit && !unit->records.empty());
}

// Builds the rows in record order, because OnEdit uses the clicked row as an index into the same
// records. Without a unit the list is shown with no rows. A videoOutCamera of 0 stands for no
// camera and appears as "(None)".
void CConfigAlarmRecording::ShowRecords()
{
    std::vector<QStringList> rows;
    if (const SAlarmUnit* unit = m_state.Unit())
        for (const SAlarmRecord& r : unit->records)
            rows.push_back(
                {YesNo(r.enabled), FromCore(r.name), QString::number(r.card), QString::number(r.input),
                 r.active ? QStringLiteral("High") : QStringLiteral("Low"), FromCore(MinutesSecondsText(r.preStore)),
                 FromCore(HoursMinutesSecondsText(r.minimumTime)), FromCore(HoursMinutesSecondsText(r.maximumTime)),
                 FromCore(MinutesSecondsText(r.postStore)), YesNo(r.dialBack != 0),
                 r.videoOutCamera == 0
                     ? QStringLiteral("(None)")
                     : FromCore(CameraNumberText(System(), m_state.unit, static_cast<uint32_t>(r.videoOutCamera))),
                 FromCore(CameraListText(System(), m_state.unit, r.cameras))});
    ShowRecordRows(m_list, rows, m_state.row);
    UpdateControls();
}

void CConfigAlarmRecording::OnNew()
{
    CEditAlarmRecord editor(System(), this);
    editor.SetUnit(m_state.unit);
    editor.SetNewRecord(true);
    if (editor.DoModal() != QDialog::Accepted)
        return;
    // SetModified is called directly, as this runs only on an operator's command. A merge that
    // reports no change leaves the flag alone, but the list is shown again either way.
    if (MergeAlarmRecord(m_state, editor.GetRecord(), true).changed)
        SetModified(true);
    ShowRecords();
}

void CConfigAlarmRecording::OnEdit()
{
    SAlarmUnit* unit = m_state.Unit();
    // The row is taken and checked against the records before the dialog opens, so the erase below
    // works on the record that was edited.
    const int row = m_state.row;
    if (!unit || row < 0 || static_cast<size_t>(row) >= unit->records.size())
        return;
    CEditAlarmRecord editor(System(), this);
    editor.SetUnit(m_state.unit);
    editor.SetRecord(unit->records[static_cast<size_t>(row)]);
    const int result = editor.DoModal();
    if (result == CRecordEditor::kDeleteRecord) {
        // A delete chosen inside the editor takes the same way as the Delete button, with
        // m_state.row still on the edited record.
        OnDelete();
    } else if (result == QDialog::Accepted) {
        // The old record goes first, so that the merge does not meet the earlier form of the
        // record it is adding. The row is reset because its index would now belong to the
        // following record, or to none. The erase alone is a change, so the page is marked
        // whatever the merge reports.
        unit->records.erase(unit->records.begin() + row);
        m_state.row = -1;
        SetModified(true);
        MergeAlarmRecord(m_state, editor.GetRecord(), true);
        ShowRecords();
    }
}

void CConfigAlarmRecording::OnDelete()
{
    SAlarmUnit* unit = m_state.Unit();
    // When no record was deleted, the page is neither marked nor redrawn.
    if (!unit || !DeleteSelectedRecord(unit->records, m_state.row))
        return;
    SetModified(true);
    ShowRecords();
}

void CConfigAlarmRecording::OnDeleteAll()
{
    SAlarmUnit* unit = m_state.Unit();
    // The question is asked only when there is something to delete, and any answer but Yes leaves
    // the records as they are.
    if (unit && !unit->records.empty() &&
        ShowMessageBox(this, QStringLiteral("Are you sure you wish to delete all the records in the list?"),
                       QStringLiteral("Delete All Records?"), MessageButtons::YesNo, MessageIcon::Question) == IDYES) {
        unit->records.clear();
        m_state.row = -1;
        SetModified(true);
        ShowRecords();
    }
    UpdateControls();
}

void CConfigAlarmRecording::OnPopupMenuItem(int command)
{
    // 0 is also the value of an id that was never set, so without this check it could match one.
    if (command == 0)
        return;
    if (command == m_options.removeAll)
        OnDeleteAll();
    else if (command == m_options.remove)
        OnDelete();
    else if (command == m_options.add)
        OnNew();
    else if (command == m_options.edit)
        OnEdit();
}

bool CConfigAlarmRecording::SaveData()
{
    ClearSaveFailures();
    CSystemData* system = System();
    if (!system)
        return false;
    std::vector<int> skipped;
    const bool sent = SaveAlarmPage(*system, m_state, Failures(), skipped);
    // The warning about skipped units appears whether or not the rest was sent; the result of the
    // save comes from sent alone.
    if (!skipped.empty()) {
        QString text = QStringLiteral("These units do not take alarm-recording records; theirs were not sent:");
        for (int unit : skipped)
            text += QStringLiteral("\r\n") + FromCore(UnitName(unit));
        ShowMessageBox(this, text, QStringLiteral("Alarm Recording"), MessageButtons::Ok, MessageIcon::Warning);
    }
    // The page stays modified after a failed send, so its changes still count as unsaved.
    if (!sent)
        return false;
    SetModified(false);
    return true;
}
