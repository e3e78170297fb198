/*
 * Holds the automation files to their shared limits. The name check and the line splitter share
 * the length limit, so a name that passes never exceeds a line by itself.
 */
#include "site/automation/AutomationText.h"

bool IsStorableAutomationName(const std::string& name)
{
    if (name.size() > kMaxAutomationLineLength)
        return false;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 on would be negative and fall below 0x20; the cast
        // lets UTF-8 names pass.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

bool SplitAutomationLines(const std::string& text, std::vector<std::string>& lines, std::string& error)
{
    lines.clear();
    if (text.size() > kMaxAutomationFileSize) {
        error = "the file is larger than " + std::to_string(kMaxAutomationFileSize) + " bytes";
        return false;
    }
    size_t start = 0;
    // A final line feed adds no empty line: "a\n" ends with start at 2, the size of the text.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kMaxAutomationLineLength) {
            error = "line " + std::to_string(lines.size() + 1) + " is longer than " +
                    std::to_string(kMaxAutomationLineLength) + " characters";
            lines.clear();
            return false;
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}
