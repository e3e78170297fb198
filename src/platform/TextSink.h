#pragma once

#include <functional>
#include <mutex>
#include <string>

// A receiver of text lines that the core hands up to the program (its
// warnings, its log): the program installs it, and it may be replaced while
// other threads write through it.
class CTextSink {
public:
    using Sink = std::function<void(const std::string& text)>;

    void Install(Sink sink)
    {
        std::lock_guard lock(m_mutex);
        m_sink = std::move(sink);
    }

    // false, writing nothing, when none is installed. The receiver runs
    // outside the lock, so it may install another.
    bool Write(const std::string& text) const
    {
        Sink sink;
        {
            std::lock_guard lock(m_mutex);
            sink = m_sink;
        }
        if (!sink)
            return false;
        sink(text);
        return true;
    }

private:
    mutable std::mutex m_mutex;
    Sink m_sink;
};
