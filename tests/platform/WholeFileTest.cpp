#include "platform/WholeFile.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

Lines SplitLines(const std::string& text)
{
    Lines lines;
    std::string line;
    for (size_t at = 0; NextTextLine(text, at, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

// Every system's line ends: LF, CR LF and a CR alone (before, a file of CRs
// alone was one line).
TEST(WholeFile, NextTextLineEndsALineAtLfCrLfOrACrAlone)
{
    const struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\rb\r\nc\nd", {"a", "b", "c", "d"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\n\n", {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}
