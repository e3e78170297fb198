#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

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

// In a test: a test of a full disk that needs the tmpfs is passed over only
// where the process is not root (the test command runs as root); as root, a
// tmpfs that did not mount fails it.
#define KV_NEED_TMPFS(disk)                                                                                            \
    do {                                                                                                               \
        if (!(disk).Mounted()) {                                                                                       \
            ASSERT_NE(::geteuid(), 0u) << "the tmpfs did not mount, though this test runs as root";                    \
            GTEST_SKIP() << "needs root, to mount a small tmpfs";                                                      \
        }                                                                                                              \
    } while (false)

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
