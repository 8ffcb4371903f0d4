// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/driver.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <variant>

#include "base/failure.h"
#include "base/file_source.h"
#include "cli/arguments.h"
#include "cli/batch.h"
#include "cli/files.h"
#include "cli/help.h"
#include "cli/info.h"
#include "cli/process.h"
#include "cli/written_cache.h"
#include "display/load_view.h"
#include "display/viewers.h"
#include "fit/area_scaler.h"
#include "fit/dither.h"
#include "fit/fit.h"
#include "fit/rgb_fit.h"
#include "machine/load.h"
#include "pictures/png_thumbnail.h"
#include "screen/colour_model.h"
#include "screen/framing.h"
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

// What a source holds once read: a screen and its border, a picture of a palette's colours that
// fits a screen, or a picture of RGB colours (a picture of a palette that is to be scaled down
// or dithered is widened to one).
struct LoadedScreen {
    screen::ScreenImage screen{};
    std::uint8_t border_colour = 0;
};
struct LoadedPicture {
    screen::Picture picture;
    screen::Palette picture_palette{};
};
// A tape to be shown as it loads on a Spectrum.
struct TapeToWatch {
    const KindRow* row = nullptr;
    machine::Tape tape;
};
using Loaded = std::variant<LoadedScreen, LoadedPicture, screen::RgbPicture, TapeToWatch>;

// Reads the source (an archive's member, with the request's source kind then the member's) and
// checks the pair rules, before anything is read where the kind is known from the start; notes
// in info what was read and how.
Loaded load_source(Request& request, screen::SourceInfo& info) {
    const screen::Options& options = request.options;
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

    const KindRow& row = kind_row(request.source_kind);
    if (row.read_screen != nullptr) {
        // A tape loaded to be shown is shown as it loads.
        if (request.destination.empty() && request.info == InfoFormat::none && options.load &&
            row.read_tape != nullptr) {
            // What is not a regular file holds no tape.
            if (!source->size())
                base::error(row.no_screen);
            return TapeToWatch{&row, row.read_tape(*source, request.source)};
        }
        LoadedScreen loaded;
        loaded.screen = row.read_tape != nullptr
                            ? tape_screen(row, *source, request.source, options.load,
                                          loaded.border_colour, info)
                            : row.read_screen(*source, request.source, loaded.border_colour, &info);
        return loaded;
    }
    if (row.read_rgb != nullptr)
        return row.read_rgb(*source, &info);
    LoadedPicture loaded;
    loaded.picture =
        row.read_picture(*source, loaded.picture_palette,
                         options.resize ? screen::RESIZE_LIMIT : screen::SCREEN_LIMIT, &info);
    info.width = loaded.picture.width;
    info.height = loaded.picture.height;
    // Told as read.
    if (request.info != InfoFormat::none)
        return loaded;
    const bool fits = loaded.picture.width <= screen::SCREEN_WIDTH &&
                      loaded.picture.height <= screen::SCREEN_HEIGHT;
    // Scaled down (--resize) or dithered: the picture's colours, as if it had none.
    if (!fits || options.dither != screen::Dither::none)
        return fit::widen_picture(loaded.picture, loaded.picture_palette);
    screen::apply_palette_options(loaded.picture_palette, options);
    return loaded;
}

// The screen a conversion writes of what was loaded, and its border colour.
LoadedScreen convert(Loaded loaded, const screen::Options& options) {
    if (auto* screen = std::get_if<LoadedScreen>(&loaded))
        return *screen;
    if (auto* picture = std::get_if<screen::RgbPicture>(&loaded))
        return {rgb_to_screen(screen::centre_rgb_picture(std::move(*picture)), options), 0};
    auto& indexed = std::get<LoadedPicture>(loaded);
    screen::crop_to_screen(indexed.picture);
    return {fit::picture_to_screen(indexed.picture, indexed.picture_palette), 0};
}

// Shows a tape loading on a Spectrum as it happens, then the screen it leaves.
void watch_tape_load(display::Display& display, const screen::Options& options,
                     const TapeToWatch& watched) {
    display::watch_load(display, options, [&](const machine::LoadWatcher& watcher) {
        bool declined = false;
        std::optional<machine::LoadOutcome> loaded =
            machine::load_tape_screen(watched.tape, {}, [&](const machine::LoadFrame& frame) {
                declined = declined || !watcher(frame);
                return !declined;
            });
        // A load given up (its window closed) shows nothing more and says nothing.
        if (!loaded && !declined)
            base::error(watched.row->no_screen);
        return loaded ? display::LoadedScreen{loaded->screen, loaded->border_colour}
                      : display::LoadedScreen{};
    });
}

// Shows what was loaded until a key is pressed. A picture to be dithered is shown as the screen
// its conversion writes, made before the display opens; -b and -i are already in that screen's
// colours, so it is shown as it is.
void show(Loaded loaded, const Request& request, const DisplayOpener& open_display) {
    screen::Options shown = request.options;
    if (std::holds_alternative<screen::RgbPicture>(loaded) &&
        shown.dither != screen::Dither::none) {
        loaded = convert(std::move(loaded), shown);
        shown.bw = false;
        shown.inverse = false;
    }
    auto display = open_display(request.viewer);
    if (auto* watched = std::get_if<TapeToWatch>(&loaded)) {
        watch_tape_load(*display, shown, *watched);
    } else if (auto* screen = std::get_if<LoadedScreen>(&loaded)) {
        display::view_screen(*display, screen->screen, shown, screen->border_colour);
    } else if (auto* indexed = std::get_if<LoadedPicture>(&loaded)) {
        display::view_picture(*display, indexed->picture, indexed->picture_palette, 0);
    } else {
        display::view_rgb_picture(*display, std::get<screen::RgbPicture>(loaded), shown);
    }
}

// Writes the destination, created only now, when the source has been read in full; in a run
// over many sources, a file written before of the same screen is written again as it was.
void write_destination(const Request& request, const LoadedScreen& loaded, WrittenCache* written) {
    const screen::Options& options = request.options;
    if (options.thumbnail != 0) {
        auto bytes = pictures::write_png_thumbnail(loaded.screen, loaded.border_colour, options);
        if (is_empty_file(request.destination))
            write_into_empty_file(request.destination, bytes);
        else
            write_new_file(request.destination, bytes);
        return;
    }
    if (written != nullptr) {
        if (const auto* bytes =
                written->find(request.destination_kind, loaded.screen, loaded.border_colour)) {
            write_new_file(request.destination, *bytes);
            return;
        }
    }
    const KindRow& row = kind_row(request.destination_kind);
    auto bytes = row.write(loaded.screen, loaded.border_colour, options);
    write_new_file(request.destination, bytes);
    if (written != nullptr)
        written->keep(request.destination_kind, loaded.screen, loaded.border_colour,
                      std::move(bytes));
}

void print(const std::string& text) {
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
    (void)std::fflush(stdout);
}

// Prints what --info tells of the source read as given_kind (an archive's member as the
// request's kind), with the screen read where there is one.
void print_info(const Request& request, FileKind given_kind, const screen::SourceInfo& info,
                const Loaded& loaded) {
    const auto* read = std::get_if<LoadedScreen>(&loaded);
    InfoReport report{request.source, given_kind, KIND_NONE,
                      read != nullptr ? &read->screen : nullptr};
    if (given_kind != request.source_kind)
        report.member_kind = request.source_kind;
    print(format_info(report, info, request.info));
}

// One job; written holds the files of a run over many sources, if this is one of its jobs.
int run_job(std::span<const std::string> arguments, const DisplayOpener& open_display,
            WrittenCache* written) {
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
    if (request.batch_kind != KIND_NONE) {
        WrittenCache batch_written;
        return run_batch(request, [&](std::span<const std::string> job) {
            (void)run_job(job, open_display, &batch_written);
        });
    }
    // Load the source, then tell what was read, show it or convert it.
    const FileKind given_kind = request.source_kind;
    screen::SourceInfo info;
    Loaded loaded = load_source(request, info);
    if (request.info != InfoFormat::none) {
        print_info(request, given_kind, info, loaded);
        return 0;
    }
    if (request.destination.empty()) {
        show(std::move(loaded), request, open_display);
    } else {
        write_destination(request, convert(std::move(loaded), request.options), written);
    }
    drain_terminal_input();
    return 0;
}

}  // namespace

int run(std::span<const std::string> arguments, const DisplayOpener& open_display) {
    return run_job(arguments, open_display, nullptr);
}

}  // namespace mirva::cli
