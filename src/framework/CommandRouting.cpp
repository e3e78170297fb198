/*
 * Ties Qt actions to numbered commands through maps of handlers and rules. A triggered action and
 * the update pass both ask State, and each lookup fetches the route again, so a changed route
 * counts from the next call. The maps are borrowed pointers, and null ones are skipped.
 */
#include "framework/CommandRouting.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {

constexpr const char* kHiddenByRule = "kvHiddenByRule";

} // namespace

void CCommandMap::On(unsigned id, Handler handler, UpdateRule update)
{
    // Replaces the whole entry, so a rule set earlier through OnUpdate is lost unless it is passed
    // again here.
    m_entries[id] = Entry{std::move(handler), std::move(update)};
}

void CCommandMap::OnUpdate(unsigned id, UpdateRule update)
{
    // For a new id this makes an entry without a handler; Execute returns false for it, so the
    // search goes on along the route.
    m_entries[id].update = std::move(update);
}

bool CCommandMap::Handles(unsigned id) const
{
    auto found = m_entries.find(id);
    return found != m_entries.end() && found->second.handler;
}

bool CCommandMap::Execute(unsigned id) const
{
    auto found = m_entries.find(id);
    if (found == m_entries.end() || !found->second.handler)
        return false;
    found->second.handler();
    return true;
}

bool CCommandMap::ApplyRule(CCmdUI& state) const
{
    auto found = m_entries.find(state.id);
    if (found == m_entries.end() || !found->second.update)
        return false;
    // A rule that sets only a check mark or visibility leaves the command enabled, even when no
    // map handles it.
    state.enabled = true;
    found->second.update(state);
    return true;
}

CCommandRouter::CCommandRouter(QObject* parent, Route route)
    : QObject(parent)
    , m_route(std::move(route))
{
}

void CCommandRouter::Bind(QAction* action, unsigned id)
{
    m_actions.emplace_back(action, id);
    connect(action, &QAction::triggered, this, [this, id] {
        // A command may have lost its availability since the last pass.
        if (State(id).enabled)
            Execute(id);
    });
    // Drops the entry so that UpdateCommands never touches a deleted action; only the address is
    // compared here.
    connect(action, &QObject::destroyed, this, [this, action] {
        std::erase_if(m_actions, [action](const auto& entry) { return entry.first == action; });
    });
}

void CCommandRouter::WatchMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, &CCommandRouter::UpdateCommands);
}

void CCommandRouter::StartPeriodicUpdate(int milliseconds)
{
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CCommandRouter::UpdateCommands);
    timer->start(milliseconds);
}

bool CCommandRouter::Execute(unsigned id) const
{
    for (const CCommandMap* map : m_route())
        if (map && map->Execute(id))
            return true;
    return false;
}

CCmdUI CCommandRouter::State(unsigned id) const
{
    CCmdUI state;
    state.id = id;
    const std::vector<const CCommandMap*> route = m_route();
    for (const CCommandMap* map : route)
        if (map && map->ApplyRule(state))
            return state;
    state.enabled = false;
    for (const CCommandMap* map : route)
        if (map && map->Handles(id))
            state.enabled = true;
    return state;
}

void CCommandRouter::UpdateCommands()
{
    for (const auto& [action, id] : m_actions) {
        const CCmdUI state = State(id);
        action->setEnabled(state.enabled);
        // Only what a rule hid is shown again: the tool bars hide buttons themselves.
        if (state.visibilitySet || action->property(kHiddenByRule).toBool()) {
            // When a rule that hid the action no longer applies, visibilitySet is false but the
            // stored property still leads here; hide becomes false and the action reappears.
            const bool hide = state.visibilitySet && !state.visible;
            action->setVisible(!hide);
            action->setProperty(kHiddenByRule, hide);
        }
        if (state.checkable) {
            action->setCheckable(true);
            action->setChecked(state.checked);
        }
    }
}
