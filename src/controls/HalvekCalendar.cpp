/*
 * Reports picked days to the parent widget as a window message and keeps its own record of the
 * selected day beside that of QCalendarWidget. Clicks and Return both arrive in OnDayClicked,
 * which drops a repeat of the held day and sends the address of a member, so the date outlives the
 * call. SelectDay changes the same record silently.
 */
#include "controls/HalvekCalendar.h"

#include "framework/WindowMessage.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QTextCharFormat>

namespace {

CDateTime ToDateTime(const QDate& day)
{
    CDateTime value;
    value.SetDate(day.year(), day.month(), day.day());
    return value;
}

} // namespace

unsigned CHalvekCalendar::DateSelectedMessage()
{
    static const unsigned id = RegisterWindowMessage("HalvekCalendarDateSelected");
    return id;
}

CHalvekCalendar::CHalvekCalendar(QWidget* parent)
    : QCalendarWidget(parent)
{
    DateSelectedMessage();
    setGridVisible(true);
    // The days lie in an inner view whose viewport gets the mouse presses, so a filter on the
    // calendar itself would not see them.
    if (auto* view = findChild<QAbstractItemView*>())
        view->viewport()->installEventFilter(this);
    connect(this, &QCalendarWidget::clicked, this, &CHalvekCalendar::OnDayClicked);
    // Return (or a double click) on the day the arrows moved to picks it,
    // as a click does.
    connect(this, &QCalendarWidget::activated, this, &CHalvekCalendar::OnDayClicked);
}

void CHalvekCalendar::SetMarkedDays(const std::set<QDate>& days)
{
    // A format stays with its date until it is replaced, so the old marks are reset first; a day
    // in both sets ends up bold again.
    for (const QDate& day : m_marked)
        setDateTextFormat(day, QTextCharFormat());
    m_marked = days;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const QDate& day : m_marked)
        setDateTextFormat(day, bold);
}

void CHalvekCalendar::SelectDay(const QDate& day)
{
    // An invalid day clears the record, so the next click on any day in range counts as new.
    // setSelectedDate emits neither clicked nor activated, so nothing is sent.
    m_hasSelection = day.isValid();
    m_selectedDay = day;
    if (m_hasSelection)
        setSelectedDate(day);
}

void CHalvekCalendar::OnDayClicked(const QDate& day)
{
    // The day held before the click; 1 January 100 stands for none.
    const CDateTime previous = m_hasSelection ? ToDateTime(m_selectedDay) : CDateTime(100, 1, 1, 0, 0, 0);
    QWidget* owner = parentWidget();
    if (!day.isValid() || day < minimumDate() || day > maximumDate()) {
        // A day out of range leaves the record as it is.
        m_lastReported = previous;
        SendWindowMessage(owner, DateSelectedMessage(), 0, reinterpret_cast<LPARAM>(&m_lastReported));
        return;
    }
    // One double-click can bring both clicked and activated; the second finds the day already held
    // and sends nothing.
    const bool same = m_hasSelection && day == m_selectedDay;
    m_hasSelection = true;
    m_selectedDay = day;
    if (same)
        return;
    m_lastReported = ToDateTime(day);
    SendWindowMessage(owner, DateSelectedMessage(), 1, reinterpret_cast<LPARAM>(&m_lastReported));
}

CHalvekCalendar::CBusy::CBusy(CHalvekCalendar& calendar)
    : m_calendar(calendar)
{
    // The window's own focus, which it keeps while another window is active.
    QWidget* focused = calendar.window()->focusWidget();
    // Has to come before the disabling, which takes the focus away.
    if (focused && (focused == &calendar || calendar.isAncestorOf(focused)))
        m_focus = focused;
    calendar.setEnabled(false);
}

CHalvekCalendar::CBusy::~CBusy()
{
    // The QPointer is null if the widget was deleted meanwhile; the calendar is held by reference
    // and must outlive this object.
    if (m_focus && m_focus->isEnabled() && m_calendar.isVisible() && !m_calendar.window()->focusWidget())
        m_focus->setFocus(Qt::OtherFocusReason);
}

bool CHalvekCalendar::eventFilter(QObject* watched, QEvent* event)
{
    // The second press of a double-click arrives as an event type of its own, so both types are
    // held back.
    if (!m_rightButton && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
    }
    return QCalendarWidget::eventFilter(watched, event);
}
