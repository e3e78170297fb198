/*
 * A 5 ms timer hands the next queued action to the active modal window, marked by a property so
 * that it takes only one.
 */
#include "support_gui/ModalDriver.h"

#include <QApplication>
#include <QWidget>

CModalDriver::CModalDriver()
{
    startTimer(5);
}

void CModalDriver::timerEvent(QTimerEvent*)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || m_actions.empty() || modal->property("kvDriven").toBool())
        return;
    modal->setProperty("kvDriven", true);
    Action action = std::move(m_actions.front());
    m_actions.pop_front();
    ++m_handled;
    action(modal);
}
