/*
 * Gives the history forms their common steps: filling the track list, collecting the days with
 * history, marking them on a calendar, and closing. The day queries read the per-unit lists in
 * m_system, which RefreshDayLists can bring up to date beforehand. HideToolBars is undone by
 * HandOver or OnCancel, so a form that hides the bars has to end through one of them.
 */
#include "viewer/HistoryForm.h"

#include "controls/HalvekCalendar.h"
#include "framework/MessageBox.h"
#include "shell/MainFrame.h"
#include "site/model/SystemData.h"
#include "site/records/TriggerData.h"
#include "viewcore/workers/MainViewMessages.h"
#include "viewer/FormTimes.h"

#include <QComboBox>

#include <algorithm>
#include <set>

CHistoryForm::CHistoryForm(unsigned formId, CMainFrame& frame, QWidget* parent)
    : CKVFormView(formId, parent)
    , m_frame(frame)
    , m_system(frame.SystemData())
{
}

void CHistoryForm::KeepRoomWhenHidden(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* w : widgets) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
}

void CHistoryForm::FillTimeTracks(QComboBox& track) const
{
    track.clear();
    track.addItem(QStringLiteral("Hours Of Operation"), 0);
    CTriggerData triggers;
    // The item data is the 1-based record number while IsRecordEnabled takes a 0-based index, so 5
    // is looked up as 4. Without a site, or when the trigger data can't be read, the list keeps
    // its first entry alone.
    if (m_system && m_system->GetTriggerData(0, &triggers) && triggers.IsRecordEnabled(kAllCameraAlarm - 1))
        track.addItem(QStringLiteral("All Camera Alarm"), kAllCameraAlarm);
}

void CHistoryForm::HideToolBars()
{
    m_frame.ShowMainToolBars(false);
    m_frame.ShowVideoToolBar(false);
}

void CHistoryForm::HandOver(WPARAM kind)
{
    m_frame.ShowMainToolBars(true);
    m_frame.ShowVideoToolBar(true);
    if (m_targetView) {
        // The message is posted and carries this form's address, so the form must still exist when
        // the target handles it. That is why the views are not popped here.
        PostWindowMessage(m_targetView, HistorySelectedMessage(), kind, reinterpret_cast<LPARAM>(this));
        return;
    }
    m_frame.PopViews(true, 1);
}

void CHistoryForm::OnCancel()
{
    m_frame.ShowMainToolBars(true);
    m_frame.ShowVideoToolBar(true);
    m_frame.PopViews(true, 1);
}

void CHistoryForm::RefreshDayLists()
{
    if (m_system)
        m_system->RefreshAll(kRefreshSeconds);
}

std::vector<CDateTime> CHistoryForm::HoursOfOperationDays() const
{
    std::vector<CDateTime> days;
    if (!m_system)
        return days;
    // A unit without a list is skipped. Days keep the order in which they are first met, and a day
    // found on two units is listed once, with the time of its first entry.
    for (int u = 0; u < m_system->GetUnitCount(); ++u)
        if (const auto* dates = m_system->GetHistoryDates(u, 0))
            for (const CDateTime& date : *dates)
                if (std::none_of(days.begin(), days.end(), [&](const CDateTime& d) { return SameDay(d, date); }))
                    days.push_back(date);
    return days;
}

bool CHistoryForm::HasHoursOfOperation(const CDateTime& day) const
{
    bool found = false;
    if (m_system)
        for (int u = 0; u < m_system->GetUnitCount() && !found; ++u)
            if (const auto* dates = m_system->GetHistoryDates(u, 0))
                found = std::any_of(dates->begin(), dates->end(), [&](const CDateTime& d) { return SameDay(d, day); });
    return found;
}

void CHistoryForm::NoImages(const char* text)
{
    ShowMessageBox(this, QString::fromLatin1(text), QStringLiteral("No Images Available"), MessageButtons::Ok,
                   MessageIcon::Warning);
}

void CHistoryForm::MarkCalendarDays(CHalvekCalendar& calendar, const std::vector<CDateTime>& days, bool dayChosen,
                                    const CDateTime& day)
{
    std::set<QDate> marked;
    for (const CDateTime& date : days)
        marked.insert(DateOf(date));
    calendar.SetMarkedDays(marked);
    // The day argument is read only when dayChosen is true, so callers may pass any value
    // otherwise.
    const CDateTime shown = dayChosen ? day : CDateTime::GetCurrentTime();
    calendar.setCurrentPage(shown.GetYear(), shown.GetMonth());
    if (dayChosen)
        calendar.SelectDay(DateOf(day));
    calendar.EnableRightButton(false);
    calendar.update();
}
