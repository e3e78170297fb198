#include "codec/WaveletFrame.h"
#include "codec/WaveletLibrary.h"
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
