/*
 * Turns a command number into a tool-bar item: the number picks the picture, the string-table
 * text, the object name and the router binding. AddCommandCombo goes through AddCommandWidget, so
 * a drop-down gets its texts, font and binding as other placed widgets do. The two entry helpers
 * store an int as item data, and ComboData reads it back.
 */
#include "shell/ToolBarParts.h"

#include "framework/CommandRouting.h"
#include "framework/StringTable.h"
#include "shell/ToolBarImages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QToolBar>

#include <algorithm>
#include <functional>

namespace {

constexpr int kDropDownHeight = 600;

// The command's text is the fly-by help, a line break, then the tool tip.
void SetPrompt(unsigned command, const std::function<void(const QString& tip, const QString& help)>& apply)
{
    const QString text = LoadQString(command);
    // "Go to the first frame\nFirst" gives the help "Go to the first frame" and the tip "First".
    // Without a line break the index is -1, for which left() returns the whole string, so tip and
    // help are the same text.
    const qsizetype lineBreak = text.indexOf('\n');
    apply(lineBreak < 0 ? text : text.mid(lineBreak + 1), text.left(lineBreak));
}

} // namespace

QFont ToolBarComboFont()
{
    QFont font(LoadQString(IDS_BAR_FONT_FACE));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    return font;
}

QAction* AddCommandButton(QToolBar* bar, CCommandRouter& router, unsigned command)
{
    QAction* action = bar->addAction(ToolBarImage(command), QString());
    SetPrompt(command, [action](const QString& tip, const QString& help) {
        action->setText(tip);
        action->setStatusTip(help);
    });
    action->setObjectName(QStringLiteral("button%1").arg(command));
    router.Bind(action, command);
    return action;
}

void AddCommandWidget(QToolBar* bar, CCommandRouter& router, unsigned command, QWidget* widget)
{
    SetPrompt(command, [widget](const QString& tip, const QString& help) {
        widget->setToolTip(tip);
        widget->setStatusTip(help);
    });
    widget->setFont(ToolBarComboFont());
    widget->setObjectName(QStringLiteral("combo%1").arg(command));
    // A widget's action passes its enabled state on to the widget.
    QAction* action = bar->addWidget(widget);
    router.Bind(action, command);
}

QComboBox* AddCommandCombo(QToolBar* bar, CCommandRouter& router, unsigned command, int width)
{
    auto* combo = new QComboBox(bar);
    combo->setFixedWidth(width);
    combo->setFocusPolicy(Qt::StrongFocus);
    AddCommandWidget(bar, router, command, combo);
    combo->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The font must already be set by AddCommandWidget, as the row height comes from it: a
    // 16-pixel font gives rows of 20 and 600 / 20 = 30 visible entries. The inner max prevents a
    // division by zero, the outer keeps at least one row.
    combo->setMaxVisibleItems(std::max(1, kDropDownHeight / std::max(1, combo->fontMetrics().height() + 4)));
    // Qt emits activated only for a choice by the user, so setting the index from code does not
    // run the command.
    QObject::connect(combo, &QComboBox::activated, &router, [&router, command] { router.Execute(command); });
    return combo;
}

void AddNumberEntries(QComboBox* combo, std::initializer_list<int> numbers, const char* format)
{
    for (int number : numbers)
        combo->addItem(QString::asprintf(format, number), number);
}

void AddTextEntries(QComboBox* combo, std::initializer_list<std::pair<unsigned, int>> entries)
{
    for (const auto& [text, data] : entries)
        combo->addItem(LoadQString(text), data);
}

int ComboData(const QComboBox* combo, int index, int fallback)
{
    // An index of -1, Qt's value for no selection, ends here too.
    if (index < 0 || index >= combo->count())
        return fallback;
    // Data that is not a number gives 0, not the fallback.
    return combo->itemData(index).toInt();
}
