/*
 * Puts the text in place of each "%s"; another percent sign is copied, and inserted text is not
 * scanned again.
 */
#include "site/CameraCaption.h"

std::string FillCameraCaption(const std::string& caption, const std::string& text)
{
    std::string filled;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '%' && i + 1 < caption.size() && caption[i + 1] == 's') {
            filled += text;
            ++i;
        } else {
            filled += caption[i];
        }
    }
    return filled;
}
