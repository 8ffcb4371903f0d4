// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/kinds.h"

#include <cassert>
#include <span>

#include "base/failure.h"
#include "containers/archive.h"
#include "containers/fixed_offset.h"
#include "containers/gzip.h"
#include "containers/plus3dos.h"
#include "containers/pzx.h"
#include "containers/scl.h"
#include "containers/scr.h"
#include "containers/sna.h"
#include "containers/szx.h"
#include "containers/tap.h"
#include "containers/tape_file.h"
#include "containers/trd.h"
#include "containers/tzx.h"
#include "containers/z80.h"
#include "containers/zip.h"
#include "pictures/gif_reader.h"
#include "pictures/gif_writer.h"
#include "pictures/jpeg_reader.h"
#include "pictures/pcx.h"
#include "pictures/png_reader.h"
#include "pictures/png_writer.h"

namespace mirva::cli {

namespace {

// A reader or finder of a kind without a border colour, in the shape the table takes.
template <auto read>
auto borderless(base::ByteSource& source, std::string_view path, std::uint8_t&,
                screen::SourceInfo* info) {
    // Drops the border argument and passes the rest on, so readers without a border fit
    // ScreenReader or TapeScreenFinder. border_colour is left as the caller set it.
    return read(source, path, info);
}

// A TAP tape to load: one whose last block runs past the end, or that ends in a single byte,
// holds no screen, as read_tap_screen finds, rather than being damaged.
machine::Tape read_tap_to_load(base::ByteSource& source, std::string_view path) {
    // Walks the blocks before parsing them. Each block starts with a two-byte little-endian
    // length, so bytes 0x13 0x00 followed by 19 bytes move at from 0 to 21. A single leftover
    // byte, or a length running past the end, raises MSG_TAP_WITHOUT_SCREEN, the same message as a
    // tape with no screen.
    machine::Tape whole = containers::read_tape_bytes(source, path, machine::TapeFormat::TAP);
    const std::span<const std::uint8_t> bytes = whole.bytes;
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.size() - at < 2)
            base::error(base::MSG_TAP_WITHOUT_SCREEN);
        const auto length = static_cast<std::size_t>(bytes[at] | (bytes[at + 1] << 8));
        if (length > bytes.size() - at - 2)
            base::error(base::MSG_TAP_WITHOUT_SCREEN);
        // When every block is whole, at lands exactly on the size and the loop stops there. An
        // empty tape passes this check without entering the loop.
        at += 2 + length;
    }
    // The blocks are parsed from the bytes already read, through a MemorySource over them, not
    // from source again.
    base::MemorySource memory(whole.bytes);
    return containers::read_tap_tape(memory, path);
}

// Fits find_pzx_screen to TapeScreenFinder the same way borderless does, leaving the border
// untouched.
std::optional<screen::ScreenImage> find_pzx(base::ByteSource& source, std::string_view path,
                                            std::uint8_t&, screen::SourceInfo* info) {
    return containers::find_pzx_screen(source, path, info);
}

// One instance per layout object: SP and SIT each get their own function, reading at the offsets
// their layout gives, which the table can hold as a plain ScreenReader.
template <const containers::FixedOffsetLayout& Layout>
screen::ScreenImage read_fixed(base::ByteSource& source, std::string_view path,
                               std::uint8_t& border_colour, screen::SourceInfo* info) {
    return containers::read_fixed_offset_screen(source, Layout, path, border_colour, info);
}

// Rows are positional, in the order of KindRow's fields: kind, extensions, family, read_screen,
// read_picture, write, description, animates, read_archive, read_rgb, find_tape_screen, read_tape,
// no_screen. Trailing fields left out keep their defaults. Rows must follow FileKind's order, one
// per kind except none, because kind_row finds a row by its enum value; its asserts check that.
// PNG and JPEG fill read_rgb, the tenth field, and leave read_picture null, while SLT shares the
// Z80 reader.
const std::array<KindRow, 19> KINDS{{
    {FileKind::scr,
     {".SCR"},
     Family::screen,
     containers::read_scr_screen,
     nullptr,
     containers::write_scr_screen,
     "volcado de pantalla: los 6912 bytes"},
    {FileKind::tap,
     {".TAP"},
     Family::screen,
     borderless<containers::read_tap_screen>,
     nullptr,
     containers::write_tap_screen,
     "cinta: el primer bloque de 6914 bytes, o la pantalla que deja al cargarla",
     false,
     nullptr,
     nullptr,
     borderless<containers::find_tap_screen>,
     read_tap_to_load,
     base::MSG_TAP_WITHOUT_SCREEN},
    {FileKind::sp,
     {".SP"},
     Family::snapshot,
     read_fixed<containers::SP_LAYOUT>,
     nullptr,
     nullptr,
     "instantanea SP: pantalla y borde"},
    {FileKind::sna,
     {".SNA"},
     Family::snapshot,
     containers::read_sna_screen,
     nullptr,
     nullptr,
     "instantanea SNA (48K y 128K): pantalla visible y borde"},
    {FileKind::sit,
     {".SIT"},
     Family::snapshot,
     read_fixed<containers::SIT_LAYOUT>,
     nullptr,
     nullptr,
     "instantanea SIT: pantalla y borde"},
    {FileKind::z80,
     {".Z80"},
     Family::snapshot,
     containers::read_z80_screen,
     nullptr,
     nullptr,
     "instantanea Z80 (versiones 1 a 3, 48K y 128K): pantalla visible y borde"},
    {FileKind::slt,
     {".SLT"},
     Family::snapshot,
     containers::read_z80_screen,
     nullptr,
     nullptr,
     "instantanea SLT: pantalla visible y borde"},
    {FileKind::szx,
     {".SZX"},
     Family::snapshot,
     containers::read_szx_screen,
     nullptr,
     nullptr,
     "instantanea SZX (zx-state): pantalla visible y borde"},
    {FileKind::tzx,
     {".TZX"},
     Family::snapshot,
     containers::read_tzx_screen,
     nullptr,
     nullptr,
     "cinta TZX: el primer bloque de datos de 6914 bytes, la pantalla de carga, o la que deja al "
     "cargarla",
     false,
     nullptr,
     nullptr,
     containers::find_tzx_screen,
     containers::read_tzx_tape,
     base::MSG_TZX_WITHOUT_SCREEN},
    {FileKind::pzx,
     {".PZX"},
     Family::snapshot,
     borderless<containers::read_pzx_screen>,
     nullptr,
     nullptr,
     "cinta PZX: el primer bloque DATA de 6914 bytes, o la pantalla que deja al cargarla",
     false,
     nullptr,
     nullptr,
     find_pzx,
     containers::read_pzx_tape,
     base::MSG_PZX_WITHOUT_SCREEN},
    {FileKind::trd,
     {".TRD"},
     Family::snapshot,
     borderless<containers::read_trd_screen>,
     nullptr,
     nullptr,
     "disco TR-DOS: la primera pantalla del catalogo"},
    {FileKind::scl,
     {".SCL"},
     Family::snapshot,
     borderless<containers::read_scl_screen>,
     nullptr,
     nullptr,
     "archivo SCL de TR-DOS: la primera pantalla del catalogo"},
    {FileKind::dsk,
     {".DSK"},
     Family::snapshot,
     borderless<containers::read_dsk_screen>,
     nullptr,
     nullptr,
     "disco de +3 (DSK normal o extendido): la primera pantalla del directorio"},
    {FileKind::gif,
     {".GIF"},
     Family::picture,
     nullptr,
     pictures::read_gif_picture,
     pictures::write_gif_screen,
     "imagen GIF de hasta 256x192",
     true},
    {FileKind::pcx,
     {".PCX"},
     Family::picture,
     nullptr,
     pictures::read_pcx_picture,
     pictures::write_pcx_screen,
     "imagen PCX de 8 bits de hasta 256x192"},
    {FileKind::png,
     {".PNG"},
     Family::picture,
     nullptr,
     nullptr,
     pictures::write_png_screen,
     "imagen PNG: de cualquier tipo, reducida a 256x192; escrita con los colores del Spectrum",
     true,
     nullptr,
     pictures::read_png_picture},
    {FileKind::jpeg,
     {".JPG", ".JPEG"},
     Family::picture,
     nullptr,
     nullptr,
     nullptr,
     "imagen JPEG en color o gris, reducida a 256x192",
     false,
     nullptr,
     pictures::read_jpeg_picture},
    {FileKind::zip,
     {".ZIP"},
     Family::archive,
     nullptr,
     nullptr,
     nullptr,
     "archivo ZIP: el primer fichero de un tipo que se lee",
     false,
     containers::read_zip_member,
     nullptr},
    {FileKind::gz,
     {".GZ"},
     Family::archive,
     nullptr,
     nullptr,
     nullptr,
     "fichero comprimido con gzip: NOMBRE.gz se lee como NOMBRE",
     false,
     containers::read_gzip_member,
     nullptr},
}};

// Each kind's row sits one before its enum value, because none has no row: scr (1) is row 0 and gz
// (19) is row 18.
constexpr std::size_t row_index(FileKind kind) {
    return static_cast<std::size_t>(kind) - 1;
}

}  // namespace

// The whole array, in FileKind order, for code that lists every kind.
std::span<const KindRow> kind_table() {
    return KINDS;
}

const KindRow& kind_row(FileKind kind) {
    // These checks vanish when NDEBUG is defined. Otherwise they stop none, an index past the
    // table, and a row that is out of order.
    assert(kind != FileKind::none && row_index(kind) < KINDS.size());
    const KindRow& row = KINDS[row_index(kind)];
    assert(row.kind == kind);
    return row;
}

Family family_of(FileKind kind) {
    // none is answered here, before kind_row, which must not be given it.
    return kind == FileKind::none ? Family::none : kind_row(kind).family;
}

bool is_source_kind(FileKind kind) {
    if (kind == FileKind::none)
        return false;
    const KindRow& row = kind_row(kind);
    // Any of the four readers makes a kind a source, and the writer plays no part. JPEG is read
    // only through read_rgb and is never written, while TAP has both a screen reader and a writer.
    return row.read_screen != nullptr || row.read_picture != nullptr || row.read_rgb != nullptr ||
           row.read_archive != nullptr;
}

// Compares exactly, so the caller must give the extension in upper case with its dot. ".JPEG"
// finds jpeg in its second slot, while ".jpeg" or "JPEG" give KIND_NONE. Empty slots are skipped,
// so "" matches nothing.
FileKind kind_of_extension(std::string_view extension) {
    for (const KindRow& row : KINDS) {
        for (std::string_view known : row.extensions) {
            if (!known.empty() && extension == known)
                return row.kind;
        }
    }
    return FileKind::none;
}

}  // namespace mirva::cli
