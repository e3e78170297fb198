#pragma once

#include "framework/WindowMessage.h"

#include <QListWidget>

#include <memory>
#include <vector>

// A list box with a popup menu built from options the owner adds, nested
// into submenus where an option has options below it. The parent window is
// told which option was chosen for which item ("TumbixListBoxPopupMenuItem")
// and which item was double-clicked ("TumbixListBoxDoubleClick"); both are
// posted with the address of the one notification record.
class CTumbixListBox : public QListWidget {
    Q_OBJECT
public:
    struct SPopupMenuOption {
        QString text;
        int commandId = 0;
        bool onItem = false;
        bool offItem = false;
        std::vector<std::unique_ptr<SPopupMenuOption>> subOptions;
    };

    struct SNotifyData {
        CTumbixListBox* listBox = nullptr;
        int item = 0;
    };

    enum Command : int { ID_WHATS_THIS = 20000, ID_FIRST_OPTION = 20001, ID_LAST_OPTION = 20051 };

    explicit CTumbixListBox(QWidget* parent = nullptr);
    ~CTumbixListBox() override;

    // The new option's command id (0 when it could not be made). With a
    // parent id the option goes below the first option of that id; without
    // such an option it is dropped, its id used up all the same.
    int AddPopupMenuOption(const QString& text, bool onItem, bool offItem, int parentId = 0);

    // The item nearest to a point in viewport coordinates, and whether the
    // point lies outside it; -1 in an empty list.
    int ItemFromPoint(const QPoint& point, bool& outside) const;
    // Builds the menu for a click (on or off an item) as it is shown.
    void FillPopupMenu(QMenu& menu, bool onItem) const;
    // Runs a command of the popup menu for the last click.
    void OnCommand(int id);

    static unsigned PopupMenuItemMessage() { return RegisterWindowMessage("TumbixListBoxPopupMenuItem"); }
    static unsigned DoubleClickMessage() { return RegisterWindowMessage("TumbixListBoxDoubleClick"); }

    int HitItem() const { return m_nHitItem; }
    bool HitOffItem() const { return m_bOffItem; }
    const SNotifyData& Notify() const { return m_Notify; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int m_nHitItem = -1;
    bool m_bOffItem = false;
    std::vector<std::unique_ptr<SPopupMenuOption>> m_arrOptions;
    int m_nOptionsAdded = 0;
    SNotifyData m_Notify;
};
