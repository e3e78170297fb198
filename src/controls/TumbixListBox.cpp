/*
 * Offers a popup menu over a list box and reports choices and double clicks to the parent window.
 * Options added beforehand form a tree; a context-menu event stores which item was hit and whether
 * the point lay on it, builds a fresh menu from that tree and passes the chosen id to OnCommand.
 * OnCommand works from the stored hit, so the hit must be recorded before it runs. A double click
 * does its own hit test but fills the same notification record.
 */
#include "controls/TumbixListBox.h"

#include "controls/ContextHelp.h"
#include "controls/PopupMenu.h"

#include <QContextMenuEvent>
#include <QMenu>

#include <new>

namespace {

using Option = CTumbixListBox::SPopupMenuOption;

// Searches depth first, each option before those below it, so the first match in menu order wins.
Option* FindOption(const std::vector<std::unique_ptr<Option>>& options, int id)
{
    for (const auto& option : options) {
        if (option->commandId == id)
            return option.get();
        if (Option* below = FindOption(option->subOptions, id))
            return below;
    }
    return nullptr;
}

// An option left out takes everything below it along, whatever the flags there. One with options
// below it becomes a submenu and carries no command id of its own.
void AddOptions(QMenu& menu, const std::vector<std::unique_ptr<Option>>& options, bool onItem)
{
    for (const auto& option : options) {
        if (!(onItem ? option->onItem : option->offItem))
            continue;
        if (option->subOptions.empty()) {
            menu.addAction(option->text)->setData(option->commandId);
        } else {
            QMenu* sub = menu.addMenu(option->text);
            AddOptions(*sub, option->subOptions, onItem);
        }
    }
}

} // namespace

CTumbixListBox::CTumbixListBox(QWidget* parent)
    : QListWidget(parent)
{
    PopupMenuItemMessage();
    DoubleClickMessage();
}

CTumbixListBox::~CTumbixListBox() = default;

int CTumbixListBox::AddPopupMenuOption(const QString& text, bool onItem, bool offItem, int parentId)
{
    std::unique_ptr<Option> option(new (std::nothrow) Option);
    if (!option)
        return 0;
    option->text = text;
    // The counter grows even when the option is dropped below, so no id is given twice. The first
    // is 20001; OnCommand passes on ids up to 20051, which makes room for 51 options.
    option->commandId = ID_FIRST_OPTION + m_nOptionsAdded++;
    option->onItem = onItem;
    option->offItem = offItem;
    const int id = option->commandId;
    if (parentId == 0) {
        m_arrOptions.push_back(std::move(option));
    } else if (Option* parent = FindOption(m_arrOptions, parentId)) {
        parent->subOptions.push_back(std::move(option));
    }
    return id;
}

int CTumbixListBox::ItemFromPoint(const QPoint& point, bool& outside) const
{
    outside = true;
    if (count() == 0)
        return -1;
    const QModelIndex hit = indexAt(point);
    if (hit.isValid()) {
        outside = false;
        return hit.row();
    }
    // The nearest item: the first visible one above the items, else the
    // first whose bottom lies below the point, else the last.
    const QModelIndex top = indexAt(QPoint(0, 0));
    for (int row = top.isValid() ? top.row() : 0; row < count(); ++row) {
        if (point.y() <= visualRect(model()->index(row, 0)).bottom())
            return row;
    }
    return count() - 1;
}

void CTumbixListBox::FillPopupMenu(QMenu& menu, bool onItem) const
{
    if (!onItem)
        menu.addAction(QStringLiteral("&What's This?"))->setData(int(ID_WHATS_THIS));
    AddOptions(menu, m_arrOptions, onItem);
}

void CTumbixListBox::OnCommand(int id)
{
    if (id == ID_WHATS_THIS) {
        if (m_bOffItem)
            ShowContextHelp(this, 0);
    } else if (id >= ID_FIRST_OPTION && id <= ID_LAST_OPTION) {
        // Kept in a member because the posted address is read after this method has returned; the
        // next notification writes over it.
        m_Notify = {this, m_nHitItem};
        PostWindowMessage(parentWidget(), PopupMenuItemMessage(), WPARAM(id), reinterpret_cast<LPARAM>(&m_Notify));
    }
}

void CTumbixListBox::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    const QPoint point = viewport()->mapFromGlobal(event->globalPos());
    viewport()->repaint();
    m_nHitItem = ItemFromPoint(point, m_bOffItem);
    if (!m_bOffItem)
        setCurrentRow(m_nHitItem);
    QMenu menu(this);
    FillPopupMenu(menu, !m_bOffItem);
    if (const int id = ExecPopupMenu(menu, event->globalPos()))
        OnCommand(id);
}

void CTumbixListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    bool outside = true;
    const int item = ItemFromPoint(event->position().toPoint(), outside);
    if (item >= 0 && !outside) {
        m_Notify = {this, item};
        PostWindowMessage(parentWidget(), DoubleClickMessage(), 0, reinterpret_cast<LPARAM>(&m_Notify));
    }
}
