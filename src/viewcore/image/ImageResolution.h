#pragma once

#include <cstddef>
#include <cstdint>

struct ImageResolution {
    int32_t horizontal = 0;
    int32_t vertical = 0;
    int32_t unit = 1; // 1 none, 2 per inch, 3 per centimetre
};

// The resolution an image file of the given type states: JPEG from its JFIF
// density, BMP and PNG per metre turned into per centimetre, TIFF (the given
// page) from its resolution tags; 300 x 300 without unit for the other
// formats and wherever a file states none.
ImageResolution ReadImageResolution(const uint8_t* data, size_t size, int type, int page);
