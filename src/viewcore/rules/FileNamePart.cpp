/*
 * Checks a name whole, then byte by byte.
 */
#include "viewcore/rules/FileNamePart.h"

bool IsPlainFileNamePart(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // A signed char from 0x80 up would be negative and count as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}
