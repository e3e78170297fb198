#pragma once

#include <string>

// Case folding of Windows-1252 text, as the settings store compares key and
// value names: ASCII letters and the accented letters of the code page fold
// to lower case, every other byte stands for itself.
char FoldCase(char c);
bool EqualNoCase(const std::string& a, const std::string& b);
