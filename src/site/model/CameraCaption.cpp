/*
 * Puts a text, such as a formatted image time, into a camera caption by plain replacement.
 */
#include "site/model/CameraCaption.h"

#include "platform/DateTime.h"

std::string FillCameraCaption(const std::string& caption, const std::string& text)
{
    const size_t at = caption.find("%s");
    if (at == std::string::npos)
        return caption;
    std::string filled = caption;
    // The inserted text is not searched again, so a "%s" inside it stays.
    filled.replace(at, 2, text);
    return filled;
}

std::string CaptionTime(const CDateTime& time)
{
    return time.Format("%d/%m/%Y %H:%M:%S");
}

std::string CameraCaptionAt(const std::string& caption, const CDateTime& time)
{
    return FillCameraCaption(caption, CaptionTime(time));
}
