/*
 * Finds the segment numbers in use beside a movie file and picks a run of unused ones.
 * ScanSegmentFiles tries each name in the folder as a finished segment file, then as a temporary
 * one with a leading dot, and NumberIn takes the number out. FreshSegmentNumbers works on a set of
 * such numbers.
 */
#include "viewcore/movie/MovieSegmentFiles.h"

#include <filesystem>

namespace {

// The number n of a name "<prefix><n><suffix>..." (rest: what follows), or -1.
int NumberIn(const std::string& name, const std::string& prefix, const std::string& suffix, std::string& rest)
{
    if (!name.starts_with(prefix))
        return -1;
    // Eight digits at most keep stoi within an int, and refusing a leading zero gives each number
    // one spelling: "cam_7.mwe" yields 7, "cam_07.mwe" yields -1.
    const size_t digits = name.find_first_not_of("0123456789", prefix.size());
    if (digits == std::string::npos || digits == prefix.size() || digits - prefix.size() > 8 ||
        name[prefix.size()] == '0' || name.compare(digits, suffix.size(), suffix) != 0)
        return -1;
    rest = name.substr(digits + suffix.size());
    return std::stoi(name.substr(prefix.size(), digits - prefix.size()));
}

} // namespace

bool ScanSegmentFiles(const std::string& moviePath, std::set<int>& parts, std::set<int>& temporaries)
{
    const std::filesystem::path path(moviePath);
    const std::string prefix = path.stem().string() + "_";
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::string rest;
        if (const int part = NumberIn(name, prefix, ".mwe", rest); part >= 0 && rest.empty())
            parts.insert(part);
        else if (const int temporary = NumberIn(name, "." + prefix, ".mwe.", rest); temporary >= 0)
            temporaries.insert(temporary);
    }
    return !error;
}

std::vector<int> FreshSegmentNumbers(const std::set<int>& taken, size_t count)
{
    // One pass is enough because the set is in ascending order: with 1, 2 and 5 taken and a count
    // of 3, first moves to 2, 3 and then 6.
    int first = 1;
    for (const int number : taken)
        if (number >= first && number < first + static_cast<int>(count))
            first = number + 1;
    std::vector<int> numbers;
    for (size_t i = 0; i < count; ++i)
        numbers.push_back(first + static_cast<int>(i));
    return numbers;
}
