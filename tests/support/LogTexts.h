#pragma once

#include "platform/WholeFile.h"

#include <regex>
#include <string>
#include <vector>

// The lines of a log file (platform/TumbixLog.h) without their time stamps,
// in file order; a line without one comes back as "NO TIME: <line>". None
// when the file cannot be read.
inline std::vector<std::string> LogTexts(const std::string& path)
{
    static const std::regex timed(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d (.*)$)");
    std::string bytes;
    std::vector<std::string> texts;
    if (!ReadWholeFile(path, bytes))
        return texts;
    std::string line;
    std::smatch match;
    for (size_t at = 0; NextTextLine(bytes, at, line);)
        texts.push_back(std::regex_match(line, match, timed) ? match[1].str() : "NO TIME: " + line);
    return texts;
}
