#pragma once

#include <QObject>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;

// The state a command-update pass asks for one command.
struct CCmdUI {
    unsigned id = 0;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    bool visible = true;
    bool visibilitySet = false;

    void Enable(bool on) { enabled = on; }
    // A command the active window does not offer leaves the menus; it comes
    // back once no rule hides it.
    void Show(bool on)
    {
        visible = on;
        visibilitySet = true;
    }
    void SetCheck(bool on)
    {
        checkable = true;
        checked = on;
    }
};

// The commands one window handles: a handler per command number and, where
// the command is not always available, its enable and check rule.
class CCommandMap {
public:
    using Handler = std::function<void()>;
    using UpdateRule = std::function<void(CCmdUI&)>;

    void On(unsigned id, Handler handler, UpdateRule update = {});
    // A rule for a command that a window further along the route handles.
    void OnUpdate(unsigned id, UpdateRule update);
    bool Handles(unsigned id) const;
    // Runs the handler; false when this map has none for the id.
    bool Execute(unsigned id) const;
    // Applies this map's rule; false when it has none for the id.
    bool ApplyRule(CCmdUI& state) const;

private:
    struct Entry {
        Handler handler;
        UpdateRule update;
    };
    std::map<unsigned, Entry> m_entries;
};

// Routes commands along a chain of command maps (the active view first, then
// the frame, then the application): the first map that handles a command
// runs it. Its state comes from the first rule along the chain; without a
// rule a command is enabled when some map handles it, else disabled.
// The update pass runs before a menu opens, periodically for the always
// visible tool bars and accelerators, and on request.
class CCommandRouter : public QObject {
    Q_OBJECT
public:
    using Route = std::function<std::vector<const CCommandMap*>()>;

    CCommandRouter(QObject* parent, Route route);

    // Gives the action its command number; triggering it runs the command.
    void Bind(QAction* action, unsigned id);
    // Runs the update pass before the menu is shown.
    void WatchMenu(QMenu* menu);
    void StartPeriodicUpdate(int milliseconds);

    bool Execute(unsigned id) const;
    CCmdUI State(unsigned id) const;
    void UpdateCommands();

private:
    Route m_route;
    std::vector<std::pair<QAction*, unsigned>> m_actions;
};
