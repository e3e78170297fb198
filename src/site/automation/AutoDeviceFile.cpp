/*
 * Converts automation records to and from lines in which each field has a fixed column.
 * ParseDeviceFile splits a text into lines, has ParseFixed cut each one up by position, and keeps
 * the records only when all the non-empty lines read; FormatDeviceLine lays out the same columns
 * in the other direction. FormatDeviceLine does not check ranges, so a record should pass
 * IsStorableDeviceRecord first: a com port of 1000, say, would push every later column one place
 * to the right. A changed width has to be changed in the parser, the formatter and kFixedWidth
 * together.
 */
#include "site/automation/AutoDeviceFile.h"

#include "site/automation/AutomationText.h"
#include "site/common/DigitDateTime.h"

#include <cstdio>

namespace {

constexpr size_t kFixedWidth = 61; // everything before the name
constexpr size_t kMaxLineWithFeed = 999;

// Reads line[i] without a bounds check, so the caller must know that at + count lies within the
// line; ParseFixed makes sure of that by comparing the size with kFixedWidth first.
bool AllDigits(const std::string& line, size_t at, size_t count)
{
    for (size_t i = at; i < at + count; ++i)
        if (line[i] < '0' || line[i] > '9')
            return false;
    return true;
}

bool AllBlanks(const std::string& line, size_t at, size_t count)
{
    return line.compare(at, count, std::string(count, ' ')) == 0;
}

bool Fits(int32_t value, int32_t maximum)
{
    return value >= 0 && value <= maximum;
}

// The fixed fields of one line into the record; the reason when they do not
// read.
const char* ParseFixed(const std::string& line, SAutoDeviceData& record)
{
    if (line.size() < kFixedWidth)
        return "the line is too short for a device or command";
    // The line arrives without its line feed, which the three-digit length does count, hence the +
    // 1: 998 characters still pass, 999 do not.
    if (line.size() + 1 > kMaxLineWithFeed)
        return "the line is longer than its three-digit length can say";
    if (!AllDigits(line, 0, 3) || !AllDigits(line, 3, 2))
        return "the length or the type is not its digits";
    record.type = DigitsValue(line, 3, 2);
    // Four octets, com port, device address and relay mask: three digits each.
    int32_t values[7];
    for (size_t i = 0; i < 7; ++i) {
        // Each field takes three digits and a separator, so the seven start at 5, 9, 13, 17, 21,
        // 25 and 29, and the last one ends just before the bar at 32.
        const size_t at = 5 + i * 4;
        if (i > 0 && line[at - 1] != '.')
            return "a dot is missing between the address fields";
        if (!AllDigits(line, at, 3))
            return "an address field is not three digits";
        values[i] = DigitsValue(line, at, 3);
    }
    for (size_t i = 0; i < 4; ++i) {
        if (values[i] > 255)
            return "an octet of the unit address is above 255";
        // Shifting in one octet at a time puts the first one highest: 192, 168, 1, 10 becomes
        // 0xC0A8010A. This relies on the address being 0 at the start, as it is in a new record.
        record.address = (record.address << 8) | static_cast<uint32_t>(values[i]);
    }
    record.comPort = values[4];
    record.deviceAddress = values[5];
    record.relayMask = values[6];
    if (line[32] != '|')
        return "the bar before the command is missing";
    if (!AllDigits(line, 33, 4))
        return "the command is not four digits";
    record.command = DigitsValue(line, 33, 4);
    // Twelve blanks are how FormatDeviceLine writes a date that is not valid, so they are read
    // back as an invalid date and not refused.
    if (AllBlanks(line, 37, 12)) {
        record.when = CDateTime();
        // The columns run day, month, year, hour, minute: "050320241430" is 5 March 2024, 14:30.
        // The digit test comes first, so SetDateTime is given only real numbers, and the year
        // limit matches the one in IsStorableDeviceRecord.
        record.when.SetStatus(CDateTime::invalid);
    } else if (!AllDigits(line, 37, 12) ||
               record.when.SetDateTime(DigitsValue(line, 41, 4), DigitsValue(line, 39, 2), DigitsValue(line, 37, 2),
                                       DigitsValue(line, 45, 2), DigitsValue(line, 47, 2), 0) != 0 ||
               record.when.GetYear() < 1000) {
        return "the date and time is not a day, month, year, hour and minute";
    }
    // Each pair stands alone: "07  12  " gives 7, -1, 12, -1.
    for (size_t i = 0; i < 4; ++i)
        record.numbers[i] = AllDigits(line, 49 + i * 2, 2) ? DigitsValue(line, 49 + i * 2, 2) : -1;
    record.duration = AllDigits(line, 57, 4) ? DigitsValue(line, 57, 4) : -1;
    record.name = line.substr(kFixedWidth);
    return nullptr;
}

} // namespace

std::string FormatDeviceLine(const SAutoDeviceData& record)
{
    std::string date(12, ' ');
    if (record.when.IsValid()) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d", record.when.GetDay(), record.when.GetMonth(),
                      record.when.GetYear(), record.when.GetHour(), record.when.GetMinute());
        date.assign(text, 12);
    }
    std::string numbers(8, ' ');
    for (size_t i = 0; i < 4; ++i)
        if (record.numbers[i] != -1) {
            char text[16];
            std::snprintf(text, sizeof text, "%02d", record.numbers[i]);
            numbers.replace(i * 2, 2, text, 2);
        }
    std::string duration(4, ' ');
    if (record.duration != -1) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d", record.duration);
        duration.assign(text, 4);
    }
    char fixed[96];
    const uint32_t a = record.address;
    std::snprintf(fixed, sizeof fixed, "%02d%03u.%03u.%03u.%03u.%03d.%03d.%03d|%04d", record.type, (a >> 24) & 0xFF,
                  (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF, record.comPort, record.deviceAddress, record.relayMask,
                  record.command);
    // The name comes last because it is the only part of variable width; everything before it can
    // then be found by position.
    const std::string body = fixed + date + numbers + duration + record.name + "\n";
    char length[16];
    // The length counts its own three digits and the line feed as well: the name "Lamp" gives a
    // body of 63 characters and the prefix "066".
    std::snprintf(length, sizeof length, "%03d", static_cast<int>(body.size() + 3));
    return length + body;
}

// The limits mirror the column widths, and -1 is let through only for the numbers and the
// duration, where it is written as blanks. With 61 fixed characters and the line feed, a name can
// have at most 937 bytes.
bool IsStorableDeviceRecord(const SAutoDeviceData& record)
{
    if (!Fits(record.type, 99) || !Fits(record.comPort, 999) || !Fits(record.deviceAddress, 999) ||
        !Fits(record.relayMask, 999) || !Fits(record.command, 9999))
        return false;
    for (const int32_t number : record.numbers)
        if (number != -1 && !Fits(number, 99))
            return false;
    if (record.duration != -1 && !Fits(record.duration, 9999))
        return false;
    if (record.when.IsValid() && (record.when.GetYear() < 1000 || record.when.GetYear() > 9999))
        return false;
    // The length prefix has three digits.
    return IsStorableAutomationName(record.name) && kFixedWidth + record.name.size() + 1 <= kMaxLineWithFeed;
}

bool ParseDeviceFile(const std::string& text, std::vector<SAutoDeviceData>& records, std::string& error)
{
    records.clear();
    std::vector<std::string> lines;
    if (!SplitAutomationLines(text, lines, error))
        return false;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].empty())
            continue;
        SAutoDeviceData record;
        const char* bad = ParseFixed(lines[n], record);
        if (!bad && !IsStorableAutomationName(record.name))
            bad = "the name holds a control character";
        if (bad) {
            // n also counts the empty lines that were passed over, so the number matches the
            // line's place in the text.
            error = "line " + std::to_string(n + 1) + ": " + bad;
            records.clear();
            return false;
        }
        records.push_back(std::move(record));
    }
    return true;
}
