// The register and access-control tracks of the history request form: the
// day's transactions, the text of the one picked, and the search that
// narrows the list.
#include "viewer/RequestHistory.h"

#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "protocol/CommandProcessor.h"
#include "shell/MainFrame.h"
#include "site/records/IndividualAccContData.h"
#include "site/records/IndividualRegData.h"
#include "site/model/SystemData.h"
#include "viewcore/image/CompositionGeometry.h"
#include "viewcore/image/TextMask.h"
#include "viewcore/rules/TransactionSearchRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

#include <cmath>

namespace {

// A list entry carries two numbers in one int: the set (a day or search index) above bit 16 and
// the transaction's index in the low 16 bits. Set 3, index 5 is stored as 196613; shifting gives
// back 3 and masking gives 5. The index must stay within 65535, or it would run into the set.
constexpr int kSetShift = 16;
constexpr int kIndexMask = 0xFFFF;

// The difference is in days, hence the 86400. Rounding rather than truncating keeps a 90 second
// span, which may come out as 89.9999, at 90. An end before the start counts as 0.
int64_t WholeSeconds(const CDateTime& start, const CDateTime& end)
{
    return std::max<int64_t>(0, static_cast<int64_t>(std::llround((end - start) * 86400.0)));
}

// The pieces of a text between its carriage returns and line feeds.
std::vector<std::string> TextLines(const std::string& text)
{
    // Starts with one piece, so an empty text still yields one empty line. Each break character
    // starts a new piece: "a\r\nb" gives "a", "" and "b".
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\r' || c == '\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

void Apply(QWidget* widget, const SControlState& state)
{
    widget->setEnabled(state.enabled);
    widget->setVisible(state.shown);
}

} // namespace

// Looks the record up afresh on each call and stores the result, null included, in the member of
// its kind, which OnUpdateList and UpdateTransactionControls read later. Whatever is not an
// access-control track is taken as a register, so call it for those two tracks only.
std::shared_ptr<CTransactionRecord> CRequestHistory::TrackRecord()
{
    if (!m_system)
        return nullptr;
    const int unit = TrackUnitOf(m_trackData);
    const int number = TrackNumberOf(m_trackData);
    if ((m_trackData >> 24) == kTrackAccess) {
        m_currentAccessController = m_system->GetAccessController(unit, number);
        return m_currentAccessController;
    }
    m_currentRegister = m_system->GetRegister(unit, number);
    return m_currentRegister;
}

int CRequestHistory::RecordDayIndex(const CTransactionRecord& record) const
{
    for (int i = 0; i < record.GetDayCount(); ++i) {
        CDateTime date;
        // Only the calendar date is compared, so a time of day in either value does not matter. A
        // day the record cannot supply is passed over.
        if (record.GetDay(i, date) && date.GetYear() == m_day.GetYear() && date.GetMonth() == m_day.GetMonth() &&
            date.GetDay() == m_day.GetDay())
            return i;
    }
    return -1;
}

// Fills the list from the day's transactions or from the record's current search, as m_dayMode
// says. Whether the day has events is judged from the record's days in both modes.
void CRequestHistory::ListTransactions(bool messages)
{
    const std::shared_ptr<CTransactionRecord> record = TrackRecord();
    const int day = record ? RecordDayIndex(*record) : -1;
    m_dayHasEvents = day >= 0;
    if (!m_dayHasEvents) {
        if (messages)
            NoImages("The selected date does not contain any Register Transaction images.");
        return;
    }
    // Emptied before the load below, so that no entry of the previous list can be picked while
    // messages are pumped.
    m_filling = true;
    m_text->clear();
    m_events->clear();
    m_filling = false;
    // A day index in day mode, otherwise a search index; a negative one leaves the list empty.
    const int set = m_dayMode ? day : record->GetCurrentSearch();
    // Loading the day's times pumps messages; the list is filled after.
    const int size = m_dayMode ? record->GetDayTimeCount(day, this) : record->GetSearchResultCount(set);
    if (set < 0)
        return;
    m_filling = true;
    for (int i = 0; i < size; ++i) {
        CDateTime start, end;
        // A skipped transaction leaves a gap in the numbering: the entry keeps the record's index
        // i, which may then differ from its row.
        if (!(m_dayMode ? record->GetTransactionTimes(set, i, start, end)
                        : record->GetSearchResultTimes(set, i, start, end)))
            continue;
        // A transaction from 14:05:09 to 14:06:39 reads "14:05:09 (90)".
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 (%2)").arg(FromCore(start.Format("%H:%M:%S"))).arg(WholeSeconds(start, end)));
        item->setData(Qt::UserRole, (set << kSetShift) + i);
        m_events->addItem(item);
    }
    m_filling = false;
}

// A call that arrives while another is at work only sets m_selectAgain and returns. The outer call
// then runs once more with whatever entry is current by then, so several quick selections cost one
// extra pass.
void CRequestHistory::OnTransactionSelected()
{
    // Bound once, so the flag that was set is the one cleared, even if the track changes during
    // the fetch.
    bool& busy = TrackKindOf(m_trackData) == kTrackAccess ? m_accessBusy : m_registerBusy;
    if (busy) {
        m_selectAgain = true;
        return;
    }
    // A selection made while the text was being fetched is handled once
    // the current one is done.
    do {
        // Must be reset before the work, not after it, or a selection made meanwhile would be
        // lost.
        m_selectAgain = false;
        busy = true;
        ShowSelectedTransaction();
        busy = false;
    } while (m_selectAgain);
}

void CRequestHistory::ShowSelectedTransaction()
{
    const std::shared_ptr<CTransactionRecord> record = TrackRecord();
    const QListWidgetItem* item = m_events->currentItem();
    if (!record || !item)
        return;
    const int itemData = item->data(Qt::UserRole).toInt();
    const int set = itemData >> kSetShift;
    const int index = itemData & kIndexMask;
    CDateTime start, end;
    bool found = false;
    // The lists may have changed since the entry was made.
    if (m_dayMode) {
        // The order matters: the day is checked before its times are counted, and the index before
        // the times are read.
        found = set < record->GetDayCount() && index < record->GetDayTimeCount(set, nullptr) &&
                record->GetTransactionTimes(set, index, start, end);
    } else {
        // Results are read from the record's current search; the entry's set serves day mode only.
        const int search = record->GetCurrentSearch();
        found = search >= 0 && search < record->GetSearchCount() && index < record->GetSearchResultCount(search) &&
                record->GetSearchResultTimes(search, index, start, end);
    }
    if (!found)
        return;
    const int64_t seconds = WholeSeconds(start, end);
    // Without the flag, setting the start would pass for the operator's change and move End Time
    // along with it.
    m_filling = true;
    m_start->setTime(QTime(start.GetHour(), start.GetMinute(), start.GetSecond()));
    m_end->setTime(QTime(end.GetHour(), end.GetMinute(), end.GetSecond()));
    // 125 seconds become 2 minutes 5 seconds. The remainders keep both parts below 60, as QTime
    // needs for a valid time.
    m_duration->setTime(QTime(0, static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)));
    m_filling = false;
    if (m_showRegisterText)
        ShowTransactionText(*record, start);
}

void CRequestHistory::ShowTransactionText(CTransactionRecord& record, const CDateTime& start)
{
    // Override cursors stack, so each one set needs its own restore; keep the pair together around
    // the fetch.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> lines;
    record.ReqTransData(start, lines);
    QApplication::restoreOverrideCursor();
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    const QString shown = FromCore(text);
    // Setting the same text again would reset the scroll position and any selection, so the panel
    // is left alone.
    if (shown == m_text->toPlainText())
        return;
    // The height is worked out from the panel's width and the lines to show, so it is computed
    // anew for each new text.
    const int height = TextPanelFontHeight(m_text->contentsRect().width(), TextLines(text), m_frame.MinimumTextSize());
    m_textFont = TextFont(kFixedFace, height);
    m_text->setFont(m_textFont);
    m_text->setPlainText(shown);
}

// Turning the text off empties the panel; turning it on fetches nothing here.
void CRequestHistory::ApplyShowRegisterText()
{
    m_showText->setText(m_showRegisterText ? QStringLiteral("Show Register Text (Yes)")
                                           : QStringLiteral("Show Register Text (No)"));
    if (!m_showRegisterText)
        m_text->clear();
}

// The item data, not the caption, is what Connectors hands to the search. Clearing first lets this
// run again without doubling the entries.
void CRequestHistory::FillConnectors()
{
    for (QComboBox* connector : m_connectors) {
        connector->clear();
        connector->addItem(QStringLiteral("None"), 0u);
        connector->addItem(QStringLiteral("And"), 1u);
        connector->addItem(QStringLiteral("Or"), 2u);
        connector->setCurrentIndex(0);
    }
}

// Returns all three words, blanks included, so that each keeps its place relative to the
// connectors.
std::vector<std::string> CRequestHistory::Words() const
{
    std::vector<std::string> words;
    for (const QComboBox* word : m_words)
        words.push_back(ToCore(word->currentText()));
    return words;
}

// Returns two codes whatever is selected, no selection counting as None (0);
// UpdateTransactionControls indexes both without checking the size.
std::vector<uint32_t> CRequestHistory::Connectors() const
{
    std::vector<uint32_t> connectors;
    for (const QComboBox* connector : m_connectors)
        connectors.push_back(connector->currentIndex() < 0 ? 0u : connector->currentData().toUInt());
    return connectors;
}

// Ticking the box leaves the list as it is until OnUpdateList runs a search. Unticking goes back
// to the day's full list, without a message if the day has none.
void CRequestHistory::OnSearchTextClicked(bool checked)
{
    if (checked) {
        UpdateControls();
        return;
    }
    m_dayMode = true;
    UpdateControls();
    if (m_trackKind == kTrackRegister || m_trackKind == kTrackAccess)
        ListTransactions(false);
}

void CRequestHistory::OnUpdateList()
{
    const std::vector<std::string> words = Words();
    const std::vector<uint32_t> connectors = Connectors();
    // A shared copy keeps the record alive through the search, even if the member is replaced
    // meanwhile.
    std::shared_ptr<CTransactionRecord> record;
    if (m_trackKind == kTrackRegister)
        record = m_currentRegister;
    else if (m_trackKind == kTrackAccess)
        record = m_currentAccessController;
    if (!AnythingToSearch(words, connectors) || !record)
        return;
    // The search covers the whole chosen day, from 00:00:00 to 23:59:59.
    const CDateTime from(m_day.GetYear(), m_day.GetMonth(), m_day.GetDay(), 0, 0, 0);
    const CDateTime to(m_day.GetYear(), m_day.GetMonth(), m_day.GetDay(), 23, 59, 59);
    // Full-list mode is set first and left only on success, so a failed search falls through to
    // the day's full list.
    m_dayMode = true;
    m_searching = true;
    UpdateControls();
    if (record->SearchTransactions(words, connectors, m_ignoreCaseCheck->isChecked(), from, to, this)) {
        m_dayMode = false;
    } else {
        ShowMessageBox(this,
                       QStringLiteral("The requested transaction search failed. The full list of transactions will "
                                      "be shown. Click \"Update List\" to try again.\nIf the problem continues please "
                                      "contact Kelmora to report the problem."),
                       QStringLiteral("Transaction Search Failed"), MessageButtons::Ok, MessageIcon::None);
    }
    // Reset before the controls are updated, since their state depends on it; the list is then
    // filled by the mode just settled.
    m_searching = false;
    UpdateControls();
    ListTransactions(false);
}

void CRequestHistory::UpdateTransactionControls()
{
    QWidget* const controls[] = {m_showText, m_text,          m_searchCheck,   m_words[0],        m_words[1],
                                 m_words[2], m_connectors[0], m_connectors[1], m_ignoreCaseCheck, m_updateList};
    // Before set-up ends, or on another track, these controls all get the default state. The
    // heading and event list are not among them and stay untouched here.
    if (!m_initialised || (m_trackKind != kTrackRegister && m_trackKind != kTrackAccess)) {
        for (QWidget* control : controls)
            Apply(control, {});
        return;
    }
    STransactionSearchState state;
    state.dayHasEvents = m_dayHasEvents;
    state.searching = m_searching;
    // An access controller always counts as searchable; a register is asked, and none at all
    // counts as unsupported.
    state.supported = m_trackKind == kTrackAccess || (m_currentRegister && m_currentRegister->IsSearchSupported());
    state.searchText = m_searchCheck->isChecked();
    // Asked of the unit of the track, which need not be the first.
    state.version = m_system
                        ? TrackSearchVersion(m_trackData,
                                             [this](int unit, uint32_t code) {
                                                 CCommandProcessor* processor = m_system->GetCommandProcessor(unit);
                                                 return processor ? processor->GetCommandVersion(code) : 0;
                                             })
                        : 0;
    const std::vector<uint32_t> connectors = Connectors();
    state.connector1 = connectors[0];
    state.connector2 = connectors[1];
    const STransactionSearchControls c = TransactionSearchControls(state);
    Apply(m_heading, c.list);
    Apply(m_events, c.list);
    Apply(m_showText, c.text);
    Apply(m_text, c.text);
    Apply(m_searchCheck, c.searchText);
    // The case option and Update List share the first word's state; likewise the second connector
    // below follows the second word.
    for (QWidget* control : std::initializer_list<QWidget*>{m_words[0], m_ignoreCaseCheck, m_updateList})
        Apply(control, c.word1);
    Apply(m_connectors[0], c.connector1);
    Apply(m_words[1], c.word2);
    Apply(m_connectors[1], c.word2);
    Apply(m_words[2], c.word3);
    m_heading->setText(QStringLiteral("Time (Duration)") +
                       (m_dayMode ? QStringLiteral(" (Full List)") : QStringLiteral(" (Search Results)")));
}
