/*
 * Runs a menu modally and collects the command id from its triggered signal.
 */
#include "controls/PopupMenu.h"

#include <QMenu>

int ExecPopupMenu(QMenu& menu, const QPoint& globalPoint)
{
    int chosen = 0;
    QObject::connect(&menu, &QMenu::triggered, &menu, [&chosen](QAction* action) { chosen = action->data().toInt(); });
    menu.exec(globalPoint);
    return chosen;
}
