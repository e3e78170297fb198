#pragma once

#include <cstdint>
#include <vector>

// Scales a picture given as its rows of 24-bit pixels (blue, green, red)
// into a rectangle of 32-bit pixels (blue, green, red, 255), in one pass:
// row for row and pixel for pixel where the sizes are equal, else bilinear
// between the two nearest source rows and columns (pixel centres aligned).
// The position tables are kept and made again only when a size changes, so
// that scaling the frames of a live cell allocates nothing.
class CCellScaler {
public:
    // rows holds sourceHeight row pointers of sourceWidth pixels each; a null
    // row is black. The target has width x height pixels, rows stride pixels
    // apart; only its first clipWidth columns and clipHeight rows are
    // written (the part of a cell inside the composite). false for a size
    // below one pixel.
    bool Scale(const uint8_t* const* rows, int sourceWidth, int sourceHeight, uint32_t* target, int stride, int width,
               int height, int clipWidth, int clipHeight);

private:
    struct SStep {
        int first = 0;       // the nearer-left (or upper) sample
        int second = 0;      // the other one, first again at the edge
        uint32_t weight = 0; // of second, 0 to 256
    };
    // One row scaled across: 16 bits a channel (the sample times 256), a
    // plane each, so that blending two rows is plain arithmetic on arrays.
    struct SPlanes {
        std::vector<uint16_t> blue;
        std::vector<uint16_t> green;
        std::vector<uint16_t> red;
        void Resize(int width);
    };
    static void Steps(std::vector<SStep>& steps, int source, int target);
    void HorizontalRow(const uint8_t* row, SPlanes& out, int clipWidth) const;

    int m_sourceWidth = -1;
    int m_sourceHeight = -1;
    int m_width = -1;
    int m_height = -1;
    std::vector<SStep> m_columns;
    std::vector<SStep> m_rows;
    SPlanes m_upper;
    SPlanes m_lower;
};
