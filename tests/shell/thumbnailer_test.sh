#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the desktop files as a file manager uses them: the MIME types, installed in a folder of
# their own and compiled by update-mime-database, name a file of every Spectrum kind (xdg-mime,
# through the generic and the GLib look-ups), and the thumbnailer entry's command line, with
# %i, %o and %s put in as a thumbnailer puts them, writes a PNG of at most that size.
# Arguments: the mirva program, the MIME XML, the thumbnailer entry, the shipped examples.
set -uo pipefail
mirva=$(realpath "$1")
xml=$(realpath "$2")
entry=$(realpath "$3")
examples=$(realpath "$4")
for tool in update-mime-database xdg-mime mimetype gio snapconv tapeconv python3 pngcheck; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
checked=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}

# The MIME database of this XML alone, beside the system's.
mkdir -p "$work/data/mime/packages" "$work/files" "$work/bin"
cp "$xml" "$work/data/mime/packages/"
update-mime-database "$work/data/mime" 2>/dev/null || fail "update-mime-database refused the XML"
export XDG_DATA_HOME=$work/data XDG_DATA_DIRS=$work/data:/usr/share
# The entry names the program without a folder, as an installed one is found on the PATH.
ln -s "$mirva" "$work/bin/mirva"
export PATH=$work/bin:$PATH

# One file of every kind, holding the test card, made by tools other than mirva where there are.
cd "$work/files" || exit 1
cp "$examples/testcard.scr" "$examples/testcard.sna" .
mirva testcard.scr card.tap
snapconv testcard.sna card.z80 >/dev/null 2>&1
cp card.z80 card.slt
snapconv testcard.sna card.szx >/dev/null 2>&1
tapeconv card.tap card.tzx
python3 - <<'PY'
import struct
tap = open("card.tap", "rb").read()
data = tap[23:23 + 6914]
def block(tag, body):
    return tag + struct.pack("<I", len(body)) + body
open("card.pzx", "wb").write(block(b"PZXT", b"\x01\x00") + block(
    b"DATA", struct.pack("<IHBB4H", len(data) * 8, 945, 2, 2, 855, 855, 1710, 1710) + data))
screen = open("testcard.scr", "rb").read()
sp = bytearray(38)
sp[0:2] = b"SP"
sp[34] = 1
open("card.sp", "wb").write(bytes(sp) + screen)
# A SIT snapshot carries the ROM after its 28 bytes of registers; the ROM's first bytes.
sit = bytearray(28 + 16384)
sit[27] = 1
sit[28:36] = bytes([0xF3, 0xAF, 0x11, 0xFF, 0xFF, 0xC3, 0xCB, 0x11])
open("card.sit", "wb").write(bytes(sit) + screen + bytes(49152 - 6912))
PY
declare -A types=(
    [testcard.scr]=image/x-spectrum-scr [card.tap]=application/x-spectrum-tap
    [card.tzx]=application/x-spectrum-tzx [card.pzx]=application/x-spectrum-pzx
    [testcard.sna]=application/x-spectrum-sna [card.sp]=application/x-spectrum-sp
    [card.sit]=application/x-spectrum-sit [card.z80]=application/x-spectrum-z80
    [card.slt]=application/x-spectrum-slt [card.szx]=application/x-spectrum-szx
)
exec_line=$(sed -n 's/^Exec=//p' "$entry")
mime_types=$(sed -n 's/^MimeType=//p' "$entry")
for file in "${!types[@]}"; do
    checked=$((checked + 1))
    type=${types[$file]}
    [[ -s $file ]] || { fail "$file was not made"; continue; }
    for desktop in X-Generic GNOME; do
        got=$(XDG_CURRENT_DESKTOP=$desktop xdg-mime query filetype "$file")
        [[ $got == "$type" ]] || fail "$file: $type expected, $desktop look-up gives $got"
    done
    [[ ";$mime_types" == *";$type;"* ]] || fail "$type is not in the thumbnailer entry"
    # A magic match names the file under any name; a renamed copy keeps no extension.
    if sed -n "\|type=\"$type\"|,\|</mime-type>|p" "$xml" | grep -q '<magic'; then
        cp "$file" unnamed.bin
        got=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype unnamed.bin)
        [[ $got == "$type" ]] || fail "$file without its extension: $type expected, got $got"
    fi
    for size in 128 1024; do
        # GNOME names a new output file; tumbler makes it first, empty, and reads it after.
        for output in "$work/out-$size-$file.png" "$work/made-$size-$file.png"; do
            [[ $output == */made-* ]] && : >"$output"
            command=${exec_line//%i/$(printf %q "$PWD/$file")}
            command=${command//%o/$(printf %q "$output")}
            command=${command//%s/$size}
            eval "$command" || { fail "$command failed"; continue; }
            # The width and height: big-endian 32-bit numbers at 16 and 20.
            read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$output")
            if ((width > size || height > size || width < size * 3 / 4 && size < 320)); then
                fail "$file at $size: ${width}x$height"
            fi
            pngcheck -q "$output" >/dev/null || fail "$file at $size: pngcheck refuses it"
        done
    done
done
# A StuffIt archive keeps its own type.
printf 'SIT!\0\0\0\0rLau' >archive.sit
for desktop in X-Generic GNOME; do
    got=$(XDG_CURRENT_DESKTOP=$desktop xdg-mime query filetype archive.sit)
    [[ $got == application/x-stuffit ]] || fail "a StuffIt archive: $desktop look-up gives $got"
done
((checked == 10)) || fail "$checked kinds checked"
echo "$checked kinds checked, $failures failures"
((failures == 0))
