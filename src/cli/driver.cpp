// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/driver.h"

#include <cstdio>
#include <optional>
#include <utility>

#include "base/failure.h"
#include "base/file_source.h"
#include "cli/arguments.h"
#include "cli/batch.h"
#include "cli/files.h"
#include "cli/help.h"
#include "cli/info.h"
#include "display/viewers.h"
#include "fit/area_scaler.h"
#include "fit/dither.h"
#include "fit/fit.h"
#include "fit/rgb_fit.h"
#include "machine/load.h"
#include "pictures/png_thumbnail.h"
#include "screen/framing.h"
#include "screen/palette_options.h"
#include "screen/rgb_picture.h"

namespace mirva::cli {

namespace {

// The pair rules: what may be made of what, and a destination that must not exist yet.
void check_request(const Request& request) {
    Family source_family = family_of(request.source_kind);
    if (source_family == family_of(request.destination_kind) && source_family != FAMILY_SCREEN)
        base::error(base::MSG_SAME_FAMILY);
    if (request.destination_kind != KIND_NONE) {
        const KindRow& destination = kind_row(request.destination_kind);
        // A picture that cannot show both flash phases is refused with --flash; a screen
        // destination takes no options at all.
        if (destination.write == nullptr ||
            (request.options.flash && destination.family == FAMILY_PICTURE &&
             !destination.animates))
            base::error(base::MSG_BAD_DESTINATION);
    }
    // A thumbnail is a PNG file; a file manager may have made it already, empty, for it.
    if (request.options.thumbnail != 0 && request.destination_kind != KIND_PNG)
        base::error(base::MSG_BAD_DESTINATION);
    if (!request.destination.empty() && destination_exists(request.destination) &&
        !(request.options.thumbnail != 0 && is_empty_file(request.destination)))
        base::fatal(base::MSG_DESTINATION_EXISTS, request.destination);
}

// The screen of a 256x192 picture without a palette: the fit of its colours, -b and -i applied
// to them as to a palette's, or a dithering of them with -b and -i applied first.
screen::ScreenImage rgb_to_screen(screen::RgbPicture picture, const screen::Options& options) {
    if (options.dither == screen::Dither::none)
        return fit::rgb_picture_to_screen(picture, options);
    screen::apply_rgb_options(picture, options);
    return fit::dither_to_screen(picture, options.dither);
}

// Shows what view draws until a key is pressed; the job is then done.
template <typename View>
int show_until_key(const DisplayOpener& open_display, const screen::Options& options, View view) {
    auto display = open_display(options);
    view(*display);
    drain_terminal_input();
    return 0;
}

// Shows the screen that a dithered conversion of picture would write; -b and -i are already
// in its colours, so the screen is shown as it is.
int show_dithered(const DisplayOpener& open_display, const screen::Options& options,
                  screen::RgbPicture picture) {
    const screen::ScreenImage screen =
        rgb_to_screen(screen::centre_rgb_picture(std::move(picture)), options);
    screen::Options as_written = options;
    as_written.bw = false;
    as_written.inverse = false;
    return show_until_key(open_display, options, [&](display::Display& display) {
        display::view_screen(display, screen, as_written, 0);
    });
}

// What a load of a tape took and left, for --info.
void note_load(const machine::LoadOutcome& loaded, screen::SourceInfo& info) {
    info.loaded = true;
    info.machine = loaded.is_128k ? "128K" : "48K";
    info.border = loaded.border_colour;
}

// The screen of a tape: that of its screen block, or (with --load, or when it has none) the one
// that loading it on a Spectrum leaves.
screen::ScreenImage tape_screen(const KindRow& row, base::ByteSource& source,
                                const std::string& path, bool load, std::uint8_t& border_colour,
                                screen::SourceInfo& info) {
    if (!load) {
        if (std::optional<screen::ScreenImage> found =
                row.find_tape_screen(source, path, border_colour, &info))
            return *found;
    }
    // What is not a regular file holds no tape.
    if (!source.size())
        base::error(row.no_screen);
    if (!source.seek(0))
        base::fatal(base::MSG_READ_SOURCE, path);
    const machine::Tape tape = row.read_tape(source, path);
    std::optional<machine::LoadOutcome> loaded = machine::load_tape_screen(tape);
    if (!loaded)
        base::error(row.no_screen);
    border_colour = loaded->border_colour;
    note_load(*loaded, info);
    return loaded->screen;
}

void print(const std::string& text) {
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    (void)std::fflush(stdout);
}

// Prints what --info tells of the source read as given_kind (an archive's member as the
// request's kind), with the screen read where there is one. The job is then done.
int print_info(const Request& request, FileKind given_kind, const screen::SourceInfo& info,
               const screen::ScreenImage* screen) {
    InfoReport report{request.source, given_kind, KIND_NONE, screen};
    if (given_kind != request.source_kind)
        report.member_kind = request.source_kind;
    print(format_info(report, info, request.info));
    return 0;
}

}  // namespace

int run(std::span<const std::string> arguments, const DisplayOpener& open_display) {
    drop_privileges();
    Request request = parse_arguments(arguments);
    if (request.action == Action::help) {
        print(help_text());
        return 0;
    }
    if (request.action == Action::version) {
        print(version_text());
        return 0;
    }
    if (request.batch_kind != KIND_NONE)
        return run_batch(request, open_display);
    const screen::Options& options = request.options;
    const bool show = request.destination.empty();
    const FileKind given_kind = request.source_kind;
    screen::SourceInfo info;
    const bool archive = family_of(request.source_kind) == FAMILY_ARCHIVE;
    // An archive's pair rules are those of its member, known only once the archive is read.
    if (!archive)
        check_request(request);

    auto file = base::open_source(request.source);
    base::ByteSource* source = file.get();
    std::optional<containers::ArchiveMember> member;
    std::optional<base::MemorySource> member_source;
    if (archive) {
        member = kind_row(request.source_kind)
                     .read_archive(*file, request.source, [](std::string_view name) {
                         return member_kind(name) != KIND_NONE;
                     });
        if (!member)
            base::fatal(base::MSG_ARCHIVE_WITHOUT_SCREEN, request.source);
        // From here on the member stands for the source, as if it had been given itself; its
        // messages name the archive.
        request.source_kind = member_kind(member->name);
        info.member = member->name;
        check_request(request);
        // What the member's reader may take is measured against the archive's size.
        source = &member_source.emplace(member->bytes, file->size());
    }

    const KindRow& source_row = kind_row(request.source_kind);
    std::uint8_t border_colour = 0;
    screen::ScreenImage screen{};
    if (source_row.read_screen != nullptr) {
        screen = source_row.read_tape != nullptr
                     ? tape_screen(source_row, *source, request.source, options.load, border_colour,
                                   info)
                     : source_row.read_screen(*source, request.source, border_colour, &info);
        if (request.info != InfoFormat::none)
            return print_info(request, given_kind, info, &screen);
        if (show) {
            return show_until_key(open_display, options, [&](display::Display& display) {
                display::view_screen(display, screen, options, border_colour);
            });
        }
    } else if (source_row.read_rgb != nullptr) {
        screen::RgbPicture picture = source_row.read_rgb(*source, &info);
        if (request.info != InfoFormat::none)
            return print_info(request, given_kind, info, nullptr);
        if (show && options.dither != screen::Dither::none)
            return show_dithered(open_display, options, std::move(picture));
        if (show) {
            return show_until_key(open_display, options, [&](display::Display& display) {
                display::view_rgb_picture(display, picture, options);
            });
        }
        screen = rgb_to_screen(screen::centre_rgb_picture(std::move(picture)), options);
    } else {
        screen::Palette picture_palette{};
        screen::Picture picture = source_row.read_picture(
            *source, picture_palette, options.resize ? screen::RESIZE_LIMIT : screen::SCREEN_LIMIT,
            &info);
        if (request.info != InfoFormat::none) {
            info.width = picture.width;
            info.height = picture.height;
            return print_info(request, given_kind, info, nullptr);
        }
        const bool fits =
            picture.width <= screen::SCREEN_WIDTH && picture.height <= screen::SCREEN_HEIGHT;
        if (!fits || options.dither != screen::Dither::none) {
            // Scaled down (--resize) or dithered: the picture's colours, as if it had none.
            screen::RgbPicture widened = fit::widen_picture(picture, picture_palette);
            if (show && options.dither != screen::Dither::none)
                return show_dithered(open_display, options, std::move(widened));
            if (show) {
                return show_until_key(open_display, options, [&](display::Display& display) {
                    display::view_rgb_picture(display, widened, options);
                });
            }
            screen = rgb_to_screen(screen::centre_rgb_picture(std::move(widened)), options);
        } else {
            screen::apply_palette_options(picture_palette, options);
            if (show) {
                return show_until_key(open_display, options, [&](display::Display& display) {
                    display::view_picture(display, picture, picture_palette, border_colour);
                });
            }
            screen::crop_to_screen(picture);
            screen = fit::picture_to_screen(picture, picture_palette);
        }
    }

    // The destination is created only now, when the source has been read in full.
    if (options.thumbnail != 0) {
        auto bytes = pictures::write_png_thumbnail(screen, border_colour, options);
        if (is_empty_file(request.destination))
            write_into_empty_file(request.destination, bytes);
        else
            write_new_file(request.destination, bytes);
    } else {
        const KindRow& destination_row = kind_row(request.destination_kind);
        write_new_file(request.destination, destination_row.write(screen, border_colour, options,
                                                                  screen::written_size(options)));
    }
    drain_terminal_input();
    return 0;
}

}  // namespace mirva::cli
