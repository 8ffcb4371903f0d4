// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/kinds.h"
#include "screen/screen_image.h"
#include "screen/source_info.h"

namespace mirva::cli {

/// How --info reports a source: lines of "label: value", or one JSON object.
enum class InfoFormat : std::uint8_t { none, text, json };

/// What --info tells of one source besides what its reader noted: its name and kind, the
/// member's kind for an archive, and the screen read (null for a picture, which is not made a
/// screen).
struct InfoReport {
    std::string_view source;
    FileKind kind = KIND_NONE;
    FileKind member_kind = KIND_NONE;
    const screen::ScreenImage* screen = nullptr;
};

/// True when a cell of screen has its flash bit set.
bool has_flashing_cells(const screen::ScreenImage& screen);

/// Returns the report and what the reader noted in info as format (not none) says, ending in a
/// line feed. Labels are fixed English words;
/// names are made safe as in messages (control characters and bytes that are not UTF-8 become
/// '?'), and escaped in JSON.
std::string format_info(const InfoReport& report, const screen::SourceInfo& info,
                        InfoFormat format);

}  // namespace mirva::cli
