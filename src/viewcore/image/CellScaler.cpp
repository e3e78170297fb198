#include "viewcore/image/CellScaler.h"

#include <algorithm>

namespace {

inline uint32_t Pack(uint32_t blue, uint32_t green, uint32_t red)
{
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

} // namespace

void CCellScaler::Steps(std::vector<SStep>& steps, int source, int target)
{
    steps.resize(size_t(target));
    // Centres aligned: target pixel t samples source position
    // (t + 0.5) * source / target - 0.5, in 1/256 steps.
    for (int t = 0; t < target; ++t) {
        const int64_t position = (int64_t(2 * t + 1) * source * 256) / (2 * int64_t(target)) - 128;
        const int64_t clamped = std::clamp<int64_t>(position, 0, int64_t(source - 1) * 256);
        SStep& step = steps[size_t(t)];
        step.first = int(clamped >> 8);
        step.weight = uint32_t(clamped & 255);
        step.second = std::min(step.first + 1, source - 1);
        if (step.second == step.first)
            step.weight = 0;
    }
}

// The row scaled across into three planes (blue, green, red), each sample
// times 256.
void CCellScaler::HorizontalRow(const uint8_t* row, SPlanes& out, int clipWidth) const
{
    if (!row) {
        std::fill(out.blue.begin(), out.blue.begin() + clipWidth, 0);
        std::fill(out.green.begin(), out.green.begin() + clipWidth, 0);
        std::fill(out.red.begin(), out.red.begin() + clipWidth, 0);
        return;
    }
    for (int x = 0; x < clipWidth; ++x) {
        const SStep& s = m_columns[size_t(x)];
        const uint8_t* a = row + 3 * s.first;
        const uint8_t* b = row + 3 * s.second;
        const uint32_t wb = s.weight;
        const uint32_t wa = 256 - wb;
        out.blue[size_t(x)] = uint16_t(a[0] * wa + b[0] * wb);
        out.green[size_t(x)] = uint16_t(a[1] * wa + b[1] * wb);
        out.red[size_t(x)] = uint16_t(a[2] * wa + b[2] * wb);
    }
}

void CCellScaler::SPlanes::Resize(int width)
{
    blue.resize(size_t(width));
    green.resize(size_t(width));
    red.resize(size_t(width));
}

bool CCellScaler::Scale(const uint8_t* const* rows, int sourceWidth, int sourceHeight, uint32_t* target, int stride,
                        int width, int height, int clipWidth, int clipHeight)
{
    if (sourceWidth < 1 || sourceHeight < 1 || width < 1 || height < 1 || !target)
        return false;
    clipWidth = std::clamp(clipWidth, 0, width);
    clipHeight = std::clamp(clipHeight, 0, height);

    if (sourceWidth == width && sourceHeight == height) {
        for (int y = 0; y < clipHeight; ++y) {
            uint32_t* out = target + size_t(y) * size_t(stride);
            const uint8_t* in = rows[y];
            if (!in) {
                std::fill(out, out + clipWidth, 0xFF000000u);
                continue;
            }
            for (int x = 0; x < clipWidth; ++x, in += 3)
                out[x] = Pack(in[0], in[1], in[2]);
        }
        return true;
    }

    if (sourceWidth != m_sourceWidth || width != m_width)
        Steps(m_columns, sourceWidth, width);
    if (sourceHeight != m_sourceHeight || height != m_height)
        Steps(m_rows, sourceHeight, height);
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_width = width;
    m_height = height;
    m_upper.Resize(width);
    m_lower.Resize(width);
    // The rows' contents are new with every call.
    int upperRow = -1;
    int lowerRow = -1;

    for (int y = 0; y < clipHeight; ++y) {
        const SStep& r = m_rows[size_t(y)];
        if (upperRow != r.first) {
            if (lowerRow == r.first) {
                std::swap(m_upper, m_lower);
                std::swap(upperRow, lowerRow);
            } else {
                HorizontalRow(rows[r.first], m_upper, clipWidth);
                upperRow = r.first;
            }
        }
        if (lowerRow != r.second && r.weight != 0) {
            HorizontalRow(rows[r.second], m_lower, clipWidth);
            lowerRow = r.second;
        }
        uint32_t* out = target + size_t(y) * size_t(stride);
        const uint16_t* ab = m_upper.blue.data();
        const uint16_t* ag = m_upper.green.data();
        const uint16_t* ar = m_upper.red.data();
        if (r.weight == 0) {
            for (int x = 0; x < clipWidth; ++x)
                out[x] = Pack(uint32_t(ab[x] + 128) >> 8, uint32_t(ag[x] + 128) >> 8, uint32_t(ar[x] + 128) >> 8);
            continue;
        }
        const uint16_t* bb = m_lower.blue.data();
        const uint16_t* bg = m_lower.green.data();
        const uint16_t* br = m_lower.red.data();
        const uint32_t wb = r.weight;
        const uint32_t wa = 256 - wb;
        for (int x = 0; x < clipWidth; ++x) {
            const uint32_t blue = (ab[x] * wa + bb[x] * wb + 32768) >> 16;
            const uint32_t green = (ag[x] * wa + bg[x] * wb + 32768) >> 16;
            const uint32_t red = (ar[x] * wa + br[x] * wb + 32768) >> 16;
            out[x] = Pack(blue, green, red);
        }
    }
    return true;
}
