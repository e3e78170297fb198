#pragma once

#include <QFont>
#include <QString>

#include <initializer_list>
#include <utility>

class CCommandRouter;
class QAction;
class QComboBox;
class QToolBar;
class QWidget;

// The pieces the frame's tool bars are made of. Every button and combo box
// carries its command number: the router runs the command and keeps its
// enabled and checked state; a combo box's selection made by the user runs
// its command too.

// The font of the tool bars' combo boxes: 12 pixels, bold, of the Swiss
// family.
QFont ToolBarComboFont();

// A button with the command's picture, tool tip and fly-by help.
QAction* AddCommandButton(QToolBar* bar, CCommandRouter& router, unsigned command);

// A drop-down list of the given width whose selection by the user runs the
// command.
QComboBox* AddCommandCombo(QToolBar* bar, CCommandRouter& router, unsigned command, int width);

// Places a widget on the bar; the router enables and disables it by the
// command's rule.
void AddCommandWidget(QToolBar* bar, CCommandRouter& router, unsigned command, QWidget* widget);

// Entries shown as format (one "%d") with the number as item data.
void AddNumberEntries(QComboBox* combo, std::initializer_list<int> numbers, const char* format);
// Entries of string-table texts with their item data.
void AddTextEntries(QComboBox* combo, std::initializer_list<std::pair<unsigned, int>> entries);

// The item data of an entry, or fallback when the index is out of range.
int ComboData(const QComboBox* combo, int index, int fallback);
