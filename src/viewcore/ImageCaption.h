#pragma once

#include <string>

// A unit's camera caption is text with one "%s" where the image time goes.
// It is never used as a format: only its first "%s" is replaced by the time
// text; every other character, further "%s" and other "%" sequences
// included, stays as it is.
std::string FormatImageCaption(const std::string& caption, const std::string& timeText);
