#pragma once

#include <string>
#include <string_view>

// Compares texts with runs of decimal digits taken as numbers and every other
// character without regard to case. Returns negative, 0 or positive as a sorts
// before, equal to or after b. Texts equal in natural order (a01 and a1) are
// ordered by their case-insensitive byte comparison, so the order is total.
int NaturalCompare(const std::string& a, const std::string& b);

// A key whose plain byte order (std::string comparison) is the order of
// NaturalCompare: a list sorted by keys made once per text is sorted as
// NaturalCompare sorts it, without running it at every comparison.
std::string NaturalSortKey(const std::string& text);
// Appends that key to key.
void AppendNaturalSortKey(std::string_view text, std::string& key);
