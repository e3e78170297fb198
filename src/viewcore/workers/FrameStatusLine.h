#pragma once

#include <functional>
#include <mutex>
#include <string>

// The main view's "Frame Status" line as the jobs write it: its text under
// its own lock, and the view told of each change on the thread that made it.
// Any thread.
class CFrameStatusLine {
public:
    explicit CFrameStatusLine(std::function<void()> changed);
    CFrameStatusLine(const CFrameStatusLine&) = delete;
    CFrameStatusLine& operator=(const CFrameStatusLine&) = delete;

    void Set(const std::string& text);
    std::string Text() const;

private:
    std::function<void()> m_changed;
    mutable std::mutex m_lock;
    std::string m_text;
};
