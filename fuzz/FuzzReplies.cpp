// libFuzzer entry: arbitrary reply frames for every registered parser.
#include "ReplyParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunReplyParser(data, size);
    return 0;
}
