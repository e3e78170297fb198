/*
 * Translates between port records and TAB-separated lines of text. ParsePortFile splits the text
 * into lines and the lines into fields, then checks the fields from left to right with the small
 * parsers above it, which report success by their return value and set their output only then. One
 * bad line discards all the ports gathered so far. FormatPortLine does no checking, so a name
 * holding a TAB or a line feed would produce a line that does not read back.
 */
#include "site/automation/AutoPortFile.h"

#include "site/automation/AutomationText.h"

#include <cstdio>

namespace {

std::string LineError(size_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// Gives one field more than there are TABs and keeps empty fields, so "A\t\t1" yields three. The
// field count in ParsePortFile depends on that.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Blanks before a name are the reader's to skip, as they always were.
std::string TrimLeadingBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Only the outer blanks go; one inside stays and makes the number or address parsers refuse the
// field.
std::string TrimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whole digits with an optional sign, within 32 bits.
bool ParseNumber(const std::string& field, int32_t& value)
{
    const std::string text = TrimBlanks(field);
    size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    // Refuses an empty field and a lone "-". The limit of ten digits, leading zeros included,
    // keeps the sum below far inside 64 bits, so the range can be tested after the loop.
    if (i >= text.size() || text.size() - i > 10)
        return false;
    int64_t number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + (text[i] - '0');
    }
    if (text[0] == '-')
        number = -number;
    // The sign is applied before this test, so -2147483648 is accepted while 2147483648 is
    // refused.
    if (number < INT32_MIN || number > INT32_MAX)
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

// Four numbers 0 to 255 of one to three digits, joined by ".".
bool ParseAddress(const std::string& field, uint32_t& address)
{
    const std::string text = TrimBlanks(field);
    uint32_t result = 0;
    size_t i = 0;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
        unsigned value = 0;
        size_t digits = 0;
        // Up to four digits are taken so that the check after the loop can see one too many:
        // "0001" is refused for its length although its value would fit.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        result = (result << 8) | value;
    }
    // Anything left after the fourth octet refuses the address, as in "10.0.0.1.5".
    if (i != text.size())
        return false;
    address = result;
    return true;
}

} // namespace

std::string FormatPortLine(const SPortData& port)
{
    // The numbers have a bounded width, at most 53 characters with separators, so the buffer holds
    // them; the name has no such bound and is therefore joined on as a string.
    char fields[96];
    std::snprintf(fields, sizeof fields, "\t%u.%u.%u.%u\t%d\t%d\t%d\n", (port.address >> 24) & 0xFF,
                  (port.address >> 16) & 0xFF, (port.address >> 8) & 0xFF, port.address & 0xFF, port.comPort,
                  port.speed, port.usage);
    return port.name + fields;
}

bool ParsePortFile(const std::string& text, std::vector<SPortData>& ports, std::string& error)
{
    ports.clear();
    std::vector<std::string> lines;
    if (!SplitAutomationLines(text, lines, error))
        return false;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        // Lines of nothing but blanks and TABs count as empty too, so a stray "\t\t" is no error.
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        const std::vector<std::string> fields = SplitTabs(line);
        SPortData port;
        // The tests form one chain, so the first fault is the one reported, and fields[1] to
        // fields[4] are touched only once the count is known to be five. The name is stored inside
        // its own condition, already trimmed.
        const char* bad = nullptr;
        if (fields.size() != 5)
            bad = "a port needs a name, an address, a com port, a speed and a usage separated by TABs";
        else if (!IsStorableAutomationName(port.name = TrimLeadingBlanks(fields[0])))
            bad = "the port name holds a control character";
        else if (!ParseAddress(fields[1], port.address))
            bad = "the address is not four numbers 0 to 255 joined by dots";
        else if (!ParseNumber(fields[2], port.comPort))
            bad = "the com port is not a number";
        else if (!ParseNumber(fields[3], port.speed))
            bad = "the speed is not a number";
        else if (!ParseNumber(fields[4], port.usage))
            bad = "the usage is not a number";
        if (bad) {
            error = LineError(n + 1, bad);
            ports.clear();
            return false;
        }
        ports.push_back(std::move(port));
    }
    return true;
}
