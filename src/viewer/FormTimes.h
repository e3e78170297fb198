#pragma once

#include "platform/DateTime.h"

#include <QDate>
#include <QString>
#include <QTime>

class QTimeEdit;
class QWidget;

// The date-time value and the time fields of the history forms.
QTime TimeOf(const CDateTime& time);
QDate DateOf(const CDateTime& time);
// The day's date at the field's time of day.
CDateTime DayAt(const CDateTime& day, const QTime& time);
bool SameDay(const CDateTime& a, const CDateTime& b);
// A time field of the display format from 00:00:00 up to top.
QTimeEdit* TimeField(QWidget* parent, const char* format, const QTime& top);
// A minutes-and-seconds field's time for a span in milliseconds (whole hours
// dropped), and the span such a field shows.
QTime MinutesSeconds(int milliseconds);
int DurationMsOf(const QTimeEdit* edit);
// The short date in the user's locale and the 24-hour time; empty for an
// invalid date-time.
QString ShortDateTimeText(const CDateTime& time);
