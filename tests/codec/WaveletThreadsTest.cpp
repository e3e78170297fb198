#include "codec/WaveletFrame.h"
#include "codec/WaveletLibrary.h"
#include "codec/WaveletStream.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(WaveletThreads, ConcurrentDecodesKeepTheirOwnFrames)
{
    // Each thread runs the viewer's reset-load-decode sequence on frames of
    // its own size, in small pieces so that the sequences interleave.
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::vector<SRgbImage> images;
    std::vector<std::vector<uint8_t>> frames;
    for (int t = 0; t < kThreads; ++t) {
        images.push_back(TestPicture(40 + 9 * t, 24 + 5 * t, static_cast<unsigned>(t + 1)));
        frames.push_back(EncodeWaveletFrame(images.back(), 100));
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::vector<uint8_t>& frame = frames[static_cast<size_t>(t)];
            for (int round = 0; round < kRounds; ++round) {
                BuildFile(nullptr, 0);
                for (size_t at = 0; at < frame.size(); at += 97) {
                    const size_t piece = std::min<size_t>(97, frame.size() - at);
                    if (BuildFile(frame.data() + at, static_cast<int>(piece)) < 0)
                        ++wrong;
                    std::this_thread::yield();
                }
                SDibHandle* dib = DecompressDIB(0);
                const SRgbImage& image = images[static_cast<size_t>(t)];
                if (!dib || std::vector<uint8_t>(dib->bytes.begin() + 40, dib->bytes.end()) != image.pixels)
                    ++wrong;
                FreeDibHandle(dib);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(WaveletThreads, WorkSpaceKeptBetweenPicturesLeavesNoTrace)
{
    // A thread keeps its planes and work space from one picture to the
    // next: a small picture after a large one, or a lossy one after
    // another, decodes as it does on a fresh thread.
    const std::vector<uint8_t> large = EncodeWaveletFrame(TestPicture(400, 300, 7), 60);
    const std::vector<uint8_t> small = EncodeWaveletFrame(TestPicture(37, 29, 8), 40);
    const std::vector<uint8_t> other = EncodeWaveletFrame(TestPicture(400, 300, 9), 25);
    auto decode = [](const std::vector<uint8_t>& frame) {
        SRgbImage image;
        EXPECT_TRUE(DecodeWaveletFrame(frame.data(), frame.size(), image));
        return image;
    };
    SRgbImage freshSmall;
    SRgbImage freshOther;
    std::thread([&] { freshSmall = decode(small); }).join();
    std::thread([&] { freshOther = decode(other); }).join();
    std::thread([&] {
        decode(large);
        EXPECT_EQ(decode(small), freshSmall);
        EXPECT_EQ(decode(other), freshOther);
        EncodeWaveletFrame(TestPicture(300, 400, 10), 80);
        EXPECT_EQ(decode(small), freshSmall);
    }).join();
}

TEST(WaveletThreads, StripesOnSeveralThreadsDecodeAsOnOne)
{
    // Large frames, lossless and lossy, a last stripe of one row; any
    // number of threads, more than the stripes too.
    struct Case {
        int width;
        int height;
        int quality;
    };
    for (const Case c :
         {Case{1920, 1080, 60}, Case{1920, 1080, 100}, Case{1200, 8 * kStripeRows + 1, 30}, Case{2048, 2048, 45}}) {
        const std::vector<uint8_t> frame =
            EncodeWaveletFrame(TestPicture(c.width, c.height, static_cast<unsigned>(c.height)), c.quality);
        SRgbImage alone;
        ASSERT_TRUE(DecodeWaveletFrame(frame.data(), frame.size(), alone, 1));
        for (const int threads : {2, kDecodeThreads, 64}) {
            SRgbImage several;
            ASSERT_TRUE(DecodeWaveletFrame(frame.data(), frame.size(), several, threads));
            EXPECT_EQ(several, alone) << c.width << " x " << c.height << " on " << threads;
        }
    }
}
