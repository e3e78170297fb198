#pragma once

#include "Fields.h"

#include <cstdio>
#include <mutex>
#include <string>

// The --frame-log file: one line per frame and per event, flushed per line.
//
//   RX <connection> <code> <payload length> <first payload bytes in hex>
//   TX <connection> <code> <payload length> <first payload bytes in hex>
//   EV <connection> <text>
//
// RX is a frame the unit received, TX one it sent; the code is two hex
// digits ("--" for an empty payload); connections are numbered from 1. A TX
// line shows the payload as built; an EV line before it names any fault that
// changed what went out. The bytes shown are the first 32, or with whole
// requests all of an RX frame's.
class CFrameLog {
public:
    CFrameLog() = default;
    ~CFrameLog();
    CFrameLog(const CFrameLog&) = delete;
    CFrameLog& operator=(const CFrameLog&) = delete;

    bool Open(const std::string& path, bool wholeRequests = false);

    void Frame(const char* direction, int connection, const Bytes& payload);
    void Frame(const char* direction, int connection, const uint8_t* payload, size_t length);
    void Event(int connection, const std::string& text);

private:
    void Write(const std::string& line);

    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    bool m_wholeRequests = false;
};
