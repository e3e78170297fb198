#pragma once

#include <string>

class CDateTime;

// A camera caption is plain text that may hold the placeholder "%s" where
// the viewer puts its own text, the image time (the site model's fallback
// caption is "%s Camera <n>"). Only the first "%s" is replaced by the text;
// every other character, further "%s" and other "%" sequences included,
// stays as it is, so a caption is never used as a format.
std::string FillCameraCaption(const std::string& caption, const std::string& text);

// The image time as every caption shows it, "17/08/2006 10:20:30": the
// live, history, saved, printed and exported pictures all take it from
// here, so that a saved picture's caption is the one shown.
std::string CaptionTime(const CDateTime& time);
// The caption filled with the image time.
std::string CameraCaptionAt(const std::string& caption, const CDateTime& time);
