#pragma once

// What the benchmarks share: the processor-time clocks their legs are
// measured with, and the pieces of a minimal client that talks to the
// simulated unit with plain blocking socket calls (the anchor of the
// client's own protocol code).
#include "protocol/FieldWriter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

inline double ClockSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Every thread of this process (a simulated unit is a process of its own).
inline double ProcessSeconds()
{
    return ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

inline double ThreadSeconds()
{
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

inline double WallSeconds()
{
    return ClockSeconds(CLOCK_MONOTONIC);
}

// The middle value (the upper of the two middle ones of an even count); 0
// for none. A single round of a leg can be struck by the machine's load.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "median of 7 rounds 0.48 to 0.57": what a median was taken of.
inline std::string Spread(const std::vector<double>& values, int decimals = 2)
{
    if (values.empty())
        return "no rounds";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    char text[96];
    std::snprintf(text, sizeof text, "median of %zu rounds %.*f to %.*f", values.size(), decimals, *low, decimals,
                  *high);
    return text;
}

// The frame of a payload: "KVMsg", the total length in six BCD digits, the
// payload.
inline std::vector<uint8_t> KVFrame(const std::vector<uint8_t>& payload)
{
    // Made at its size and filled in place: GCC 12 at -O2 takes an insert
    // behind the eight bytes for a write out of their bounds.
    std::vector<uint8_t> frame(payload.size() + 8);
    const char magic[] = "KVMsg";
    std::copy(magic, magic + 5, frame.begin());
    uint32_t total = static_cast<uint32_t>(frame.size());
    for (int p = 2; p >= 0; --p, total /= 100)
        frame[5 + size_t(p)] = static_cast<uint8_t>((total / 10 % 10) << 4 | (total % 10));
    std::copy(payload.begin(), payload.end(), frame.begin() + 8);
    return frame;
}

// digits BCD digits (an even count) from bytes.
inline uint32_t FromBcd(const uint8_t* bytes, int digits)
{
    uint32_t value = 0;
    for (int i = 0; i < digits / 2; ++i)
        value = value * 100 + (bytes[i] >> 4) * 10 + (bytes[i] & 0x0F);
    return value;
}

// A blocking connection to a simulated unit on 127.0.0.x, logged on with
// the text dialogue by hand; -1 on a failure.
inline int MinimalLogOn(uint32_t address, uint16_t port, const char* user, const char* password)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in unit{};
    unit.sin_family = AF_INET;
    unit.sin_port = htons(port);
    unit.sin_addr.s_addr = htonl(address);
    const auto say = [&](const char* text) { return ::send(fd, text, std::strlen(text), MSG_NOSIGNAL) > 0; };
    const auto await = [&](const char* prompt) {
        std::string seen;
        char text[512];
        while (seen.find(prompt) == std::string::npos) {
            const ssize_t n = ::recv(fd, text, sizeof text, 0);
            if (n <= 0)
                return false;
            seen.append(text, static_cast<size_t>(n));
        }
        return true;
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&unit), sizeof unit) != 0 || !say("Open Command Socket") ||
        !await("login: ") || !say(user) || !await("Password: ") || !say(password) ||
        !await("Command Processor logged on")) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A leg that moves bytes: its processor and wall seconds and the bytes, over
// its runs.
struct SStreamLeg {
    double processor = 0;
    double wall = 0;
    double bytes = 0;
    double CpuPerMB() const { return bytes > 0 ? processor / (bytes / 1e6) : 0; }
    double MBPerSecond() const { return wall > 0 ? bytes / 1e6 / wall : 0; }
};

// Times work (returning the bytes it moved, 0 on a failure) into the leg;
// false on a failure.
template <typename Work>
bool TimeStream(SStreamLeg& leg, Work work)
{
    const double cpu = ProcessSeconds();
    const auto start = std::chrono::steady_clock::now();
    const size_t bytes = work();
    leg.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    leg.processor += ProcessSeconds() - cpu;
    leg.bytes += double(bytes);
    return bytes > 0;
}

// The minimal client's received bytes: each blocking read lands behind what
// is held, with at least 64 KB of room, as the client's reads do.
struct SMinimalReader {
    static constexpr size_t kReadRoom = 64 * 1024;
    std::vector<uint8_t> held = std::vector<uint8_t>(4 * kReadRoom);
    size_t begin = 0;
    size_t end = 0;

    // One read; false when the link closed or failed.
    bool Read(int fd)
    {
        if (held.size() - end < kReadRoom) {
            std::memmove(held.data(), held.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        const ssize_t n = ::recv(fd, held.data() + end, held.size() - end, 0);
        if (n <= 0)
            return false;
        end += size_t(n);
        return true;
    }
    // The length of the whole frame at the front, 0 while it is not whole,
    // SIZE_MAX for bytes that are no frame.
    size_t WholeFrame() const
    {
        if (end - begin < 8)
            return 0;
        const uint8_t* at = held.data() + begin;
        const size_t total = FromBcd(at + 5, 6);
        if (std::memcmp(at, "KVMsg", 5) != 0 || total <= 8)
            return SIZE_MAX;
        return end - begin < total ? 0 : total;
    }
    const uint8_t* Front() const { return held.data() + begin; }
};

// The minimal client's GetFile: the request, then every block's data behind
// what file holds, the acknowledgements of the blocks of each read in one
// write. After each read's blocks, taken(size, last) sees the size bytes
// held so far (last with the last block), and may end the stream with
// false. The file's size; 0 when the stream broke off, overran file or was
// ended.
template <typename Taken>
size_t MinimalGetFile(int fd, const std::string& path, std::vector<uint8_t>& file, SMinimalReader& reader, Taken taken)
{
    constexpr size_t kBlockHead = 15; // code, status, BCD6 number, BCD10, BCD10 length
    std::vector<uint8_t> request = {0x41};
    CFieldWriter(request).WriteCountedText(path);
    const std::vector<uint8_t> frame = KVFrame(request);
    if (::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
        return 0;
    size_t size = 0;
    std::vector<uint8_t> acks;
    for (;;) {
        if (!reader.Read(fd))
            return 0;
        acks.clear();
        for (size_t total; (total = reader.WholeFrame()) != 0; reader.begin += total) {
            const uint8_t* payload = reader.Front() + 8;
            if (total == SIZE_MAX || total < 8 + kBlockHead || payload[0] != 0x41)
                return 0;
            const size_t length = std::min<size_t>(FromBcd(payload + 10, 10), total - 8 - kBlockHead);
            if (size + length > file.size())
                return 0;
            std::memcpy(file.data() + size, payload + kBlockHead, length);
            size += length;
            if (payload[1] == 0) {
                // The last block: the acknowledgements before it still go.
                reader.begin += total;
                const bool sent = acks.empty() || ::send(fd, acks.data(), acks.size(), MSG_NOSIGNAL) > 0;
                return sent && taken(size, true) ? size : 0;
            }
            const std::vector<uint8_t> ack = KVFrame({0x41, payload[2], payload[3], payload[4]});
            acks.insert(acks.end(), ack.begin(), ack.end());
        }
        if (!acks.empty() && ::send(fd, acks.data(), acks.size(), MSG_NOSIGNAL) != ssize_t(acks.size()))
            return 0;
        if (!taken(size, false))
            return 0;
    }
}
