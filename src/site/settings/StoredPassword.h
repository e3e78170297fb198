#pragma once

#include <optional>
#include <string>

// The plain text of a stored (scrambled) password; "BAD PASSWORD" for a
// stored form that cannot be one.
std::string UnscrambledPassword(const std::string& stored);

// The stored form of a plain password, salted afresh.
std::string ScrambledPassword(const std::string& plain);

// The stored form to write for plain when previous is the form that was read
// (none for a password that was never stored). The previous form stays while it still reads as the
// same password: a rewrite then keeps the file as it was, and a stored form
// that could not be read (it reads as "BAD PASSWORD") is never replaced by
// the scrambled text "BAD PASSWORD" unless the password was set anew.
std::string StoredFormFor(const std::string& plain, const std::optional<std::string>& previous);
