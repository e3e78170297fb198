// libFuzzer entry for the user list reader: whatever the bytes, a list is
// read or refused with a reason, and a list read is written and read back
// with the same users. The first byte picks whether the rest is the file
// as it stands or its lines in plain text, scrambled here as the file holds
// them, so that the fuzzer reaches the lines behind the header.
#include "FuzzRequire.h"

#include "platform/WholeFile.h"
#include "protocol/PasswordScrambler.h"
#include "shell/PasswordListData.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        std::string scrambled;
        std::string line;
        for (size_t start = 0; NextTextLine(bytes, start, line);) {
            CPasswordScrambler::ScramblePassword(line);
            scrambled += line + "\r\n";
        }
        bytes = scrambled;
    }
    CPasswordListData list;
    if (!list.ReadList(bytes)) {
        Require(list.GetLoadState() == CPasswordListData::LoadState::Unusable && !list.LoadProblem().empty() &&
                list.GetCount() == 0);
        return 0;
    }
    CPasswordListData again;
    Require(again.ReadList(list.FileBytes()));
    Require(again.GetCount() == list.GetCount());
    for (int i = 0; i < list.GetCount(); ++i) {
        std::string a, b;
        uint32_t rightsA = 0, rightsB = 0;
        Require(list.GetUserName(i, a) && again.GetUserName(i, b) && a == b);
        Require(list.GetPassword(i, a) && again.GetPassword(i, b) && a == b);
        Require(list.GetRights(i, rightsA) && again.GetRights(i, rightsB) && rightsA == rightsB);
    }
    return 0;
}
