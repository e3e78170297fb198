/*
 * Holds one program-wide handler, built empty on first use, so that installing works even during
 * static initialisation; a later install replaces it.
 */
#include "controls/ContextHelp.h"

namespace {

ContextHelpHandler& Handler()
{
    static ContextHelpHandler handler;
    return handler;
}

} // namespace

void InstallContextHelp(ContextHelpHandler handler)
{
    Handler() = std::move(handler);
}

void ShowContextHelp(QWidget* window, unsigned context)
{
    if (Handler())
        Handler()(window, context);
}
