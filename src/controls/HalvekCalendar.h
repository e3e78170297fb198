#pragma once

#include "platform/DateTime.h"

#include <QCalendarWidget>
#include <QDate>
#include <QPointer>

#include <set>

// A month calendar that tells its parent which day was clicked, by sending
// "HalvekCalendarDateSelected" (wParam true with a day selected, false with
// none; lParam the address of the last reported date). The owner marks the
// days worth choosing (those that hold history); marked days show in bold.
class CHalvekCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit CHalvekCalendar(QWidget* parent = nullptr);

    void EnableRightButton(bool enabled) { m_rightButton = enabled; }
    bool RightButtonEnabled() const { return m_rightButton; }

    void SetMarkedDays(const std::set<QDate>& days);
    bool IsMarked(const QDate& day) const { return m_marked.count(day) != 0; }

    // Selects a day without a report, or none with an invalid date.
    void SelectDay(const QDate& day);
    bool HasSelectedDay() const { return m_hasSelection; }
    const CDateTime& LastReportedDate() const { return m_lastReported; }

    static unsigned DateSelectedMessage();

    // Disables the calendar while its owner reads the day picked, so that
    // no other day is picked meanwhile. Disabling drops the keyboard focus;
    // the focus the calendar held comes back at the end, when the owner has
    // enabled it again and nothing else took the focus.
    class CBusy {
    public:
        explicit CBusy(CHalvekCalendar& calendar);
        ~CBusy();
        CBusy(const CBusy&) = delete;
        CBusy& operator=(const CBusy&) = delete;

    private:
        CHalvekCalendar& m_calendar;
        QPointer<QWidget> m_focus;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnDayClicked(const QDate& day);

    bool m_rightButton = true;
    bool m_hasSelection = false;
    QDate m_selectedDay;
    CDateTime m_lastReported{0.0};
    std::set<QDate> m_marked;
};
