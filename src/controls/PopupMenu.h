#pragma once

class QMenu;
class QPoint;

// Shows the menu at the screen point until it closes and returns the command
// id (the action's data) of the entry chosen in it or in its submenus, 0 for
// none.
int ExecPopupMenu(QMenu& menu, const QPoint& globalPoint);
