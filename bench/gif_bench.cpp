// SPDX-License-Identifier: GPL-3.0-or-later
// The GIF encoder against giflib's encoder, both writing the
// same 256x192 pixels with the 16 Spectrum colours (a code size of 4), on the test card, a title
// screen, the random worst case and the all-zero screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

#include "bench_inputs.h"
#include "support/pixel_encoders.h"

#ifdef MIRVA_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace {

using namespace mirva;

using Encoder = std::vector<std::uint8_t> (*)(std::span<const std::uint8_t>);

void run_encoder(benchmark::State& state, Encoder encoder, const screen::ScreenImage& screen) {
    // The screen is rendered once, outside the timed loop, so every encoder is timed on the same
    // palette indices.
    const auto pixels = bench::screen_pixels(screen);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto file = encoder(pixels);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    // Reports the size of the last file written, to set each encoder's output size beside its
    // time.
    state.counters["file_bytes"] = static_cast<double>(bytes);
}

void direct_index(benchmark::State& state, const screen::ScreenImage& screen) {
    // Adapts the library-free encoder to the ScreenBenchmark signature that register_all expects.
    run_encoder(state, testing::encode_gif_pixels, screen);
}

#ifdef MIRVA_HAVE_GIFLIB
// giflib writes through this function into a vector in memory, as encode_gif returns one.
int append_output(GifFileType* gif, const GifByteType* bytes, int count) {
    // UserData is the vector handed to EGifOpen; returning count tells giflib every byte was
    // taken.
    auto* file = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    file->insert(file->end(), bytes, bytes + count);
    return count;
}

std::vector<std::uint8_t> encode_with_giflib(std::span<const std::uint8_t> pixels) {
    std::vector<std::uint8_t> file;
    file.reserve(16384);
    int error = 0;
    GifFileType* gif = EGifOpen(&file, append_output, &error);
    std::vector<GifColorType> colours;
    // Each 0..63 component is shifted left by 2 for giflib's 8-bit colour map, which holds the 16
    // Spectrum colours that a code size of 4 can index.
    for (const auto& colour : screen::spectrum_palette) {
        colours.push_back({static_cast<GifByteType>(colour.red << 2),
                           static_cast<GifByteType>(colour.green << 2),
                           static_cast<GifByteType>(colour.blue << 2)});
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    // The chain stops at the first failing step, so a null handle or map never reaches a later
    // call.
    bool done =
        gif != nullptr && map != nullptr &&
        EGifPutScreenDesc(gif, screen::SCREEN_WIDTH, screen::SCREEN_HEIGHT, 4, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, screen::SCREEN_WIDTH, screen::SCREEN_HEIGHT, false, nullptr) ==
            GIF_OK &&
        // giflib takes a mutable line; it only reads it.
        EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data()),
                    static_cast<int>(pixels.size())) == GIF_OK;
    GifFreeMapObject(map);
    // Closing flushes giflib's remaining output into the vector, so a failure there also marks the
    // encode as failed.
    if (gif != nullptr && EGifCloseFile(gif, &error) != GIF_OK)
        done = false;
    // An empty vector is how a failure reaches the caller.
    if (!done)
        file.clear();
    return file;
}

void giflib(benchmark::State& state, const screen::ScreenImage& screen) {
    // One trial encode, before the timed loop, skips the benchmark with an error rather than
    // timing a failing encoder.
    if (encode_with_giflib(bench::screen_pixels(screen)).empty()) {
        state.SkipWithError("giflib failed to encode");
        return;
    }
    run_encoder(state, encode_with_giflib, screen);
}
#endif

using ScreenBenchmark = void (*)(benchmark::State&, const screen::ScreenImage&);

bool register_all() {
    // Each encoder is registered on each bench screen under the name encoder/screen, such as
    // "encode_gif/title", and reported in microseconds.
    std::vector<std::pair<const char*, ScreenBenchmark>> encoders{
        {"encode_gif", direct_index},
    };
#ifdef MIRVA_HAVE_GIFLIB
    encoders.emplace_back("giflib_EGifPutLine", giflib);
#endif
    for (const auto& input : bench::bench_screens()) {
        for (const auto& [name, function] : encoders) {
            benchmark::RegisterBenchmark((std::string(name) + "/" + input.name).c_str(), function,
                                         input.screen)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}

// Initialising this global calls register_all before main runs, so the benchmarks are registered
// before any are run.
[[maybe_unused]] const bool registered = register_all();

}  // namespace
