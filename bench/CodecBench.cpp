// Encoding and decoding of a 720 x 576 frame at a few quality levels, with
// the frame's size and its PSNR against the source as counters.
#include "codec/TestImages.h"
#include "codec/WaveletFrame.h"
#include "codec/WaveletLibrary.h"

#include <benchmark/benchmark.h>

namespace {

// The picture is built on the first call and kept, so both benchmarks and all quality levels work
// on the same pixels.
const SRgbImage& Source()
{
    static const SRgbImage image = TestPicture(720, 576);
    return image;
}

void BM_Encode(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> frame = EncodeWaveletFrame(Source(), quality);
        bytes = frame.size();
        // Only the frame's size is used later, so this keeps the compiler from discarding the
        // encoded bytes as unused.
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    // One frame counts as one item, so the reported items per second are frames per second.
    state.SetItemsProcessed(state.iterations());
}

// The viewer's sequence: reset, load, decode, free.
void BM_Decode(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(0));
    const std::vector<uint8_t> frame = EncodeWaveletFrame(Source(), quality);
    SRgbImage decoded;
    // Decoded once outside the timing, only to give the PSNR counter its pixels.
    DecodeWaveletFrame(frame.data(), frame.size(), decoded);
    for (auto _ : state) {
        BuildFile(nullptr, 0);
        if (BuildFile(frame.data(), static_cast<int>(frame.size())) < 0) {
            state.SkipWithError("load failed");
            // SkipWithError does not leave the loop by itself, hence the return.
            return;
        }
        SDibHandle* dib = DecompressDIB(0);
        if (!dib) {
            state.SkipWithError("decode failed");
            return;
        }
        FreeDibHandle(dib);
    }
    state.counters["bytes"] = static_cast<double>(frame.size());
    state.counters["psnr_dB"] = Psnr(Source(), decoded);
    state.SetItemsProcessed(state.iterations());
}

// Each Arg reaches the benchmark as state.range(0), the quality.
BENCHMARK(BM_Encode)->Arg(100)->Arg(75)->Arg(45)->Arg(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(100)->Arg(75)->Arg(45)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
