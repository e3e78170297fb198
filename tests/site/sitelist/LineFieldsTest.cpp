// The fields of a line found sixteen bytes at a time: the same fields as a
// search from each field's start, for lines shorter and longer than a block,
// separators at the blocks' edges, empty fields and none at the end.
#include "site/sitelist/LineFields.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The fields up to each separator, then the rest of the line.
std::vector<std::string> SearchedFields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t end; (end = line.find('\t', start)) != std::string::npos; start = end + 1)
        fields.push_back(line.substr(start, end - start));
    fields.push_back(line.substr(start));
    return fields;
}

std::vector<std::string> ScannedFields(const std::string& line)
{
    // The line lies inside a longer text, as in the file, whose separators
    // behind it must not count.
    const std::string text = "\t\t" + line + "\t\t\t";
    CLineFields reader(std::string_view(text).substr(2, line.size()), '\t');
    std::vector<std::string> fields;
    std::string_view field;
    while (reader.Next(field))
        fields.emplace_back(field);
    reader.NextOrRest(field);
    fields.emplace_back(field);
    return fields;
}

} // namespace

TEST(LineFields, TheFieldsOfASearchFromEachFieldsStart)
{
    std::mt19937 random(7);
    std::vector<std::string> lines = {"",
                                      "\t",
                                      "\t\t",
                                      "a",
                                      "0123456789abcde\tf",
                                      "0123456789abcdef\t",
                                      std::string(15, 'x') + "\t" + std::string(16, 'y') + "\t"};
    for (int length = 1; length <= 70; ++length)
        for (int k = 0; k < 6; ++k) {
            std::string line;
            for (int i = 0; i < length; ++i)
                line.push_back(random() % 4 == 0 ? '\t' : static_cast<char>('a' + random() % 26));
            lines.push_back(line);
        }
    for (const std::string& line : lines)
        EXPECT_EQ(ScannedFields(line), SearchedFields(line)) << line;
}
