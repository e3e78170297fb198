// libFuzzer entry for the settings file reader: whatever the bytes, parsing
// ends in bounded time and stack, and a store that was read is written as a
// text that reads back to the same text.
#include "FuzzRequire.h"

#include "platform/RegistryStore.h"

#include <string>
#include <unistd.h>

namespace {

// Stores made once, in a folder of their own, and never destroyed (they
// would outlive the per-thread lock counts at exit): only Parse and
// Serialize run for each input, no file is written.
std::string Folder()
{
    static std::string folder = [] {
        std::string name = "/tmp/kv-fuzz-registry-XXXXXX";
        Require(::mkdtemp(name.data()) != nullptr);
        return name;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CRegistryStore& store = *new CRegistryStore(Folder() + "/registry.ini");
    static CRegistryStore& again = *new CRegistryStore(Folder() + "/again.ini");
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!store.Parse(text))
        return 0;
    const std::string written = store.Serialize();
    Require(again.Parse(written));
    Require(again.Serialize() == written);
    return 0;
}
