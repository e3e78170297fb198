/*
 * Shows police events in a table with a tick per row and keeps the ticks for the view that asks
 * for them. The first paint sets the columns and calls BuildList; from then on row n of the table
 * and m_events[n] are the same event, and every lookup by row rests on that. A user's tick comes
 * in through the list's change message, while the selection buttons write to event and table
 * together. After OK, IsEventSelected and GetEvent answer from m_events, not from the table.
 */
#include "viewer/RequestPoliceHistory.h"

#include "controls/TumbixListCtrl.h"
#include "framework/CommandIds.h"
#include "framework/TextCodec.h"
#include "site/records/RecordPoliceData.h"
#include "site/model/SystemData.h"
#include "viewcore/rules/SaveHistoryRules.h"
#include "viewer/FormTimes.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CRequestPoliceHistory::CRequestPoliceHistory(CMainFrame& frame, QWidget* parent)
    : CHistoryForm(IDD_REQUEST_POLICE_HISTORY, frame, parent)
    , m_list(new CTumbixListCtrl(this))
    , m_selectAll(new QPushButton(QStringLiteral("Select All"), this))
    , m_selectNotDownloaded(new QPushButton(QStringLiteral("Select All Not Downloaded"), this))
    , m_deselectAll(new QPushButton(QStringLiteral("Deselect All"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("requestPoliceHistory"));
    m_list->setObjectName(QStringLiteral("events"));
    m_selectAll->setObjectName(QStringLiteral("selectAll"));
    m_selectNotDownloaded->setObjectName(QStringLiteral("selectNotDownloaded"));
    m_deselectAll->setObjectName(QStringLiteral("deselectAll"));
    m_ok->setObjectName(QStringLiteral("ok"));
    m_cancelButton->setObjectName(QStringLiteral("cancel"));
    // The list grows with the form; the buttons stay below it.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    auto* selection = new QHBoxLayout;
    selection->addWidget(m_selectAll);
    selection->addWidget(m_selectNotDownloaded);
    selection->addWidget(m_deselectAll);
    selection->addStretch();
    layout->addLayout(selection);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(m_selectAll, &QPushButton::clicked, this, [this] { SelectAll(true); });
    connect(m_deselectAll, &QPushButton::clicked, this, [this] { SelectAll(false); });
    connect(m_selectNotDownloaded, &QPushButton::clicked, this, [this] { SelectAllNotDownloaded(); });
    SetDialogButtons(m_ok, m_cancelButton);
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });
    // A user's tick reaches its event here. Messages about another control or another column are
    // passed over, and a row with no event behind it is dropped before it can index m_events.
    Messages().On(CTumbixListCtrl::ItemChangedMessage(), [this](WPARAM, LPARAM lParam) {
        const auto* notify = reinterpret_cast<const CTumbixListCtrl::SNotifyData*>(lParam);
        if (notify && notify->control == m_list && notify->subitem == 0 && notify->item >= 0 &&
            notify->item < GetEventCount())
            m_events[static_cast<size_t>(notify->item)]->Selected = m_list->GetItemData(notify->item) != 0;
        return LRESULT(0);
    });
}

CRequestPoliceHistory::~CRequestPoliceHistory() = default;

// False for a row out of range, so a caller may ask about any row number.
bool CRequestPoliceHistory::IsEventSelected(int row) const
{
    return row >= 0 && row < GetEventCount() && m_events[static_cast<size_t>(row)] &&
           m_events[static_cast<size_t>(row)]->Selected;
}

// On false the output arguments keep what they held. Unit counts from 0; card, channel and camera
// count from 1.
bool CRequestPoliceHistory::GetEvent(int row, int& unit, int& card, int& channel, int& camera, CDateTime& start,
                                     CDateTime& end) const
{
    if (row < 0 || row >= GetEventCount() || !m_events[static_cast<size_t>(row)])
        return false;
    const SEventData& event = *m_events[static_cast<size_t>(row)];
    unit = event.Unit;
    card = event.Card;
    channel = event.Channel;
    camera = event.Camera;
    start = event.Start;
    end = event.End;
    return true;
}

void CRequestPoliceHistory::paintEvent(QPaintEvent* event)
{
    CKVFormView::paintEvent(event);
    if (!m_needsFill)
        return;
    // Cleared before the filling, so that a paint set off by the filling itself cannot start a
    // second one.
    m_needsFill = false;
    m_list->SetColumns({QStringLiteral("Download"), QStringLiteral("Last Downloaded"), QStringLiteral("Event Start"),
                        QStringLiteral("Duration"), QStringLiteral("Start Trigger"), QStringLiteral("Other Triggers")},
                       {8, 12, 15, 10, 10, 45});
    // The change handler in the constructor tests this same column as subitem 0; the two must move
    // together.
    m_list->SetCheckColumn(0);
    m_list->SetDrawOption1(true);
    m_list->SetDrawOption2(true);
    BuildList();
    // Not from inside the paint: the focus repaints.
    QTimer::singleShot(0, this, [this] { FocusFirstField(); });
}

// Can be run again: it starts from nothing, so earlier ticks are lost. Without a system, or with a
// unit index out of range, the table stays empty.
void CRequestPoliceHistory::BuildList()
{
    m_list->DeleteAllItems();
    m_events.clear();
    if (!m_system || m_unitIndex < 0 || m_unitIndex >= m_system->GetUnitCount())
        return;
    std::vector<SaveHistory::SOrderKey> order;
    const int unit = m_unitIndex;
    for (int card = 1; card <= m_system->GetCardCount(unit); ++card)
        for (int channel = 1; channel <= m_system->GetChannelCount(unit, card); ++channel)
            for (int camera = 1; camera <= m_system->GetCameraCount(unit, card, channel); ++camera) {
                CRecordPoliceData* police = m_system->FindPoliceData(unit, card, channel, camera);
                if (!police)
                    continue;
                std::string name;
                m_system->GetCameraName(unit, card, channel, camera, name);
                std::vector<CDateTime> days;
                police->GetDays(days);
                for (int day = 0; day < static_cast<int>(days.size()); ++day) {
                    // A day's events are loaded before they are counted. The day is an index into
                    // days, not a date.
                    police->LoadDayEvents(day, nullptr, false);
                    for (int e = 0; e < police->GetEventCount(day); ++e) {
                        auto event = std::make_unique<SEventData>();
                        event->Unit = unit;
                        event->Card = card;
                        event->Channel = channel;
                        event->Camera = camera;
                        // An event whose texts cannot be read is left out, and its pointer frees
                        // it.
                        if (!police->GetEventTexts(day, e, event->Start, event->End, event->Triggers,
                                                   event->LastDownloaded))
                            continue;
                        // Made before the event is moved away, since it reads the event's start.
                        // One position then serves both vectors: with two events held and position
                        // 1, the key and the event each go between the two.
                        const SaveHistory::SOrderKey key{event->Start, name};
                        const size_t at = SaveHistory::PoliceInsertPosition(order, key);
                        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), key);
                        m_events.insert(m_events.begin() + static_cast<std::ptrdiff_t>(at), std::move(event));
                    }
                }
            }
    // Rows are added only when all events are in order, so index i is also the row's final place.
    for (size_t i = 0; i < m_events.size(); ++i) {
        const SEventData& event = *m_events[i];
        const int row = m_list->InsertItem(static_cast<int>(i), QString());
        m_list->SetItemData(row, 0);
        m_list->SetItemText(row, 1, ShortDateTimeText(event.LastDownloaded));
        m_list->SetItemText(row, 2, ShortDateTimeText(event.Start));
        m_list->SetItemText(row, 3, QString::fromStdString(SaveHistory::DurationText(event.Start, event.End)));
        // The check keeps an event without triggers from reading element 0 of an empty vector; its
        // cell stays blank.
        if (!event.Triggers.empty())
            m_list->SetItemText(row, 4, FromCore(event.Triggers[0]));
        m_list->SetItemText(row, 5, FromCore(SaveHistory::OtherTriggersText(event.Triggers)));
    }
}

// Writes both copies of the tick. It does not check the row, so callers stay below GetEventCount,
// and it leaves the repaint to them.
void CRequestPoliceHistory::SetRowCheck(int row, bool checked)
{
    m_events[static_cast<size_t>(row)]->Selected = checked;
    m_list->SetItemData(row, checked ? 1 : 0);
}

void CRequestPoliceHistory::SelectAll(bool selected)
{
    for (int row = 0; row < GetEventCount(); ++row)
        SetRowCheck(row, selected);
    m_list->viewport()->update();
}

// Sets each row anew rather than adding to the ticks: if three rows are ticked and only the second
// has a valid download time, the second loses its tick and the others keep theirs.
void CRequestPoliceHistory::SelectAllNotDownloaded()
{
    for (int row = 0; row < GetEventCount(); ++row)
        SetRowCheck(row, !m_events[static_cast<size_t>(row)]->LastDownloaded.IsValid());
    m_list->viewport()->update();
}

// Nothing is gathered here, as the ticks are already in m_events. The form is handed over even
// when no row is ticked.
void CRequestPoliceHistory::OnOk()
{
    HandOver(2);
}
