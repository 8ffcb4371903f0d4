// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for whole-process timings: reads a 6912-byte file and writes it back with stdio,
// the least a conversion of a screen can do.
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    unsigned char screen[6912];
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr || std::fread(screen, sizeof screen, 1, in) != 1)
        return 1;
    std::fclose(in);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr || std::fwrite(screen, sizeof screen, 1, out) != 1)
        return 1;
    return std::fclose(out) == 0 ? 0 : 1;
}
