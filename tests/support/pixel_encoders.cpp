// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pixel_encoders.h"

#include <map>
#include <utility>

#include "pictures/gif_writer.h"
#include "pictures/pcx.h"
#include "screen/screen_image.h"

namespace mirva::testing {

namespace {

screen::PictureRows rows_of(std::span<const std::uint8_t> pixels) {
    // The lambda keeps the span, not the bytes, so pixels must outlive the rows it returns. Row y
    // is the SCREEN_WIDTH bytes starting at y * SCREEN_WIDTH.
    return [pixels](int y) {
        return pixels.subspan(static_cast<std::size_t>(y) * screen::SCREEN_WIDTH,
                              screen::SCREEN_WIDTH);
    };
}

}  // namespace

std::vector<std::uint8_t> encode_gif_pixels(std::span<const std::uint8_t> pixels) {
    return pictures::encode_gif(rows_of(pixels), {});
}

std::vector<std::uint8_t> encode_pcx_pixels(std::span<const std::uint8_t> pixels) {
    return pictures::encode_pcx(rows_of(pixels), {});
}

std::vector<std::uint8_t> plain_lzw_stream(std::span<const std::uint8_t> pixels) {
    // With minimum code size 4, code 16 is clear and 17 is end, the first free code is 18, and
    // codes start 5 bits wide.
    constexpr int CLEAR = 16;
    constexpr int END = 17;
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    auto put = [&](int code, int size) {
        for (int bit = 0; bit < size; ++bit, ++position) {
            if (position % 8 == 0)
                bytes.push_back(0);
            if ((code >> bit) & 1)
                bytes.back() = static_cast<std::uint8_t>(bytes.back() | 1 << (position % 8));
        }
    };
    // Maps a prefix code and the pixel that follows it to the code of the longer string.
    std::map<std::pair<int, int>, int> strings;
    int size = 5;
    int next = 18;
    put(CLEAR, size);
    // pixels must hold at least one value, since the first is read unchecked.
    int current = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int pixel = pixels[i];
        // A known string is extended further, and nothing is written yet.
        if (auto found = strings.find({current, pixel}); found != strings.end()) {
            current = found->second;
            continue;
        }
        // For a new string, its code is added, the prefix's code is written, and matching restarts
        // from this pixel.
        strings[{current, pixel}] = next++;
        put(current, size);
        current = pixel;
        // The width grows once code 2^size is added: with size 5, adding code 32 makes next 33,
        // and size becomes 6.
        if (next == (1 << size) + 1) {
            ++size;
        } else if (next == 4096) {
            put(CLEAR, size);
            strings.clear();
            size = 5;
            next = 18;
        }
    }
    // The string still pending is written, then the end code, both at the final width.
    put(current, size);
    put(END, size);
    return bytes;
}

}  // namespace mirva::testing
