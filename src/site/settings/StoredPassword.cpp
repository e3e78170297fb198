/*
 * Wraps the in-place scrambler in functions that return copies, and keeps the previous stored form
 * while it still gives the wanted password, since scrambling salts afresh and would alter the
 * file.
 */
#include "site/settings/StoredPassword.h"

#include "protocol/PasswordScrambler.h"

std::string UnscrambledPassword(const std::string& stored)
{
    std::string plain = stored;
    CPasswordScrambler::UnscramblePassword(plain);
    return plain;
}

std::string ScrambledPassword(const std::string& plain)
{
    std::string stored = plain;
    CPasswordScrambler::ScramblePassword(stored);
    return stored;
}

std::string StoredFormFor(const std::string& plain, const std::optional<std::string>& previous)
{
    if (previous && UnscrambledPassword(*previous) == plain)
        return *previous;
    return ScrambledPassword(plain);
}
