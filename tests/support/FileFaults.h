#pragma once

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
