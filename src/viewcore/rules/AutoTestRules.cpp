/*
 * Works out image times, folders, file paths, clock differences and report lines for an automatic
 * test. The functions share no state and depend on their arguments, except that
 * ChooseAutoTestFolder also creates a folder on disk. UnitClockDifference yields the kind of span
 * that ClockNeedsSetting judges and FormatClockDifference prints.
 */
#include "viewcore/rules/AutoTestRules.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

constexpr uint64_t kLowSpaceMb = 50;
constexpr uint64_t kLowFreeFiles = 20;
constexpr int kLastFolderNumber = 99;
constexpr int64_t kClockGrainSeconds = 2;

// Made here and now: false when it existed or could not be made.
bool MakeNewFolder(const std::string& path)
{
    // create_directory returns false without an error for a folder that exists, which lets the
    // caller go on to the next name.
    std::error_code error;
    return std::filesystem::create_directory(path, error) && !error;
}

} // namespace

CDateTime AutoTestImageTime(const CDateTime& now, int hour, int minute, int second, bool& addedSeconds)
{
    CDateTime time(now.GetYear(), now.GetMonth(), now.GetDay(), hour, minute, second);
    // A time on a full quarter of an hour moves on by ten seconds: 12:30:00 becomes 12:30:10, and
    // the caller is told.
    addedSeconds = second == 0 && minute % 15 == 0;
    if (addedSeconds)
        time = time + 10.0 / 86400.0;
    // Compared after the seconds were added: at 12:30:05 a request for 12:30:00 has become
    // 12:30:10, still to come, so yesterday's is used.
    if (time > now)
        time = time - 1.0;
    return time;
}

bool ChooseAutoTestFolder(const std::string& base, const CDateTime& today, std::string& folder)
{
    char day[16];
    std::snprintf(day, sizeof day, "%04d-%02d-%02d", today.GetYear(), today.GetMonth(), today.GetDay());
    const std::string dayFolder = base + "/" + day;
    folder.clear();
    if (MakeNewFolder(dayFolder)) {
        folder = dayFolder;
        return true;
    }
    // The day's first folder has no suffix, so the numbers start at "-02". If the "-99" folder
    // exists already it is used again, and can then hold files of an earlier run.
    for (int number = 2; number <= kLastFolderNumber; ++number) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "-%02d", number);
        const std::string candidate = dayFolder + suffix;
        std::error_code error;
        if (MakeNewFolder(candidate) ||
            (number == kLastFolderNumber && std::filesystem::is_directory(candidate, error))) {
            folder = candidate;
            return true;
        }
    }
    return false;
}

std::string FormatClockDifference(const CDateTimeSpan& offset)
{
    const int64_t seconds = offset.GetTotalSeconds();
    const int64_t magnitude = std::llabs(seconds);
    char text[64];
    // The sign is the reverse of the offset's: 3725 seconds print as "-01:02:05". An offset of
    // zero gets a plus.
    std::snprintf(text, sizeof text, "Time difference = %s%02lld:%02d:%02d", seconds > 0 ? "-" : "+",
                  static_cast<long long>(magnitude / 3600), static_cast<int>(magnitude / 60 % 60),
                  static_cast<int>(magnitude % 60));
    return text;
}

CDateTimeSpan UnitClockDifference(const CDateTimeSpan& clockOffset, const CDateTimeSpan& localBias,
                                  const CDateTimeSpan& zoneOffset)
{
    const int64_t seconds = clockOffset.GetTotalSeconds() + localBias.GetTotalSeconds() + zoneOffset.GetTotalSeconds();
    // Split into days and a remainder so that the seconds fit an int. Both parts keep the sign:
    // -90000 seconds become -1 day and -3600 seconds.
    return CDateTimeSpan(seconds / 86400, 0, 0, static_cast<int>(seconds % 86400));
}

bool ClockNeedsSetting(const CDateTimeSpan& difference)
{
    // Two seconds either way are tolerated; three need setting.
    return std::llabs(difference.GetTotalSeconds()) > kClockGrainSeconds;
}

SDriveLine FormatDriveLine(bool windowsCE, int systemNumber, uint32_t drive, uint64_t sizeMb, uint64_t freeMb,
                           uint64_t freeFiles)
{
    std::string system;
    if (systemNumber > 0)
        system = "System " + std::to_string(systemNumber) + " ";
    SDriveLine line;
    char text[200];
    // Handled apart because the percentage below divides by the size.
    if (sizeMb == 0) {
        std::snprintf(text, sizeof text, "%sDrive %u, Size 0Mb, Free %lluMb - the drive reports no size",
                      system.c_str(), drive, static_cast<unsigned long long>(freeMb));
        line.text = text;
        line.error = true;
        return line;
    }
    // 200 Mb free of 1000 Mb gives 80.0 used.
    const double used = 100.0 - static_cast<double>(freeMb) * 100.0 / static_cast<double>(sizeMb);
    if (windowsCE) {
        std::snprintf(text, sizeof text, "%sDrive %u, Used %.1f, Size %lluMb, Free %lluMb", system.c_str(), drive, used,
                      static_cast<unsigned long long>(sizeMb), static_cast<unsigned long long>(freeMb));
        // The number of free files is neither printed nor judged here. 49 Mb free is an error, 50
        // is not.
        line.error = freeMb < kLowSpaceMb;
    } else {
        std::snprintf(text, sizeof text, "%sDrive %u, Used %.1f, Size %lluMb, Free %lluMb, Free Files %llu",
                      system.c_str(), drive, used, static_cast<unsigned long long>(sizeMb),
                      static_cast<unsigned long long>(freeMb), static_cast<unsigned long long>(freeFiles));
        line.error = freeMb < kLowSpaceMb || freeFiles < kLowFreeFiles;
    }
    line.text = text;
    return line;
}

bool AutoTestImagePath(const std::string& folder, const std::string& customer, const std::string& site,
                       const std::string& camera, const CDateTime& time, std::string& path)
{
    // Cleared first, so a refused name part leaves an empty path instead of the caller's old one.
    path.clear();
    if (!IsPlainFileNamePart(customer) || !IsPlainFileNamePart(site) || !IsPlainFileNamePart(camera))
        return false;
    path = folder + "/" + customer + " - " + site + " - " + camera + " - " + time.Format("%Y%m%d - %H%M%S") + ".jpg";
    return true;
}

std::string FormatAutoTestLine(bool timed, bool error, const std::string& message, const CDateTime& now)
{
    static constexpr size_t kTimeWidth = 20; // "dd/mm/yyyy hh:mm:ss "
    // Blanks as wide as the time, and five more in place of "ERROR", make every message start
    // after 26 characters.
    std::string line = timed ? now.Format("%d/%m/%Y %H:%M:%S ") : std::string(kTimeWidth, ' ');
    line += error ? "ERROR" : "     ";
    line += ' ';
    line += message;
    return line;
}
