#include "codec/CoefficientCoder.h"

#include "codec/VectorClones.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kClasses = 8;
constexpr int kLengthContexts = kMaxMagnitudeBits + 1;
constexpr int kBlock = 4;
constexpr int kBlockContexts = 6;
constexpr int kGroup = 4; // blocks
constexpr int kStripContexts = 4;
constexpr int kEvenPiece = 16; // bits the coder takes at once

struct SBandModels {
    std::array<std::array<CBitModel, 3>, kClasses> zero;
    std::array<CBitModel, 9> sign;
    std::array<std::array<CBitModel, kLengthContexts>, kClasses> length;
    std::array<CBitModel, kLengthContexts> mantissa;
    std::array<CBitModel, kBlockContexts> block;
    std::array<CBitModel, kBlockContexts> group;
    std::array<CBitModel, kStripContexts> strip;
};

// The neighbours' activity class: the number of the bounds
// {0, 2, 4, 7, 12, 20, 40} the activity lies above.
constexpr int kActivityCap = 41;
constexpr std::array<uint8_t, kActivityCap + 1> kClassOf = [] {
    constexpr int32_t bounds[kClasses - 1] = {0, 2, 4, 7, 12, 20, 40};
    std::array<uint8_t, kActivityCap + 1> table{};
    for (int a = 0; a <= kActivityCap; ++a) {
        int c = 0;
        while (c < kClasses - 1 && a > bounds[c])
            ++c;
        table[static_cast<size_t>(a)] = static_cast<uint8_t>(c);
    }
    return table;
}();

int SignOf(int16_t v)
{
    return (v > 0) | (v < 0) << 1;
}

// The band's samples with a frame of zeros left, right and above, so that
// the neighbours of every sample can be read without a test; samples
// outside the band count as 0. The samples live in the calling thread's work
// space, kept from one band to the next. The encoder writes every sample of
// its band and zeros the frame as it goes. The decoder writes only the
// blocks that are coded, so its space is kept all zeros between bands: each
// block written is marked, and Clean puts the marked ones back to zero,
// which costs what the coded blocks cost rather than the band's size. A
// band left unfinished (an allocation failed) has its space cleared whole
// by the next.
struct SPaddedBand {
    struct SSpace {
        std::vector<int16_t> samples;
        std::vector<int> written; // strip x blocks + block, of the blocks written
        bool all = false;         // every sample written
        bool clean = true;
    };

    int width;
    int height;
    int stride;
    SSpace& space;

    SPaddedBand(int w, int h, bool decodes)
        : width(w)
        , height(h)
        , stride(w + 2)
        , space(decodes ? Space<true>() : Space<false>())
    {
        const size_t size = static_cast<size_t>(w + 2) * static_cast<size_t>(h + 1);
        if (decodes) {
            if (!space.clean)
                std::fill(space.samples.begin(), space.samples.end(), 0);
            space.clean = false;
            space.written.clear();
            space.all = false;
        }
        if (space.samples.size() < size)
            space.samples.resize(size);
        if (!decodes)
            std::fill_n(Row(-1) - 1, stride, 0);
    }
    SPaddedBand(const SPaddedBand&) = delete;
    SPaddedBand& operator=(const SPaddedBand&) = delete;
    int16_t* Row(int y) { return space.samples.data() + static_cast<ptrdiff_t>(y + 1) * stride + 1; }
    const int16_t* Row(int y) const { return space.samples.data() + static_cast<ptrdiff_t>(y + 1) * stride + 1; }
    int Blocks() const { return (width + kBlock - 1) / kBlock; }
    void Written(int y0, int block) { space.written.push_back(y0 / kBlock * Blocks() + block); }
    void WrittenAll() { space.all = true; }
    // The decoder's space back to zeros: strip by strip, a strip with many
    // blocks written row by row, one with few block by block.
    void Clean()
    {
        if (space.all) {
            std::fill(Row(0), Row(height) - 1, 0);
            space.clean = true;
            return;
        }
        const int blocks = Blocks();
        for (size_t i = 0; i < space.written.size();) {
            const int strip = space.written[i] / blocks;
            size_t end = i;
            while (end < space.written.size() && space.written[end] / blocks == strip)
                ++end;
            const int y0 = strip * kBlock;
            const int y1 = std::min(height, y0 + kBlock);
            if (end - i > static_cast<size_t>(blocks) / 8) {
                for (int y = y0; y < y1; ++y)
                    std::fill_n(Row(y), width, 0);
            } else {
                for (; i < end; ++i) {
                    const int x0 = space.written[i] % blocks * kBlock;
                    for (int y = y0; y < y1; ++y) {
                        if (x0 + kBlock <= width)
                            std::memset(Row(y) + x0, 0, kBlock * sizeof(int16_t));
                        else
                            std::fill(Row(y) + x0, Row(y) + width, 0);
                    }
                }
            }
            i = end;
        }
        space.clean = true;
    }

private:
    template <bool decodes>
    static SSpace& Space()
    {
        thread_local SSpace space;
        return space;
    }
};

// The parent classes under the rows of a band: the sample at (x, y) has
// the parent class at (x / 2, y / 2), held within the parent band; 0 without
// a parent.
class CParentRow {
public:
    explicit CParentRow(const SBandClasses* parent)
        : m_parent(parent && parent->width > 0 && parent->height > 0 ? parent : nullptr)
    {
    }
    // The row under band row y.
    void Select(int y)
    {
        if (m_parent)
            m_row = m_parent->classes.data() +
                    static_cast<ptrdiff_t>(std::min(y / 2, m_parent->height - 1)) * m_parent->width;
    }
    int At(int x) const { return m_parent ? m_row[std::min(x >> 1, m_parent->width - 1)] : 0; }

private:
    const SBandClasses* m_parent;
    const uint8_t* m_row = nullptr;
};

// The part of the neighbours' activity the row above gives, 2 |up| +
// |above-left| + |above-right|, held at kActivityCap, for count samples
// whose upper neighbours start at up. Each magnitude is held at the cap
// first, so that the sums stay in 16 bits, where the vectors take twice as
// many.
KV_VECTOR_CLONES void ActivityAbove(uint8_t* __restrict to, const int16_t* __restrict up, int count)
{
    auto held = [](int16_t v) {
        return std::min(static_cast<uint16_t>(v < 0 ? -v : v), static_cast<uint16_t>(kActivityCap));
    };
    for (int x = 0; x < count; ++x) {
        const auto a = static_cast<uint16_t>(2 * held(up[x]) + held(up[x - 1]) + held(up[x + 1]));
        to[x] = static_cast<uint8_t>(std::min(a, static_cast<uint16_t>(kActivityCap)));
    }
}

// One coder for both directions: the encoder side hands in the value and
// writes it, the decoder side reads the decisions and returns the value.
// at points into a padded band; above is the sample's ActivityAbove and
// left the magnitude of its left neighbour, which the call before returned
// in left: carried from one call to the next, the neighbour never waits on
// a store and a load. With even, the sign and the bits below the leading
// one go as one group of bits of even chance.
template <bool even, class Io>
[[gnu::always_inline]] inline int16_t CodeValue(Io& io, SBandModels& m, const int16_t* at, int stride, int above,
                                                uint32_t& left, int parent, int16_t value)
{
    const auto activity = std::min<uint32_t>(static_cast<uint32_t>(above) + 2 * left, kActivityCap);
    const int cls = kClassOf[activity];
    if (!io.Bit(m.zero[static_cast<size_t>(cls)][static_cast<size_t>(parent)], value != 0)) {
        left = 0;
        return 0;
    }
    bool negative = false;
    if constexpr (!even)
        negative = io.Bit(m.sign[static_cast<size_t>(SignOf(at[-1])) * 3 + static_cast<size_t>(SignOf(at[-stride]))],
                          value < 0);
    // The magnitude is coded as n = |value|, n >= 1: first the position e of
    // its leading one, then the e bits below it.
    const uint32_t n = static_cast<uint32_t>(
        std::min<int64_t>(std::abs(static_cast<int64_t>(value)), (1 << (kMaxMagnitudeBits + 1)) - 1));
    const int bits = n > 0 ? 31 - __builtin_clz(n) : 0;
    int e = 0;
    auto& lengths = m.length[static_cast<size_t>(cls)];
    while (e < kMaxMagnitudeBits && io.Bit(lengths[static_cast<size_t>(e)], e < bits))
        ++e;
    uint32_t magnitude = 1;
    if constexpr (even) {
        const uint32_t below = (1u << e) - 1;
        const uint32_t group = io.Even((value < 0 ? 1u << e : 0u) | (n & below), e + 1);
        negative = (group >> e) != 0;
        magnitude = 1u << e | (group & below);
    } else if (e > 0) {
        magnitude = 2 | static_cast<uint32_t>(io.Bit(m.mantissa[static_cast<size_t>(e)], (n >> (e - 1)) & 1));
        if (e > 1)
            magnitude = magnitude << (e - 1) | io.Direct(n & ((1u << (e - 1)) - 1), e - 1);
    }
    // Damaged data may give magnitudes beyond the samples' range; they stand
    // at its end, which keeps their contexts.
    const auto result = static_cast<int16_t>(std::min<uint32_t>(magnitude, INT16_MAX));
    left = static_cast<uint32_t>(result);
    return negative ? static_cast<int16_t>(-result) : result;
}

// Rows done: the decoder hands them on while they are at hand.
struct SEncodeIo {
    static constexpr bool kEncodes = true;
    CRangeEncoder& coder;
    void End(const SPaddedBand&, int, int, const std::vector<int>*) {}
    bool Bit(CBitModel& model, bool bit)
    {
        coder.Encode(model, bit);
        return bit;
    }
    uint32_t Direct(uint32_t value, int bits)
    {
        coder.EncodeDirect(value, bits);
        return value;
    }
    // Up to 32 bits, in pieces the coder takes.
    uint32_t Even(uint32_t value, int bits)
    {
        if (bits > kEvenPiece)
            coder.EncodeEven(value >> kEvenPiece, bits - kEvenPiece);
        coder.EncodeEven(value & ((1u << std::min(bits, kEvenPiece)) - 1), std::min(bits, kEvenPiece));
        return value;
    }
};

// The decoder's decisions, from coder, a reference to the band's decoder
// or a copy of it of its own.
template <class Coder>
struct SDecisions {
    static constexpr bool kEncodes = false;
    Coder coder;
    bool Bit(CBitModel& model, bool) { return coder.Decode(model) != 0; }
    uint32_t Direct(uint32_t, int bits) { return coder.DecodeDirect(bits); }
    uint32_t Even(uint32_t, int bits)
    {
        uint32_t value = 0;
        if (bits > kEvenPiece)
            value = coder.DecodeEven(bits - kEvenPiece) << kEvenPiece;
        return value | coder.DecodeEven(std::min(bits, kEvenPiece));
    }
};

// Done takes the rows done and the blocks coded in them, null for all.
template <class Done>
struct SDecodeIo : SDecisions<CRangeDecoder&> {
    Done& done;
    void End(const SPaddedBand& band, int begin, int end, const std::vector<int>* coded)
    {
        done(band, begin, end, coded);
    }
};

// The flags and rows CodeBlocks works with, kept by the calling thread from
// one band to the next rather than allocated for each.
struct SBlockSpace {
    std::vector<uint8_t> above;
    std::vector<uint8_t> active;
    std::vector<uint8_t> parentActive;
    std::vector<uint8_t> groupAbove;
    std::vector<uint8_t> groupActive;
    std::vector<uint8_t> any;
    std::vector<uint8_t> activity;
    std::vector<int> coded;
    std::vector<int16_t> strip;
};

SBlockSpace& BlockSpace()
{
    thread_local SBlockSpace space;
    return space;
}

// The encoder hands in the band's values, the decoder fills them in.
template <bool even, class Io>
void CodeEvery(Io& io, SBandModels& m, SPaddedBand& band, CParentRow& parents)
{
    band.WrittenAll();
    std::vector<uint8_t>& above = BlockSpace().activity;
    above.resize(static_cast<size_t>(band.width));
    for (int y = 0; y < band.height; ++y) {
        int16_t* row = band.Row(y);
        parents.Select(y);
        ActivityAbove(above.data(), band.Row(y - 1), band.width);
        uint32_t left = 0;
        for (int x = 0; x < band.width; ++x)
            row[x] = CodeValue<even>(io, m, row + x, band.stride, above[static_cast<size_t>(x)], left, parents.At(x),
                                     row[x]);
        io.End(band, y, y + 1, nullptr);
    }
}

KV_VECTOR_CLONES void OrInto(int16_t* __restrict to, const int16_t* __restrict from, int count)
{
    for (int x = 0; x < count; ++x)
        to[x] |= from[x];
}

// The two classes at pair as one number, for a test of both at once.
KV_VECTOR_CLONES void PairsActive(uint8_t* __restrict active, const uint8_t* __restrict pairs, int count)
{
    for (int bx = 0; bx < count; ++bx) {
        uint16_t pair;
        std::memcpy(&pair, pairs + 2 * bx, sizeof pair);
        active[bx] |= pair != 0 ? 1 : 0;
    }
}

// The flags or-ed together.
KV_VECTOR_CLONES uint8_t OrOf(const uint8_t* flags, int count)
{
    uint8_t any = 0;
    for (int i = 0; i < count; ++i)
        any |= flags[i];
    return any;
}

// For each block, whether any of the strip's samples summed in strip is
// non-zero.
KV_VECTOR_CLONES void BlocksActive(uint8_t* __restrict active, const int16_t* __restrict strip, int blocks)
{
    for (int bx = 0; bx < blocks; ++bx) {
        const int16_t* at = strip + bx * kBlock;
        active[bx] = (at[0] | at[1] | at[2] | at[3]) != 0 ? 1 : 0;
    }
}

// For each block of the strip at row y0, whether any parent sample under it
// is non-zero.
void ParentsActive(const SBandClasses* parent, int y0, std::vector<uint8_t>& active)
{
    std::fill(active.begin(), active.end(), 0);
    if (!parent || parent->width <= 0 || parent->height <= 0)
        return;
    const int width = parent->width;
    // Blocks whose two parent columns both lie inside the parent band.
    const int inside = std::min(static_cast<int>(active.size()), width / 2);
    for (int py = y0 / 2; py <= y0 / 2 + 1; ++py) {
        const uint8_t* row = parent->classes.data() + static_cast<ptrdiff_t>(std::min(py, parent->height - 1)) * width;
        PairsActive(active.data(), row, inside);
        for (int bx = inside; bx < static_cast<int>(active.size()); ++bx)
            active[static_cast<size_t>(bx)] |= row[std::min(2 * bx, width - 1)] | row[std::min(2 * bx + 1, width - 1)];
    }
}

// The coefficients of a strip's coded blocks, row by row. A block's left
// neighbour that is not coded holds zeros. above takes the band's width.
template <bool even, class Io>
[[gnu::always_inline]] inline void CodeStrip(Io& io, SBandModels& m, SPaddedBand& band, CParentRow& parents, int y0,
                                             int rows, const std::vector<int>& coded, uint8_t* above)
{
    if (coded.empty())
        return;
    const int begin = coded.front() * kBlock;
    const int end = std::min(band.width, (coded.back() + 1) * kBlock);
    for (int y = y0; y < y0 + rows; ++y) {
        int16_t* row = band.Row(y);
        parents.Select(y);
        ActivityAbove(above + begin, band.Row(y - 1) + begin, end - begin);
        uint32_t left = 0;
        int after = -1; // the column after the block coded last
        for (const int bx : coded) {
            const int x0 = bx * kBlock;
            if (x0 != after)
                left = 0;
            after = x0 + kBlock;
            // A whole block without a loop: the loop's end, among the
            // decisions' branches, was mispredicted more often than not.
            // Its pairs of columns share their parents.
            if (x0 + kBlock <= band.width) {
                const int first = parents.At(x0);
                const int second = parents.At(x0 + 2);
                const int s = band.stride;
                row[x0] = CodeValue<even>(io, m, row + x0, s, above[x0], left, first, row[x0]);
                row[x0 + 1] = CodeValue<even>(io, m, row + x0 + 1, s, above[x0 + 1], left, first, row[x0 + 1]);
                row[x0 + 2] = CodeValue<even>(io, m, row + x0 + 2, s, above[x0 + 2], left, second, row[x0 + 2]);
                row[x0 + 3] = CodeValue<even>(io, m, row + x0 + 3, s, above[x0 + 3], left, second, row[x0 + 3]);
            } else {
                for (int x = x0; x < band.width; ++x)
                    row[x] = CodeValue<even>(io, m, row + x, band.stride, above[x], left, parents.At(x), row[x]);
            }
        }
    }
}

// The decisions of a strip's blocks, each in the context of the block to
// its left, the block above and the parent samples under it; grouped, they
// are preceded by one decision for the strip and, in a strip with coded
// blocks, one for each group of kGroup blocks, in like contexts, and only
// the blocks of the groups that have coded blocks are decided.
template <bool even, class Io>
void CodeBlocks(Io& io, SBandModels& m, SPaddedBand& band, CParentRow& parents, const SBandClasses* parent,
                bool grouped)
{
    const int blocks = (band.width + kBlock - 1) / kBlock;
    const int groups = grouped ? (blocks + kGroup - 1) / kGroup : 1;
    const int groupBlocks = grouped ? kGroup : blocks;
    SBlockSpace& space = BlockSpace();
    std::vector<uint8_t>& above = space.above;
    std::vector<uint8_t>& active = space.active;
    std::vector<uint8_t>& parentActive = space.parentActive;
    std::vector<uint8_t>& groupAbove = space.groupAbove;
    std::vector<uint8_t>& groupActive = space.groupActive;
    std::vector<uint8_t>& any = space.any;
    std::vector<uint8_t>& activity = space.activity;
    std::vector<int>& coded = space.coded;
    std::vector<int16_t>& strip = space.strip;
    above.assign(static_cast<size_t>(blocks), 0);
    active.assign(static_cast<size_t>(blocks), 0);
    parentActive.assign(static_cast<size_t>(blocks), 0);
    groupAbove.assign(static_cast<size_t>(groups), 0);
    groupActive.assign(static_cast<size_t>(groups), 0);
    any.assign(Io::kEncodes ? static_cast<size_t>(blocks) : 0, 0);
    activity.resize(static_cast<size_t>(band.width));
    coded.reserve(static_cast<size_t>(blocks));
    strip.resize(Io::kEncodes ? static_cast<size_t>(blocks * kBlock) : 0);
    // Whether any of the flags [begin, end) is set, within the band's blocks:
    // a whole group's as one word, a strip's in one vector pass.
    auto anyOf = [blocks](const std::vector<uint8_t>& flags, int begin, int end) {
        end = std::min(end, blocks);
        if (end - begin == kGroup) {
            uint32_t word;
            static_assert(sizeof word == kGroup);
            std::memcpy(&word, flags.data() + begin, sizeof word);
            return word != 0;
        }
        return OrOf(flags.data() + begin, end - begin) != 0;
    };
    int stripAbove = 0;
    for (int y0 = 0; y0 < band.height; y0 += kBlock) {
        coded.clear();
        ParentsActive(parent, y0, parentActive);
        const int rows = std::min(kBlock, band.height - y0);
        // The encoder finds its blocks' contents from the strip's rows taken
        // together; the columns past the band's width count as 0.
        if constexpr (Io::kEncodes) {
            std::fill(strip.begin(), strip.end(), 0);
            for (int y = y0; y < y0 + rows; ++y)
                OrInto(strip.data(), band.Row(y), band.width);
            BlocksActive(any.data(), strip.data(), blocks);
        }
        bool stripOn = true;
        if (grouped) {
            const int context = stripAbove * 2 + (anyOf(parentActive, 0, blocks) ? 1 : 0);
            stripOn = io.Bit(m.strip[static_cast<size_t>(context)], Io::kEncodes && anyOf(any, 0, blocks));
            stripAbove = stripOn ? 1 : 0;
        }
        int left = 0;
        int groupLeft = 0;
        for (int g = 0; g < groups; ++g) {
            const int first = g * groupBlocks;
            const int end = std::min(blocks, first + groupBlocks);
            bool groupOn = stripOn;
            if (grouped && stripOn) {
                const int context =
                    (groupLeft + groupAbove[static_cast<size_t>(g)]) * 2 + (anyOf(parentActive, first, end) ? 1 : 0);
                groupOn = io.Bit(m.group[static_cast<size_t>(context)], Io::kEncodes && anyOf(any, first, end));
                groupLeft = groupOn ? 1 : 0;
            }
            groupActive[static_cast<size_t>(g)] = groupOn ? 1 : 0;
            if (!groupOn) {
                // A whole group's flags as one store rather than a call.
                if (end - first == kGroup)
                    std::memset(&active[static_cast<size_t>(first)], 0, kGroup);
                else
                    std::fill(active.begin() + first, active.begin() + end, 0);
                left = 0;
                continue;
            }
            for (int bx = first; bx < end; ++bx) {
                const int context =
                    (left + above[static_cast<size_t>(bx)]) * 2 + (parentActive[static_cast<size_t>(bx)] ? 1 : 0);
                left =
                    io.Bit(m.block[static_cast<size_t>(context)], Io::kEncodes && any[static_cast<size_t>(bx)]) ? 1 : 0;
                active[static_cast<size_t>(bx)] = static_cast<uint8_t>(left);
                if (left) {
                    coded.push_back(bx);
                    if constexpr (!Io::kEncodes)
                        band.Written(y0, bx);
                }
            }
        }
        if constexpr (Io::kEncodes) {
            CodeStrip<even>(io, m, band, parents, y0, rows, coded, activity.data());
        } else {
            // Through the strip's coefficients the decoder works on a copy of
            // its own, whose state stays in registers: the models' stores
            // would otherwise make the compiler keep it in memory, and
            // reload it at every decision.
            SDecisions<CRangeDecoder> local{io.coder};
            CodeStrip<even>(local, m, band, parents, y0, rows, coded, activity.data());
            io.coder = local.coder;
        }
        io.End(band, y0, y0 + rows, &coded);
        above.swap(active);
        groupAbove.swap(groupActive);
    }
}

// The calling thread's models, back at their start.
SBandModels& FreshModels()
{
    thread_local SBandModels models;
    models = SBandModels{};
    return models;
}

template <class Io>
void CodeSamples(Io& io, SPaddedBand& band, const SSubband& where, const SBandClasses* parent, EBandLayout layout)
{
    SBandModels& models = FreshModels();
    CParentRow parents(parent);
    const bool even = layout == EBandLayout::kEvenBits;
    if (layout == EBandLayout::kEveryCoefficient || where.kind == kBandLL) {
        if (even)
            CodeEvery<true>(io, models, band, parents);
        else
            CodeEvery<false>(io, models, band, parents);
    } else if (even) {
        CodeBlocks<true>(io, models, band, parents, parent, true);
    } else {
        CodeBlocks<false>(io, models, band, parents, parent, layout == EBandLayout::kZeroGroups);
    }
}

int32_t Median(int32_t a, int32_t b, int32_t c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The prediction of a low-pass sample from its left, upper and upper-left
// neighbours.
int32_t PredictLowPass(const SPaddedBand& v, int x, int y)
{
    if (y == 0)
        return x > 0 ? v.Row(0)[x - 1] : 0;
    if (x == 0)
        return v.Row(y - 1)[0];
    const int32_t left = v.Row(y)[x - 1];
    const int32_t up = v.Row(y - 1)[x];
    const int32_t corner = v.Row(y - 1)[x - 1];
    return Median(left, up, left + up - corner);
}

KV_VECTOR_CLONES void ClassesOf(uint8_t* __restrict to, const int16_t* __restrict from, int count)
{
    for (int x = 0; x < count; ++x) {
        const int16_t v = from[x];
        to[x] = static_cast<uint8_t>(std::min(static_cast<uint16_t>(v < 0 ? -v : v), uint16_t{2}));
    }
}

// Magnitudes beyond limit / step + 1 come out at the limit whatever they
// are, so they are cut there first, and the product, at most the limit and
// a step more, fits 16 bits, where the vectors take twice as many. Any step
// beyond the limit puts every magnitude at the limit, as one step more does.
KV_VECTOR_CLONES void DequantiseRow(int16_t* __restrict to, const int16_t* __restrict from, int count, int32_t step)
{
    const auto held = static_cast<uint16_t>(std::min<int32_t>(step, kWaveletLimit + 1));
    const auto cap = static_cast<uint16_t>(kWaveletLimit / held + 1);
    const auto bias = static_cast<uint16_t>((3 * held + 4) >> 3);
    for (int x = 0; x < count; ++x) {
        const int16_t q = from[x];
        const auto a = static_cast<uint16_t>(q < 0 ? -q : q);
        const auto product = static_cast<uint16_t>(std::min(a, cap) * held + bias);
        const auto magnitude = static_cast<int16_t>(std::min(product, static_cast<uint16_t>(kWaveletLimit)));
        to[x] = static_cast<int16_t>(q == 0 ? 0 : (q < 0 ? -magnitude : magnitude));
    }
}

// value / step rounded towards zero, for steps from 2 to 65535, as the
// product with the reciprocal rounded up, m = ceil(2^(15 + l) / step) where
// 2^l is the first power of two not below the step, shifted down by 15 + l:
// that is exact for every magnitude up to 2^15, and the product fits 32
// bits.
struct SReciprocal {
    uint32_t multiplier;
    int shift;
};

SReciprocal ReciprocalOf(uint32_t step)
{
    int l = 0;
    while ((1u << l) < step)
        ++l;
    const int shift = 15 + l;
    return {static_cast<uint32_t>(((uint64_t{1} << shift) + step - 1) / step), shift};
}

KV_VECTOR_CLONES void QuantiseRow(int16_t* __restrict to, const int16_t* __restrict from, int count, SReciprocal by)
{
    for (int x = 0; x < count; ++x) {
        const int32_t v = from[x];
        const auto a = static_cast<uint32_t>(v < 0 ? -v : v);
        const auto q = static_cast<int32_t>((a * by.multiplier) >> by.shift);
        to[x] = static_cast<int16_t>(v < 0 ? -q : q);
    }
}

// The rows of classes, sized for a band; null without classes.
uint8_t* ClassRows(SBandClasses* classes, int width, int height)
{
    if (!classes)
        return nullptr;
    classes->width = width;
    classes->height = height;
    classes->classes.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    return classes->classes.data();
}

void KeepClasses(const SPaddedBand& band, SBandClasses* classes)
{
    if (uint8_t* rows = ClassRows(classes, band.width, band.height))
        for (int y = 0; y < band.height; ++y)
            ClassesOf(rows + static_cast<ptrdiff_t>(y) * band.width, band.Row(y), band.width);
}

} // namespace

void EncodeBand(CRangeEncoder& coder, const int16_t* plane, int stride, const SSubband& band, int step,
                const SBandClasses* parent, EBandLayout layout, SBandClasses* classes)
{
    SPaddedBand samples(band.width, band.height, false);
    const SReciprocal by = ReciprocalOf(static_cast<uint32_t>(step));
    for (int y = 0; y < band.height; ++y) {
        const int16_t* from = plane + static_cast<ptrdiff_t>(band.y + y) * stride + band.x;
        int16_t* to = samples.Row(y);
        if (step > 1)
            QuantiseRow(to, from, band.width, by);
        else
            std::copy_n(from, band.width, to);
        to[-1] = 0;
        to[band.width] = 0;
    }
    KeepClasses(samples, classes);
    if (band.kind == kBandLL)
        for (int y = band.height - 1; y >= 0; --y)
            for (int x = band.width - 1; x >= 0; --x)
                samples.Row(y)[x] -= PredictLowPass(samples, x, y);
    SEncodeIo io{coder};
    CodeSamples(io, samples, band, parent, layout);
}

void DecodeBand(CRangeDecoder& coder, int16_t* plane, int stride, const SSubband& band, int step,
                const SBandClasses* parent, EBandLayout layout, SBandClasses* classes)
{
    SPaddedBand samples(band.width, band.height, true);
    uint8_t* kept = ClassRows(classes, band.width, band.height);
    // A strip without coded blocks is zeros; in one with, the blocks that
    // were not coded are zeros in the work space too, so its rows are
    // dequantised whole, without a test for each run of blocks. Their
    // classes are kept while the rows are at hand.
    auto dequantise = [&](const SPaddedBand& from, int begin, int end, const std::vector<int>* coded) {
        const bool zeros = coded && coded->empty();
        for (int y = begin; y < end; ++y) {
            int16_t* to = plane + static_cast<ptrdiff_t>(band.y + y) * stride + band.x;
            uint8_t* row = kept ? kept + static_cast<ptrdiff_t>(y) * band.width : nullptr;
            if (zeros) {
                std::fill_n(to, band.width, 0);
                if (row)
                    std::fill_n(row, band.width, 0);
            } else {
                DequantiseRow(to, from.Row(y), band.width, step);
                if (row)
                    ClassesOf(row, from.Row(y), band.width);
            }
        }
    };
    // The detail bands are dequantised as their rows are done; the low-pass
    // band once its predictions are added back.
    if (band.kind != kBandLL) {
        SDecodeIo<decltype(dequantise)> io{{coder}, dequantise};
        CodeSamples(io, samples, band, parent, layout);
    } else {
        auto later = [](const SPaddedBand&, int, int, const std::vector<int>*) {};
        SDecodeIo<decltype(later)> io{{coder}, later};
        CodeSamples(io, samples, band, parent, layout);
        for (int y = 0; y < band.height; ++y)
            for (int x = 0; x < band.width; ++x)
                samples.Row(y)[x] = static_cast<int16_t>(std::clamp<int32_t>(
                    samples.Row(y)[x] + PredictLowPass(samples, x, y), -kWaveletLimit, kWaveletLimit));
        dequantise(samples, 0, band.height, nullptr);
    }
    samples.Clean();
}
