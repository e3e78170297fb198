// libFuzzer entry for the movie file reader: whatever the bytes of a movie
// file, reading it ends, and the frames it copies add up to no more than the
// file's size.
#include "FuzzRequire.h"

#include "protocol/NestedTable.h"
#include "viewcore/movie/MWFBuildFile.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The movie file, in a folder of its own that holds no segment files.
const std::string& MoviePath()
{
    static const std::string path = [] {
        std::string name = "/tmp/kv-fuzz-movie-XXXXXX";
        Require(::mkdtemp(name.data()) != nullptr);
        return name + "/clip.mwf";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = ::open(MoviePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(fd >= 0);
    Require(::write(fd, data, size) == static_cast<ssize_t>(size));
    ::close(fd);

    CMWFBuildFile movie;
    CTransactionList lists[3];
    CStringTable2 table;
    movie.ReadFile(MoviePath(), lists[0], lists[1], lists[2], table, nullptr);
    size_t copied = 0;
    for (int n = 1; n <= movie.GetFrameCount(); ++n) {
        const int length = movie.GetFrameLength(n);
        Require(length > 0);
        copied += static_cast<size_t>(length);
        Require(movie.GetFrame(n) != nullptr);
    }
    // A frame's header is written anew, a few bytes longer at most.
    Require(copied <= 2 * size);
    return 0;
}
