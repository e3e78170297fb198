#pragma once

#include <QObject>

#include <deque>
#include <functional>

class QWidget;

// Plays the user in front of modal dialogs: each queued action is applied to
// the next modal window that opens, from a timer while that window's own
// event loop runs.
class CModalDriver : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QWidget* dialog)>;

    CModalDriver();

    void Then(Action action) { m_actions.push_back(std::move(action)); }
    int Remaining() const { return static_cast<int>(m_actions.size()); }
    int Handled() const { return m_handled; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::deque<Action> m_actions;
    int m_handled = 0;
};
