/*
 * Turns the text of a fault switch into settings of a CFaultPlan. Add tries the faults without a
 * number first, then the one with a hexadecimal value, and splits the rest into a name and a
 * decimal number. A rejected switch leaves the plan unchanged and fills error.
 */
#include "FaultPlan.h"

#include <cstdlib>

namespace {

// Takes 1 to 12 decimal digits and nothing else, so signs, blanks and overflow never reach
// strtoull. On failure value is untouched.
bool ParseNumber(const std::string& text, uint64_t& value)
{
    if (text.empty() || text.size() > 12)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

} // namespace

bool CFaultPlan::Add(const std::string& fault, std::string& error)
{
    if (fault == "join") {
        m_join = true;
        return true;
    }
    if (fault == "endless-stream") {
        m_endlessStream = true;
        return true;
    }
    if (fault == "empty-blocks") {
        m_emptyBlocks = true;
        return true;
    }
    if (fault == "ignore-abort") {
        m_ignoreAbort = true;
        return true;
    }
    if (fault == "stall") {
        m_stall = true;
        return true;
    }
    if (fault == "refuse-log-on") {
        m_refuseLogOn = true;
        return true;
    }
    // Must come before the number parsing below, which would reject the word after the equals
    // sign.
    if (fault == "announce-size=garbled") {
        m_garbledSize = true;
        return true;
    }
    // Without an equals sign, substr up to npos returns the whole text as the name.
    const size_t equals = fault.find('=');
    const std::string name = fault.substr(0, equals);
    if (name == "endless-more" && equals != std::string::npos) {
        const std::string code = fault.substr(equals + 1);
        if (code.empty() || code.size() > 2 || code.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            error = "bad fault \"" + fault + "\": endless-more takes a command code in hexadecimal";
            return false;
        }
        // Two hex digits at most fit the byte: endless-more=7A stores 122.
        m_endlessMore.insert(static_cast<uint8_t>(std::strtoul(code.c_str(), nullptr, 16)));
        return true;
    }
    uint64_t value = 0;
    if (equals == std::string::npos || !ParseNumber(fault.substr(equals + 1), value)) {
        error = "bad fault \"" + fault + "\"";
        return false;
    }
    // Name and range are tested together, so an out-of-range value ends in the error branch.
    // drop-after also takes 0, for the log-on; repeat-block starts at 2 because block 1 has no
    // block before it. The sets collect repeated switches, while single values keep the last one.
    if (name == "split" && value > 0)
        m_splitChunk = static_cast<size_t>(value);
    else if (name == "delay" && value <= 600000)
        m_delayMs = static_cast<uint32_t>(value);
    else if (name == "block-pace" && value > 0 && value <= 600000)
        m_blockPaceMs = static_cast<uint32_t>(value);
    else if (name == "drop-after")
        m_dropAfter.insert(value);
    else if (name == "wrong-code" && value > 0)
        m_wrongCode.insert(value);
    else if (name == "truncate" && value > 0)
        m_truncate.insert(value);
    else if (name == "bad-length" && value > 0)
        m_badLength.insert(value);
    else if (name == "garbage" && value > 0)
        m_garbage.insert(value);
    else if (name == "junk" && value > 0)
        m_junk.insert(value);
    else if (name == "repeat-block" && value > 1)
        m_repeatBlock.insert(value);
    else if (name == "announce-size" && value <= 9999999999)
        m_announcedSize = value;
    else {
        error = "bad fault \"" + fault + "\"";
        return false;
    }
    return true;
}
