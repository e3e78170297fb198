/*
 * Passes log messages to one process-wide sink that the application installs.
 */
#include "site/settings/AppLog.h"

#include "platform/TextSink.h"

namespace {
CTextSink g_sink;
} // namespace

void InstallAppLogSink(AppLogSink sink)
{
    g_sink.Install(std::move(sink));
}

void WriteAppLog(const std::string& message)
{
    g_sink.Write(message);
}
