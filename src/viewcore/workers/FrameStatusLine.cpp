/*
 * Stores the text under the lock and calls the callback after releasing it, so the callback may
 * itself call Text.
 */
#include "viewcore/workers/FrameStatusLine.h"

CFrameStatusLine::CFrameStatusLine(std::function<void()> changed)
    : m_changed(std::move(changed))
{
}

void CFrameStatusLine::Set(const std::string& text)
{
    {
        std::lock_guard hold(m_lock);
        m_text = text;
    }
    if (m_changed)
        m_changed();
}

std::string CFrameStatusLine::Text() const
{
    std::lock_guard hold(m_lock);
    return m_text;
}
