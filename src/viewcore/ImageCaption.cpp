/*
 * Puts the time text into a caption, or returns the caption unchanged without a "%s".
 */
#include "viewcore/ImageCaption.h"

std::string FormatImageCaption(const std::string& caption, const std::string& timeText)
{
    const size_t at = caption.find("%s");
    if (at == std::string::npos)
        return caption;
    std::string filled = caption;
    filled.replace(at, 2, timeText);
    return filled;
}
