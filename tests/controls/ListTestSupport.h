#pragma once

#include "framework/WindowMessage.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

// Handles what was posted, and what that posted in turn.
inline void Pump()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The parent window of a list under test: records the registered messages
// it is sent or posted, with the notification record as it read it.
template <typename Notify>
class CMessageLog : public QWidget {
public:
    struct SEntry {
        unsigned id;
        WPARAM wParam;
        LPARAM lParam;
        Notify record;
    };

    explicit CMessageLog(const std::vector<unsigned>& ids)
    {
        auto* messages = new CMessageMap(this);
        for (unsigned id : ids) {
            messages->On(id, [this, id](WPARAM wParam, LPARAM lParam) {
                Notify record{};
                if (lParam > 0xFFFF)
                    record = *reinterpret_cast<const Notify*>(lParam);
                entries.push_back({id, wParam, lParam, record});
                if (onMessage)
                    onMessage(entries.back());
                return LRESULT(0);
            });
        }
    }

    std::vector<SEntry> entries;
    std::function<void(const SEntry&)> onMessage;
};

// What a popup menu showed: its entries, submenus as "Name>" followed by
// their entries and "<".
inline QStringList MenuEntries(const QMenu* menu)
{
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (QMenu* sub = action->menu()) {
            entries << action->text() + ">";
            entries << MenuEntries(sub);
            entries << "<";
        } else {
            entries << action->text();
        }
    }
    return entries;
}

// Answers the next popup menu: records its entries and chooses the entry of
// the text (searching submenus too), or closes it when the text is empty.
class CPopupMenuDriver : public QObject {
public:
    explicit CPopupMenuDriver(QString choose = {})
        : m_choose(std::move(choose))
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { Poll(); });
        timer->start(5);
    }

    QStringList shown;
    bool answered = false;

private:
    static QAction* Find(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu()) {
                if (QAction* found = Find(sub, text))
                    return found;
            } else if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    void Poll()
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || answered)
            return;
        answered = true;
        shown = MenuEntries(menu);
        QAction* action = m_choose.isEmpty() ? nullptr : Find(menu, m_choose);
        // Close every open level, then trigger as a click would.
        while (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            open->close();
        if (action)
            action->trigger();
    }

    QString m_choose;
};
