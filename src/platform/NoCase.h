#pragma once

#include <string>

// Case folding of Windows-1252 text, as the settings store compares key and
// value names: ASCII letters and the accented letters of the code page fold
// to lower case, every other byte stands for itself.
char FoldCase(char c);
bool EqualNoCase(const std::string& a, const std::string& b);
// Below 0, 0 or above 0 as a sorts before, with or after b, byte by byte
// after folding.
int CompareNoCase(const std::string& a, const std::string& b);
