#pragma once

#include <string>

// A camera caption is plain text that may hold the placeholder "%s" where
// the viewer puts its own text, the image time (the site model's fallback
// caption is "%s Camera <n>"). Only the first "%s" is replaced by the text;
// every other character, further "%s" and other "%" sequences included,
// stays as it is, so a caption is never used as a format.
std::string FillCameraCaption(const std::string& caption, const std::string& text);
