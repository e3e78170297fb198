#pragma once

#include <string>

// The reversible scrambler of stored passwords: the site list's log-on
// passwords, the relay log-on and its stored password, and every line of the
// user list file. A salted, keyless transform: it keeps passwords from being
// read at a glance in those files, it is not encryption.
class CPasswordScrambler {
public:
    // Replaces the plain text by its stored form: 8 x ceil((length + 12) / 4)
    // characters in "0".."?", at least 40, different for every call.
    static void ScramblePassword(std::string& text);
    // Replaces a stored form by its plain text, or by "BAD PASSWORD" when the
    // stored form cannot be one (shorter than 40 or not a multiple of 8).
    static void UnscramblePassword(std::string& text);

    static constexpr const char* kBadPassword = "BAD PASSWORD";
};
