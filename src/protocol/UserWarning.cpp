#include "protocol/UserWarning.h"

#include "platform/TextSink.h"

#include <cstdio>

namespace {
CTextSink g_sink;
} // namespace

void InstallWarningSink(WarningSink sink)
{
    g_sink.Install(std::move(sink));
}

void ShowWarning(const std::string& text)
{
    if (!g_sink.Write(text))
        std::fprintf(stderr, "%s\n", text.c_str());
}
