/*
 * Keeps the installed frame in an atomic pointer, which does not own it.
 */
#include "site/sitelist/SiteFrame.h"

#include <atomic>

namespace {
std::atomic<ISiteFrame*> g_frame{nullptr};
}

ISiteFrame* ISiteFrame::Current()
{
    return g_frame.load();
}

void ISiteFrame::Install(ISiteFrame* frame)
{
    g_frame.store(frame);
}
