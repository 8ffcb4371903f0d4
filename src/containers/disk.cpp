// SPDX-License-Identifier: GPL-3.0-or-later
#include "containers/disk.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/failure.h"
#include "screen/screen_image.h"

namespace mirva::containers {

namespace {

bool has_screen_name(const DiskFile& file) {
    // A file counts as a screen when its name is SCREEN$ or its type is SCR in any letter case, or
    // when its type is exactly "$".
    return base::equal_ignoring_ascii_case(file.name, "SCREEN$") ||
           base::equal_ignoring_ascii_case(file.type, "SCR") || file.type == "$";
}

}  // namespace

std::optional<std::size_t> find_disk_screen(std::span<const DiskFile> files) {
    // A CODE file at the screen address with the screen's length wins over any file that only has
    // a screen name, even one listed earlier.
    auto code_screen = std::find_if(files.begin(), files.end(), [](const DiskFile& file) {
        return file.code && file.start == SCREEN_START && file.length == screen::SCREEN_BYTES;
    });
    if (code_screen != files.end())
        return static_cast<std::size_t>(code_screen - files.begin());
    auto named_screen = std::find_if(files.begin(), files.end(), [](const DiskFile& file) {
        // In the fallback the load address is not checked; only the length and the name count.
        return file.length == screen::SCREEN_BYTES && has_screen_name(file);
    });
    if (named_screen != files.end())
        return static_cast<std::size_t>(named_screen - files.begin());
    return std::nullopt;
}

std::optional<std::size_t> choose_disk_screen(std::span<const DiskFile> files,
                                              screen::SourceInfo* info) {
    std::optional<std::size_t> found = find_disk_screen(files);
    // The info is optional. When given, it is overwritten: the list is cleared, every file is
    // copied, and screen_file is set even when no screen was found.
    if (info != nullptr) {
        info->files.clear();
        for (const DiskFile& file : files)
            info->files.push_back({file.name, file.type, file.start, file.length});
        info->screen_file = found;
    }
    return found;
}

void read_disk_bytes(base::ByteSource& source, std::uint64_t offset, std::span<std::uint8_t> out,
                     std::string_view path) {
    // Straight from the source, without a buffer: a disk is read a sector here and there.
    if (!source.seek(offset) || !source.read_all(out))
        base::fatal(base::MSG_READ_SOURCE, path);
}

std::string trim_disk_name(std::span<const std::uint8_t> bytes) {
    std::string name(bytes.begin(), bytes.end());
    // Only trailing spaces go; leading and inner spaces stay, so " A B  " becomes " A B".
    name.erase(name.find_last_not_of(' ') + 1);  // npos + 1 is 0: all spaces leave nothing.
    return name;
}

}  // namespace mirva::containers
