/*
 * Converts between the platform date-time value and Qt's date and time types in whole seconds, and
 * builds and reads the time fields of the forms. MinutesSeconds and DurationMsOf undo each other
 * for whole seconds below one hour.
 */
#include "viewer/FormTimes.h"

#include "controls/TimeEdit.h"

#include <QLocale>

QTime TimeOf(const CDateTime& time)
{
    return QTime(time.GetHour(), time.GetMinute(), time.GetSecond());
}

QDate DateOf(const CDateTime& time)
{
    return QDate(time.GetYear(), time.GetMonth(), time.GetDay());
}

CDateTime DayAt(const CDateTime& day, const QTime& time)
{
    return CDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.hour(), time.minute(), time.second());
}

bool SameDay(const CDateTime& a, const CDateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

QTimeEdit* TimeField(QWidget* parent, const char* format, const QTime& top)
{
    auto* edit = new CTimeEdit(parent);
    edit->setDisplayFormat(QString::fromLatin1(format));
    edit->setTimeRange(QTime(0, 0, 0), top);
    return edit;
}

QTime MinutesSeconds(int milliseconds)
{
    // The remainders keep both parts within 0 to 59, as QTime requires: 3725000 ms is 62 minutes
    // and 5 seconds, and gives 00:02:05.
    return QTime(0, milliseconds / 60000 % 60, milliseconds / 1000 % 60);
}

int DurationMsOf(const QTimeEdit* edit)
{
    return edit->time().minute() * 60000 + edit->time().second() * 1000;
}

QString ShortDateTimeText(const CDateTime& time)
{
    if (!time.IsValid())
        return {};
    return QLocale().toString(DateOf(time), QLocale::ShortFormat) + QLatin1Char(' ') +
           QString::fromStdString(time.Format("%H:%M:%S"));
}
