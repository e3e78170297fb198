#include "site/model/CameraCaption.h"

std::string FillCameraCaption(const std::string& caption, const std::string& text)
{
    const size_t at = caption.find("%s");
    if (at == std::string::npos)
        return caption;
    std::string filled = caption;
    filled.replace(at, 2, text);
    return filled;
}
