/*
 * Holds the one process-wide pointer to the screens, read and replaced atomically and never
 * deleted here, and opens the please-wait dialog through it under a fixed caption.
 */
#include "site/records/RecordScreens.h"

#include <atomic>

namespace {
std::atomic<IRecordScreens*> g_screens{nullptr};
const char* const kPleaseWaitCaption = "Please Wait";
} // namespace

IRecordScreens* IRecordScreens::Current()
{
    return g_screens.load();
}

void IRecordScreens::Install(IRecordScreens* screens)
{
    g_screens.store(screens);
}

std::unique_ptr<IPleaseWait> IRecordScreens::PleaseWait(QWidget* parent, const std::string& text)
{
    IRecordScreens* screens = Current();
    return screens ? screens->ShowPleaseWait(parent, text, kPleaseWaitCaption) : nullptr;
}
