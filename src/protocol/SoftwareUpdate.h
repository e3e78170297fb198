#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class CCommandProcessor;

// Sends a software package to a unit and has the unit install it: update
// mode on, upload, installation with its progress, update mode off. Run on
// the update worker thread; progress and the cancel request cross threads.
class CSoftwareUpdate {
public:
    struct Progress {
        bool installing = false; // false while the package uploads
        uint64_t position = 0;
        uint64_t total = 0;
        std::string text;        // "Copying update" or "Status = n" while installing
        bool cancellable = true; // false once the unit has begun to write
    };
    using ProgressSink = std::function<void(const Progress&)>;

    // Where a unit running Windows CE takes its package.
    static constexpr const char* kRemotePath = "\\Disk1\\tmp\\Update.BIN";

    // True when the unit installed the package; otherwise message tells why.
    static bool Run(CCommandProcessor& processor, bool windowsCE, const std::string& package,
                    const ProgressSink& progress, const std::atomic<bool>& cancel, std::string& message);
};
