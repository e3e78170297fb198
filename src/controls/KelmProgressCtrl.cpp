/*
 * Puts the bar's own text in place of the first "%s" of a format; a format without one is shown
 * unchanged.
 */
#include "controls/KelmProgressCtrl.h"

CKelmProgressCtrl::CKelmProgressCtrl(QWidget* parent)
    : QProgressBar(parent)
{
    setTextVisible(true);
}

QString CKelmProgressCtrl::text() const
{
    const QString own = QProgressBar::text();
    if (m_format.isEmpty())
        return own;
    QString shown = m_format;
    const qsizetype at = shown.indexOf(QLatin1String("%s"));
    if (at >= 0)
        shown.replace(at, 2, own);
    return shown;
}
