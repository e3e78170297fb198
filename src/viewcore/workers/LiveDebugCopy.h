#pragma once

#include <cstddef>
#include <cstdint>

// The copy of the last live file, kept as "Temp\Tumb.X1" for looking into a
// unit's output. The file stays open and is overwritten in place, so that
// keeping it costs a few system calls a frame and no allocation; it is
// opened again when that fails (the folder did not exist yet) or when the
// copy was removed.
class CLiveDebugCopy {
public:
    CLiveDebugCopy() = default;
    ~CLiveDebugCopy();
    CLiveDebugCopy(const CLiveDebugCopy&) = delete;
    CLiveDebugCopy& operator=(const CLiveDebugCopy&) = delete;

    void Write(const uint8_t* file, size_t length);

private:
    bool WriteOnce(const uint8_t* file, size_t length);

    int m_fd = -1;
};
