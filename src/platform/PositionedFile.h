#pragma once

#include <cstddef>
#include <cstdint>

// Reads and writes at an offset of an open file, whole or as far as the file
// goes: a call the system interrupts is made again.

// The bytes written, fewer than count only when the file takes no more
// (errno then says why).
size_t WrittenAt(int fd, const void* data, size_t count, int64_t offset);
bool WriteAt(int fd, const void* data, size_t count, int64_t offset);
// The bytes read, fewer than count only at the end of the file or on an error.
size_t ReadAt(int fd, void* data, size_t count, int64_t offset);
// The file's length, -1 when it cannot be had.
int64_t FileLength(int fd);
