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
// Where the processor has AVX2 both passes take 32 bytes at a time (the
// pass across reads each pixel's two samples at once, or where 24-bit
// pixels are enlarged, four pixels' from one 16-byte load, puts each
// colour's two side by side with one shuffle a pair of pixels and weighs
// them with one multiply-add of bytes); the
// arithmetic, and so every pixel, is the same as the portable vectors'.
class CCellScaler {
public:
    enum class EKernels { Portable, Avx2 };
    CCellScaler();
    // Whether this processor runs the kernels.
    static bool Runs(EKernels kernels);
    // The widest kernels this processor runs, from construction; another
    // choice the processor cannot run is refused.
    bool UseKernels(EKernels kernels);

    // rows holds sourceHeight row pointers of sourceWidth pixels each; a null
    // row is black. The target has width x height pixels, rows stride pixels
    // apart; only its first clipWidth columns and clipHeight rows are
    // written (the part of a cell inside the composite). pixelBytes is 3 or
    // 4. Where copy is given, each target row written is copied into its
    // row there too (copyStride pixels apart), while it is in the cache.
    // false for a size below one pixel.
    bool Scale(const uint8_t* const* rows, int sourceWidth, int sourceHeight, uint32_t* target, int stride, int width,
               int height, int clipWidth, int clipHeight, int pixelBytes = 3, uint32_t* copy = nullptr,
               int copyStride = 0);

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
    // Eight target columns as an AVX2 pass across takes them: the byte
    // offsets of its loads (of eight bytes a column, in the order 0, 1, 4,
    // 5, 2, 3, 6, 7; or where 24-bit pixels are enlarged, of the sixteen-byte
    // windows of columns 0-3 and 4-7), then for the pixels (0, 1 | 4, 5) and
    // (2, 3 | 6, 7) the shuffles that put each colour's two samples side by
    // side, and their weights as byte pairs (the fourth byte's 0).
    struct SEight {
        uint32_t offsets[8];
        alignas(32) uint8_t spread[2][32];
        alignas(32) uint8_t weights[2][32];
    };
    // The shuffles and weights of the eight columns from x; nearer gives
    // each one's nearer sample as a byte in its half of the loads.
    void PairSamples(SEight& eight, int x, const int (&nearer)[8], int pixelBytes) const;
    void MakeOctets(int sourceWidth, int pixelBytes);
    void MakeWindows(int sourceWidth, int pixelBytes);
    // The row scaled across into clipWidth target pixels.
    void Across(const uint8_t* row, uint32_t* out, int clipWidth) const;

    int m_sourceWidth = -1;
    int m_sourceHeight = -1;
    int m_width = -1;
    int m_height = -1;
    int m_pixelBytes = 3;
    EKernels m_kernels = EKernels::Portable;
    std::vector<SStep> m_columns;
    std::vector<SStep> m_rows;
    std::vector<SPair> m_pairs;
    std::vector<SEight> m_octets;
    std::vector<SEight> m_windows;
    // The leading target columns (a multiple of eight) whose two samples
    // can be read as eight bytes from the first without passing the row's
    // end.
    int m_octetColumns = 0;
    // The leading target columns (a multiple of eight) the windows take.
    int m_windowColumns = 0;
    // The leading target columns (an even count) whose two samples can each
    // be read as four bytes without passing the row's end (all of them for
    // 32-bit pixels).
    int m_pairedColumns = 0;
    // Two source rows blended into one, and a black row for a missing one.
    std::vector<uint8_t> m_blended;
    std::vector<uint8_t> m_black;
};
