#pragma once

#include "framework/WindowMessage.h"

class QObject;

// The main view's window as its jobs reach it: messages posted or sent to
// it. The window outlives every job. Any thread.
class CMainViewPoster {
public:
    explicit CMainViewPoster(QObject* window)
        : m_window(window)
    {
    }

    QObject* Window() const { return m_window; }
    bool Post(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT Send(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // "UpdateButtons" with the button rules only.
    void PostUpdateButtons() const;

private:
    QObject* m_window;
};
