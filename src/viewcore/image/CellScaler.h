#pragma once

#include <cstdint>
#include <vector>

// Scales a picture given as its rows of 24-bit pixels (blue, green, red), or
// of 32-bit ones (blue, green, red and a byte not read), into a rectangle of
// 32-bit pixels (blue, green, red, 255), in one pass:
// row for row and pixel for pixel where the sizes are equal, else bilinear
// between the two nearest source rows and columns (pixel centres aligned),
// first down the two rows into one, then across it, each rounded to 8 bits
// (as libyuv and pixman do), so that both passes are 16-bit vector
// arithmetic. The position tables are kept and made again only when a size
// changes, so that scaling the frames of a live cell allocates nothing.
class CCellScaler {
public:
    // rows holds sourceHeight row pointers of sourceWidth pixels each; a null
    // row is black. The target has width x height pixels, rows stride pixels
    // apart; only its first clipWidth columns and clipHeight rows are
    // written (the part of a cell inside the composite). pixelBytes is 3 or
    // 4. false for a size below one pixel.
    bool Scale(const uint8_t* const* rows, int sourceWidth, int sourceHeight, uint32_t* target, int stride, int width,
               int height, int clipWidth, int clipHeight, int pixelBytes = 3);

private:
    struct SStep {
        int first = 0;       // the nearer-left (or upper) sample
        int second = 0;      // the other one, first again at the edge
        uint32_t weight = 0; // of second, 0 to 255
    };
    static void Steps(std::vector<SStep>& steps, int source, int target);
    // Two target columns side by side as the pass across reads them: the
    // byte offsets of their samples (first, second, first, second) and the
    // weights, four lanes a pixel (blue, green, red, and 0 for the fourth
    // byte read, which belongs to the next pixel).
    struct SPair {
        alignas(16) uint16_t first[8];
        alignas(16) uint16_t second[8];
        uint32_t offsets[4];
    };
    void MakePairs(int sourceWidth, int width, int pixelBytes);
    // The row scaled across into clipWidth target pixels.
    void Across(const uint8_t* row, uint32_t* out, int clipWidth) const;

    int m_sourceWidth = -1;
    int m_sourceHeight = -1;
    int m_width = -1;
    int m_height = -1;
    int m_pixelBytes = 3;
    std::vector<SStep> m_columns;
    std::vector<SStep> m_rows;
    std::vector<SPair> m_pairs;
    // The leading target columns (an even count) whose two samples can each
    // be read as four bytes without passing the row's end (all of them for
    // 32-bit pixels).
    int m_pairedColumns = 0;
    // Two source rows blended into one, and a black row for a missing one.
    std::vector<uint8_t> m_blended;
    std::vector<uint8_t> m_black;
};
