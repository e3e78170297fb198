/*
 * Good frames are copied, damaged at known offsets and decoded, and the test expects either a
 * refusal or a picture of the right size. GoodFrame and StripedFrame supply the frames, kStream
 * locates the coded stream in them, and Decodes or DecodeWaveletFrame gives the verdict. The
 * stream's checksum covers the steps and the payload behind the stream header, so a change there
 * needs Recheck as the last step; otherwise the checksum refuses the frame before the check under
 * test is reached.
 */
#include "codec/BitmapHeaders.h"
#include "codec/Crc32.h"
#include "codec/LittleEndian.h"
#include "codec/WaveletFrame.h"
#include "codec/WaveletLibrary.h"
#include "codec/WaveletStream.h"
#include "support/RandomBytes.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <functional>

using Bytes = std::vector<uint8_t>;

namespace {

// Loads the bytes through the entry points; true when a bitmap came out.
bool Decodes(const Bytes& frame)
{
    // DecompressDIB is given no frame and works on what BuildFile loaded, so the calls must keep
    // this order.
    BuildFile(nullptr, 0);
    if (BuildFile(frame.data(), static_cast<int>(frame.size())) < 0)
        return false;
    // The handle is freed before the return, which then uses only whether there was one.
    SDibHandle* dib = DecompressDIB(0);
    FreeDibHandle(dib);
    return dib != nullptr;
}

// Encoded once, at the first call, and shared by the tests. It is returned as const, so a test
// that damages it works on its own copy.
const Bytes& GoodFrame()
{
    static const Bytes frame = EncodeWaveletFrame(TestPicture(40, 30), 70);
    return frame;
}

// Three stripes, the last of a few rows.
const Bytes& StripedFrame()
{
    static const Bytes frame = EncodeWaveletFrame(TestPicture(40, 2 * kStripeRows + 5), 70);
    return frame;
}

// Offsets from here, as the patches use them: version at 4, width at 6, height at 8, levels at 10,
// band count at 11 and payload length at 12. The steps start at kStreamHeaderSize.
constexpr size_t kStream = kFrameHeadersSize + kFieldPrefixSize;

void Patch16(Bytes& b, size_t at, uint32_t v)
{
    ::Put16(&b[at], v);
}

void Patch32(Bytes& b, size_t at, uint32_t v)
{
    ::Put32(&b[at], v);
}

// Rewrites the stream's check so that a change behind it is decoded.
void Recheck(Bytes& b)
{
    // Each band has three steps of two bytes, so 10 bands take 60 bytes, followed by the payload.
    const uint32_t payload = Get32(&b[kStream + 12]);
    const size_t steps = 3 * b[kStream + 11] * 2;
    // The minimum keeps the checksum inside the frame when the payload length or band count was
    // patched too high. The frame must reach past the stream header, or the subtraction would
    // wrap.
    const size_t covered = std::min(b.size() - kStream - kStreamHeaderSize, steps + payload);
    Patch32(b, kStream + kStreamCrcOffset, Crc32(b.data() + kStream + kStreamHeaderSize, covered));
}

} // namespace

TEST(WaveletFaults, DamagedFramesAreRefused)
{
    // Without this, a decoder that refuses everything would pass.
    ASSERT_TRUE(Decodes(GoodFrame()));
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"headers only", [](Bytes& b) { b.resize(kFrameHeadersSize); }},
        {"no BM", [](Bytes& b) { b[0] = 'X'; }},
        {"other compression", [](Bytes& b) { b[33] = '2'; }},
        {"8 bits a pixel", [](Bytes& b) { Patch16(b, 28, 8); }},
        {"bits offset inside the headers", [](Bytes& b) { Patch32(b, 10, 20); }},
        {"bits offset beyond the end", [](Bytes& b) { Patch32(b, 10, static_cast<uint32_t>(b.size() + 1)); }},
        {"info header too small", [](Bytes& b) { Patch32(b, 14, 12); }},
        {"info header beyond the bits offset", [](Bytes& b) { Patch32(b, 14, 41); }},
        {"field prefix only", [](Bytes& b) { b.resize(kStream); }},
        {"stream header cut", [](Bytes& b) { b.resize(kStream + kStreamHeaderSize - 1); }},
        {"other magic", [](Bytes& b) { b[kStream] = 'Q'; }},
        {"unknown version", [](Bytes& b) { b[kStream + 4] = 5; }},
        {"version 0", [](Bytes& b) { b[kStream + 4] = 0; }},
        {"zero width",
         [](Bytes& b) {
             // Width, height and levels lie in front of the bytes the checksum covers, so Recheck
             // writes the same value again for them. It matters for the band count and the steps.
             Patch16(b, kStream + 6, 0);
             Recheck(b);
         }},
        {"zero height",
         [](Bytes& b) {
             Patch16(b, kStream + 8, 0);
             Recheck(b);
         }},
        {"width beyond the limit",
         [](Bytes& b) {
             Patch16(b, kStream + 6, kMaxDimension + 1);
             Recheck(b);
         }},
        {"too many pixels",
         [](Bytes& b) {
             // Both sides are 4096, so it is their product, 16777216 pixels, that has to be
             // refused.
             Patch16(b, kStream + 6, 4096);
             Patch16(b, kStream + 8, 4096);
             Recheck(b);
         }},
        {"too many levels",
         [](Bytes& b) {
             b[kStream + 10] = 9;
             Recheck(b);
         }},
        {"band count off",
         [](Bytes& b) {
             // One more band makes the step table six bytes longer. Recheck reads the patched
             // count and covers the range that follows from it.
             b[kStream + 11] = static_cast<uint8_t>(b[kStream + 11] + 1);
             Recheck(b);
         }},
        {"payload beyond the end", [](Bytes& b) { Patch32(b, kStream + 12, 0x7FFFFFFF); }},
        {"zero step",
         [](Bytes& b) {
             // The first step lies under the checksum, so without Recheck the frame would be
             // refused for that and not for the zero.
             Patch16(b, kStream + kStreamHeaderSize, 0);
             Recheck(b);
         }},
        {"payload byte flipped", [](Bytes& b) { b[kStream + kStreamHeaderSize + 200] ^= 0x10; }},
        {"step changed", [](Bytes& b) { b[kStream + kStreamHeaderSize + 2] ^= 1; }},
        {"check changed", [](Bytes& b) { b[kStream + kStreamCrcOffset] ^= 1; }},
        {"payload cut short", [](Bytes& b) { b.resize(b.size() - 20); }},
    };
    for (const Case& c : cases) {
        Bytes frame = GoodFrame();
        c.damage(frame);
        EXPECT_FALSE(Decodes(frame)) << c.what;
    }
}

TEST(WaveletFaults, StripeTableThatLiesIsRefused)
{
    ASSERT_TRUE(Decodes(StripedFrame()));
    // The table of stripe sizes follows the steps and has a 32-bit entry for each stripe but the
    // last, which takes the rest. Three stripes have two entries, so 8 bytes of the payload are
    // table.
    const size_t table = kStream + kStreamHeaderSize + 3 * 2 * StripedFrame()[kStream + 11];
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"first stripe beyond the payload", [&](Bytes& b) { Patch32(b, table, 0xFFFFFFFF); }},
        {"stripes add up beyond the payload",
         [&](Bytes& b) {
             // The first stripe claims all the bytes behind the table, so a second stripe of a
             // single byte is already one too many.
             Patch32(b, table, Get32(&b[kStream + 12]) - 8);
             Patch32(b, table + 4, 1);
         }},
        {"second stripe beyond the payload",
         [&](Bytes& b) { Patch32(b, table + 4, Get32(&b[kStream + 12]) - 8 - Get32(&b[table]) + 1); }},
        {"payload shorter than the table", [&](Bytes& b) { Patch32(b, kStream + 12, 7); }},
        {"no payload", [&](Bytes& b) { Patch32(b, kStream + 12, 0); }},
    };
    for (const Case& c : cases) {
        Bytes frame = StripedFrame();
        c.damage(frame);
        // Done for each case, so the table's own checks have to refuse the frame and not the
        // checksum.
        Recheck(frame);
        EXPECT_FALSE(Decodes(frame)) << c.what;
    }
    // Sizes that fit but do not match the stripes move the stripes' bytes
    // about, down to none: the picture is wrong, but within bounds.
    const Bytes& good = StripedFrame();
    const uint32_t first = Get32(&good[table]);
    const uint32_t second = Get32(&good[table + 4]);
    // The bytes the three stripes share, once the two table entries are taken off.
    const uint32_t stripes = Get32(&good[kStream + 12]) - 8;
    struct Sizes {
        uint32_t first;
        uint32_t second;
    };
    // {first, second + 1} takes one byte from the last stripe, {first - 1, second} gives it one
    // more, and {stripes, 0} leaves nothing for the second and the last. The sums stay within the
    // payload, so the frames are accepted.
    for (const Sizes sizes :
         {Sizes{0, 0}, Sizes{first - 1, second}, Sizes{first, second + 1}, Sizes{stripes, 0}, Sizes{0, stripes}}) {
        Bytes frame = good;
        Patch32(frame, table, sizes.first);
        Patch32(frame, table + 4, sizes.second);
        Recheck(frame);
        SRgbImage image;
        ASSERT_TRUE(DecodeWaveletFrame(frame.data(), frame.size(), image)) << sizes.first << " " << sizes.second;
        EXPECT_EQ(image.pixels.size(), 40u * (2 * kStripeRows + 5) * 3);
    }
}

TEST(WaveletFaults, LargeFrameWithALyingStripeLeavesThePictureAlone)
{
    // Decoded on several threads, a frame refused leaves what the caller
    // held as it was.
    Bytes frame = EncodeWaveletFrame(TestPicture(1920, 1080, 4), 50);
    const size_t table = kStream + kStreamHeaderSize + 3 * 2 * frame[kStream + 11];
    // The last entry of the table: the last stripe but one claims the whole payload.
    const size_t last = (1080 + kStripeRows - 1) / kStripeRows - 2;
    // The whole payload includes the table itself, so the claim cannot fit, whatever the stripes
    // before it take.
    Patch32(frame, table + 4 * last, Get32(&frame[kStream + 12]));
    Recheck(frame);
    // Has another size than the frame, so a decoder that resized the caller's picture before
    // refusing would be noticed.
    SRgbImage image = TestPicture(16, 9);
    const SRgbImage before = image;
    EXPECT_FALSE(DecodeWaveletFrame(frame.data(), frame.size(), image, kDecodeThreads));
    EXPECT_EQ(image, before);
}

TEST(WaveletFaults, EveryTruncationIsRefused)
{
    for (const Bytes* good : {&GoodFrame(), &StripedFrame()}) {
        // The field ends on a word, so its last bytes may be padding.
        size_t end = good->size();
        // Drops trailing zeros, so end lies just behind the last byte that is not zero. Cutting
        // off zeros alone might remove nothing but padding, and such a frame may still decode.
        while (end > kStream && (*good)[end - 1] == 0)
            --end;
        // The longest cut is end - 2 bytes, so at least one nonzero byte is lost in each.
        for (size_t length = 0; length + 1 < end; ++length) {
            const Bytes cut(good->begin(), good->begin() + static_cast<ptrdiff_t>(length));
            EXPECT_FALSE(Decodes(cut)) << length;
        }
    }
}

TEST(WaveletFaults, GarbageIsRefused)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        // Lengths run from 7 to 1400 bytes, and the seed in the message is enough to make the same
        // noise again.
        const Bytes noise = RandomBytes(seed * 7, seed);
        EXPECT_FALSE(Decodes(noise)) << seed;
        // Valid headers in front of noise.
        Bytes framed(GoodFrame().begin(), GoodFrame().begin() + static_cast<ptrdiff_t>(kStream + kStreamHeaderSize));
        // Recheck is left out on purpose: the copied header still holds the checksum of the real
        // payload, which the noise has to fail.
        framed.insert(framed.end(), noise.begin(), noise.end());
        EXPECT_FALSE(Decodes(framed)) << seed;
    }
}

TEST(WaveletFaults, NoiseBehindAValidCheckDecodesWithinBounds)
{
    // Whatever the coded bytes hold, a stream that passes its check decodes
    // into a picture of the size it names, without faults.
    Bytes frame = GoodFrame();
    for (unsigned seed = 1; seed <= 50; ++seed) {
        // The noise is as long as what follows the steps and is copied to the end of the frame, so
        // headers and steps stay valid. Each round overwrites the same range, which is why one
        // copy of the frame serves all seeds.
        const Bytes noise = RandomBytes(frame.size() - kStream - kStreamHeaderSize - 3 * 2 * frame[kStream + 11], seed);
        std::copy(noise.begin(), noise.end(), frame.end() - static_cast<ptrdiff_t>(noise.size()));
        Recheck(frame);
        SRgbImage image;
        ASSERT_TRUE(DecodeWaveletFrame(frame.data(), frame.size(), image)) << seed;
        EXPECT_EQ(image.width, 40);
        EXPECT_EQ(image.height, 30);
        EXPECT_EQ(image.pixels.size(), 40u * 30 * 3);
    }
}

TEST(WaveletFaults, LargestStepsAndCoefficientsStayInRange)
{
    // Every step at its largest and the payload all ones: the decoded
    // coefficients are as large as the coder can carry.
    Bytes frame = GoodFrame();
    // A count of steps, not bytes, hence the factor 2 in the offsets below.
    const size_t steps = 3 * frame[kStream + 11];
    for (size_t i = 0; i < steps; ++i)
        Patch16(frame, kStream + kStreamHeaderSize + 2 * i, 0xFFFF);
    // Starts right behind the last step and runs to the end of the frame, so the payload length in
    // the header still holds.
    std::fill(frame.begin() + static_cast<ptrdiff_t>(kStream + kStreamHeaderSize + 2 * steps), frame.end(), 0xFF);
    Recheck(frame);
    SRgbImage image;
    // The samples have no expected value here; the decoder has to get through the arithmetic and
    // accept the frame.
    EXPECT_TRUE(DecodeWaveletFrame(frame.data(), frame.size(), image));
}
