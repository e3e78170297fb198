#pragma once

#include <string>

// A text from a unit, an operator or the command line that becomes part of
// a file name must keep the name in its folder: not empty, not "." or "..",
// no path separator ('/' or '\\'), no drive colon, no control character.
bool IsPlainFileNamePart(const std::string& name);
