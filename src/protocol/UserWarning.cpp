/*
 * Routes a warning to the calling thread's innermost hold if there is one, otherwise to the
 * installed sink, and to stderr when the sink's Write returns false.
 */
#include "protocol/UserWarning.h"

#include "platform/TextSink.h"

#include <cstdio>
#include <utility>

namespace {
CTextSink g_sink;
thread_local CWarningHold* t_hold = nullptr;
} // namespace

void InstallWarningSink(WarningSink sink)
{
    g_sink.Install(std::move(sink));
}

void ShowWarning(const std::string& text)
{
    if (t_hold) {
        t_hold->m_held.push_back(text);
        return;
    }
    if (!g_sink.Write(text))
        std::fprintf(stderr, "%s\n", text.c_str());
}

CWarningHold::CWarningHold()
    : m_outer(t_hold)
{
    // Holds nest: the destructor puts m_outer back, so they must end in reverse order.
    t_hold = this;
}

CWarningHold::~CWarningHold()
{
    t_hold = m_outer;
}

std::vector<std::string> CWarningHold::Take()
{
    return std::exchange(m_held, {});
}
