#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/resource.h>

// Makes a folder read-only for the life of the object, also when the tests
// run as root: the folder loses its write bits and the calling thread its
// power to override file permissions.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string m_path;
    unsigned m_mode = 0;
    bool m_droppedCapability = false;
};

// Limits the size of any file the process writes to the given number of
// bytes, so that writing more fails as it does on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

// A small tmpfs mounted on a folder for the life of the object, so that
// writing there fails as on a full disk (ENOSPC) once its room is taken.
// Mounting needs root: where the process is not root, or may not mount,
// Mounted() is false and the folder stays an ordinary one.
class SmallTmpfs {
public:
    SmallTmpfs(std::string path, size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Path() const { return m_path; }
    // Takes all the room left with a file of its own (".filler"); Free
    // gives it back.
    bool Fill();
    void Free();

private:
    std::string m_path;
    bool m_mounted = false;
};

// In a test: a test of a full disk needs the tmpfs, so it fails where it
// may not mount one. The test command runs the tests as root, or for a user
// who is not, in a user namespace of their own where they may mount it.
#define KV_NEED_TMPFS(disk)                                                                                            \
    ASSERT_TRUE((disk).Mounted()) << "the small tmpfs did not mount: run the tests as root, or in a user namespace "   \
                                     "of their own as scripts/test.sh does (unshare --user --map-root-user --mount)"

// The temporary folder ($TMPDIR) of the process moved to a folder whose
// files take about room bytes, for the life of the object: a small tmpfs
// where the process may mount one (root), else a limit on the size of every
// file the process writes (the test's own files must stay below it).
class FullTemporaryFolder {
public:
    FullTemporaryFolder(const std::string& folder, size_t room);
    ~FullTemporaryFolder();
    FullTemporaryFolder(const FullTemporaryFolder&) = delete;
    FullTemporaryFolder& operator=(const FullTemporaryFolder&) = delete;

    // The system's words for a write that did not fit.
    std::string Cause() const;

private:
    SmallTmpfs m_tmpfs;
    std::unique_ptr<FileSizeLimit> m_limit;
    std::string m_previous;
    bool m_hadPrevious = false;
};
