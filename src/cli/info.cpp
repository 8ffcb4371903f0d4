// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/info.h"

#include <algorithm>
#include <vector>

#include "base/failure.h"
#include "screen/screen_image.h"

namespace mirva::cli {

namespace {

// The top bit of an attribute byte; has_flashing_cells looks for it in every attribute byte of a
// screen.
inline constexpr std::uint8_t FLASH_BIT = 0x80;  // Attribute: F B PPP III.

// One value of the report: a text (quoted in JSON) or a number or truth (bare).
struct Field {
    std::string_view key;
    std::string value;
    bool quoted = false;
};

// A name or other text from a file, as safe as a message makes it.
std::string safe(std::string_view text) {
    // The text goes in as the argument of "%s", not as the format, so it is cleaned the way any
    // message argument is.
    return base::format_message("%s", text);
}

// The kind as a word: its first extension, in lower case, without the dot.
std::string kind_word(FileKind kind) {
    // The first extension keeps its dot and upper case, so ".JPG" gives "jpg": JPEG is reported as
    // "jpg", never "jpeg".
    std::string word(kind_row(kind).extensions[0].substr(1));
    for (char& c : word)
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return word;
}

std::string quoted_json(std::string_view text) {
    // Safe texts hold no control characters; only the quote and the backslash need escaping.
    std::string result = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + '"';
}

// Only text fields are quoted. That flag alone decides quoting in JSON, and in text output it
// keeps a text reading "true" or "false" from being shown as yes or no.
Field text_field(std::string_view key, std::string_view value) {
    return {key, std::string(value), true};
}

Field number_field(std::string_view key, std::uint64_t value) {
    return {key, std::to_string(value), false};
}

Field truth_field(std::string_view key, bool value) {
    return {key, value ? "true" : "false", false};
}

// The report's values other than the disk's files, in the order they are shown.
std::vector<Field> report_fields(const InfoReport& report, const screen::SourceInfo& info) {
    std::vector<Field> fields;
    fields.push_back(text_field("source", safe(report.source)));
    fields.push_back(text_field("kind", kind_word(report.kind)));
    // For an archive, the member is what was read, so the member's kind, not the archive's,
    // decides below whether "loaded" is reported.
    FileKind read_kind = report.kind;
    if (report.member_kind != KIND_NONE) {
        fields.push_back(text_field("member", safe(info.member)));
        fields.push_back(text_field("member_kind", kind_word(report.member_kind)));
        read_kind = report.member_kind;
    }
    // A block number of 0 means no block was noted, and then none of the block fields appear;
    // block_flag appears only when the reader set it.
    if (info.block_number != 0) {
        fields.push_back(number_field("block_number", info.block_number));
        fields.push_back(text_field("block_type", info.block_type));
        if (info.block_flag)
            fields.push_back(number_field("block_flag", *info.block_flag));
        fields.push_back(number_field("block_length", info.block_length));
    }
    // Only kinds with a tape reader (TAP, TZX and PZX in the table) report "loaded", even when it
    // is false.
    if (kind_row(read_kind).read_tape != nullptr)
        fields.push_back(truth_field("loaded", info.loaded));
    if (!info.machine.empty())
        fields.push_back(text_field("machine", info.machine));
    // A negative bank means none was noted. Likewise, a width of 0 below hides both width and
    // height.
    if (info.bank >= 0)
        fields.push_back(number_field("bank", static_cast<std::uint64_t>(info.bank)));
    if (info.border)
        fields.push_back(number_field("border", *info.border));
    if (info.width > 0) {
        fields.push_back(number_field("width", static_cast<std::uint64_t>(info.width)));
        fields.push_back(number_field("height", static_cast<std::uint64_t>(info.height)));
    }
    if (!info.colour_type.empty())
        fields.push_back(text_field("colour_type", info.colour_type));
    if (info.palette_colours > 0) {
        fields.push_back(
            number_field("palette_colours", static_cast<std::uint64_t>(info.palette_colours)));
    }
    // The screen is null for pictures, so flash is reported only for Spectrum sources.
    if (report.screen != nullptr)
        fields.push_back(truth_field("flash", has_flashing_cells(*report.screen)));
    return fields;
}

std::string json_value(const Field& field) {
    return field.quoted ? quoted_json(field.value) : field.value;
}

std::string format_json(const screen::SourceInfo& info, const std::vector<Field>& fields) {
    std::string text = "{";
    for (const Field& field : fields) {
        // Before the first field, text holds only the opening brace, so no comma precedes that
        // field.
        if (text.size() > 1)
            text += ", ";
        text += quoted_json(field.key) + ": " + json_value(field);
    }
    // The files array is written when files were listed or a screen file was noted. With no files
    // listed but screen_file set, it comes out as an empty array.
    if (!info.files.empty() || info.screen_file) {
        text += ", \"files\": [";
        for (std::size_t index = 0; index < info.files.size(); ++index) {
            const screen::ListedFile& file = info.files[index];
            text += index == 0 ? "{" : ", {";
            text += "\"name\": " + quoted_json(safe(file.name));
            text += ", \"type\": " + quoted_json(safe(file.type));
            text += ", \"start\": " + std::to_string(file.start);
            text += ", \"length\": " + std::to_string(file.length);
            text += ", \"screen\": ";
            // Only the file whose index equals screen_file is marked true.
            text += info.screen_file == index ? "true}" : "false}";
        }
        text += "]";
    }
    return text + "}\n";
}

std::string format_text(const screen::SourceInfo& info, const std::vector<Field>& fields) {
    std::string text;
    for (const Field& field : fields) {
        std::string label(field.key);
        // Keys become labels by turning underscores into spaces, so "block_number" prints as
        // "block number: 3".
        std::replace(label.begin(), label.end(), '_', ' ');
        text += label + ": " +
                (field.value == "true" && !field.quoted    ? "yes"
                 : field.value == "false" && !field.quoted ? "no"
                                                           : field.value);
        text += '\n';
    }
    for (std::size_t index = 0; index < info.files.size(); ++index) {
        const screen::ListedFile& file = info.files[index];
        // Files are counted from 1 here, while screen_file is compared with the 0-based index. An
        // empty type prints as "-".
        text += "file " + std::to_string(index + 1) + ": \"" + safe(file.name) + "\" type " +
                (file.type.empty() ? "-" : safe(file.type)) + ", start " +
                std::to_string(file.start) + ", length " + std::to_string(file.length);
        text += info.screen_file == index ? ", screen\n" : "\n";
    }
    return text;
}

}  // namespace

bool has_flashing_cells(const screen::ScreenImage& screen) {
    // The bytes after the first screen::BITMAP_BYTES are the attribute bytes. Any one of them with
    // FLASH_BIT set makes the result true; with none set, it is false.
    const auto attributes = std::span(screen).subspan(screen::BITMAP_BYTES);
    return std::any_of(attributes.begin(), attributes.end(),
                       [](std::uint8_t attribute) { return (attribute & FLASH_BIT) != 0; });
}

std::string format_info(const InfoReport& report, const screen::SourceInfo& info,
                        InfoFormat format) {
    // Callers must choose text or json; none fails this requirement.
    base::require(format != InfoFormat::none);
    const std::vector<Field> fields = report_fields(report, info);
    return format == InfoFormat::json ? format_json(info, fields) : format_text(info, fields);
}

}  // namespace mirva::cli
