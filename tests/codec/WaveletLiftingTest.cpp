/*
 * Checks the wavelet row transforms in two ways. ForwardRow and InverseRow must give the same
 * samples as their portable counterparts, in place as well as into a second buffer. Then whole
 * planes go through ForwardWaveletRows and InverseWaveletRows with the same level count and must
 * return unchanged. Both random generators have fixed seeds, so a failure repeats on the next run.
 */
#include "codec/WaveletLifting.h"
#include "codec/WaveletTransform.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Samples = std::vector<int16_t>;

// Lengths around the sixteen samples of a vector step in either half, odd
// and even.
constexpr int kLengths[] = {1, 2, 3, 4, 5, 17, 31, 33, 34, 35, 36, 37, 38, 65, 66, 67, 68, 70, 71, 99, 100, 1921, 1922};

// Samples of a kind: anywhere in 16 bits, within the limit, or only its
// ends, which give the largest sums.
Samples Random(std::mt19937& random, int n, int kind)
{
    // Kind 0 keeps the low 16 bits of each random number, kind 1 draws evenly between the limits,
    // and any other kind picks one of the two limits.
    Samples samples(static_cast<size_t>(n));
    std::uniform_int_distribution<int> within(-kWaveletLimit, kWaveletLimit);
    for (int16_t& s : samples)
        s = static_cast<int16_t>(kind == 0   ? static_cast<int16_t>(random())
                                 : kind == 1 ? within(random)
                                             : (random() % 2 ? kWaveletLimit : -kWaveletLimit));
    return samples;
}

} // namespace

TEST(WaveletLifting, VectorRowsMatchThePortableOnes)
{
    std::mt19937 random(5);
    for (const int n : kLengths)
        for (int kind = 0; kind < 3; ++kind) {
            const Samples row = Random(random, n, kind);
            // Scratch space of n samples, shared by every call for this row, so a result must not
            // depend on what an earlier call left there.
            Samples work(static_cast<size_t>(n));
            Samples vector(static_cast<size_t>(n));
            Samples portable(static_cast<size_t>(n));
            ForwardRow(row.data(), vector.data(), n, work.data());
            ForwardRowPortable(row.data(), portable.data(), n, work.data());
            EXPECT_EQ(vector, portable) << "forward " << n << " kind " << kind;
            // Source and destination are the same buffer here, so a step that overwrote samples it
            // still had to read would show up as a difference.
            Samples forwardInPlace = row;
            ForwardRow(forwardInPlace.data(), forwardInPlace.data(), n, work.data());
            EXPECT_EQ(forwardInPlace, portable) << "forward in place " << n << " kind " << kind;
            for (const bool clamp : {false, true}) {
                Samples to(static_cast<size_t>(n));
                Samples expected(static_cast<size_t>(n));
                // The input is the raw random row, not the output of a forward pass, so this
                // compares two inverses and says nothing about getting a row back.
                InverseRow(row.data(), to.data(), n, clamp, work.data());
                InverseRowPortable(row.data(), expected.data(), n, clamp, work.data());
                EXPECT_EQ(to, expected) << "inverse " << n << " kind " << kind << " clamp " << clamp;
                Samples inPlace = row;
                InverseRow(inPlace.data(), inPlace.data(), n, clamp, work.data());
                EXPECT_EQ(inPlace, expected) << "in place " << n << " kind " << kind << " clamp " << clamp;
            }
        }
}

TEST(WaveletLifting, PlanesComeBackWholeAtEverySize)
{
    // The whole transform, levels down the columns included, on planes of
    // odd and even sizes and on a strip of full width, with the samples of
    // an 8-bit colour difference.
    std::mt19937 random(9);
    // The difference of two 8-bit values lies between 0 - 255 and 255 - 0.
    std::uniform_int_distribution<int> difference(-255, 255);
    struct Size {
        int width;
        int height;
    };
    std::vector<Size> sizes = {{1920, 64}, {1921, 67}, {64, 1920}};
    for (const int w : {1, 2, 3, 17, 33, 34})
        for (const int h : {1, 2, 3, 17, 33, 34})
            sizes.push_back({w, h});
    for (const Size s : sizes) {
        const size_t count = static_cast<size_t>(s.width) * static_cast<size_t>(s.height);
        Samples picture(count);
        for (int16_t& v : picture)
            v = static_cast<int16_t>(difference(random));
        Samples plane(count);
        int16_t* const planes[] = {plane.data()};
        const int levels = WaveletLevels(s.width, s.height);
        // The callback supplies picture row y, and the coefficients end up in plane, which is all
        // the inverse below gets to work from.
        ForwardWaveletRows(planes, 1, s.width, s.height, levels, [&](int y, int16_t* const* rows) {
            std::copy_n(picture.begin() + static_cast<ptrdiff_t>(y) * s.width, s.width, rows[0]);
        });
        Samples back(count);
        // Each finished row is stored by its own y, so back is right in whatever order the rows
        // arrive.
        InverseWaveletRows(planes, 1, s.width, s.height, levels, [&](int y, const int16_t* const* rows) {
            std::copy_n(rows[0], s.width, back.begin() + static_cast<ptrdiff_t>(y) * s.width);
        });
        // Exact equality, with no tolerance: the transform has to be lossless for these samples.
        EXPECT_EQ(back, picture) << s.width << " x " << s.height;
    }
}
