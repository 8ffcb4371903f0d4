#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every route once under valgrind (each source kind to each allowed destination, the
# viewer without a display, and the refusals) and fails on any error valgrind reports.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${MIRVA_BUILD_DIR:-build}
cmake --build "$build" -j"$(nproc)" --target mirva >/dev/null
mirva=$(realpath "$build/mirva")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/testcard.scr examples/testcard.sna "$work/"
cd "$work"
head -c 38 /dev/zero >card.sp && cat testcard.scr >>card.sp
head -c 16412 /dev/zero >card.sit && cat testcard.scr >>card.sit
"$mirva" testcard.scr card.tap
"$mirva" testcard.scr card.gif
"$mirva" testcard.scr card.pcx
snapconv testcard.sna card.z80 >/dev/null 2>&1
cp card.z80 card.slt
/usr/bin/convert card.gif -interlace PNG card.png
/usr/bin/convert card.gif -resize 600x450 -interlace JPEG card.jpg
/usr/bin/convert card.gif -resize 300x300 card.wide.gif
cp testcard.scr card.scr
cp testcard.sna card.sna
# Disks: a TR-DOS image and archive with the screen as CODE 16384,6912, and a +3 disk made by
# libdsk and cpmtools holding it with its PLUS3DOS header.
python3 - <<'EOF_DISKS'
screen = open("testcard.scr", "rb").read()
entry = b"title   C" + (16384).to_bytes(2, "little") + (6912).to_bytes(2, "little") + bytes([27])
trd = bytearray(4096)
trd[0:16] = entry + bytes([0, 1])
trd[0x8E7] = 0x10
open("card.trd", "wb").write(bytes(trd) + screen + bytes(27 * 256 - 6912))
scl = b"SINCLAIR" + bytes([1]) + entry + screen + bytes(27 * 256 - 6912)
open("card.scl", "wb").write(scl + (sum(scl) & 0xFFFFFFFF).to_bytes(4, "little"))
header = b"PLUS3DOS\x1a\x01\x00" + (128 + 6912).to_bytes(4, "little") + bytes([3])
header += (6912).to_bytes(2, "little") + (16384).to_bytes(2, "little") + bytes(2)
header += bytes(127 - len(header))
open("title.bin", "wb").write(header + bytes([sum(header) & 0xFF]) + screen)
EOF_DISKS
dskform -type edsk -format pcw180 card.dsk >/dev/null 2>&1
cpmcp -f pcw -T edsk card.dsk title.bin 0:title

# The viewers must find no display here.
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER
runs=0
failures=0
check() {  # expected exit status, arguments...
    local expected=$1
    shift
    local status=0
    # A session of its own, without a controlling terminal for the terminal viewer to use.
    setsid -w valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
        "$mirva" "$@" 2>valgrind.err >/dev/null || status=$?
    runs=$((runs + 1))
    if [[ $status -ne $expected ]]; then
        echo "valgrind: mirva $* exited $status, expected $expected"
        cat valgrind.err
        failures=$((failures + 1))
    fi
    rm -f out.*
}
for source in scr tap sp sna sit z80 slt; do
    for destination in scr tap gif pcx; do
        check 0 -b "card.$source" "out.$destination"
    done
done
for source in trd scl dsk; do
    for destination in scr gif; do
        check 0 "card.$source" "out.$destination"
    done
done
for source in gif pcx png jpg; do
    for destination in scr tap; do
        check 0 -i "card.$source" "out.$destination"
    done
done
check 0 --resize card.wide.gif out.scr
# Thumbnails, averaged below a whole scale and indexed at one, and into an empty file.
check 0 --thumbnail=128 card.sna out.png
check 0 --thumbnail=1024 card.z80 out.png
: >out.png
check 0 --thumbnail=256 card.scr out.png
# What was read, from a disk, a picture, a snapshot in an archive and a tape.
check 0 --info=json card.dsk
check 0 --info card.png
python3 -c 'import zipfile; zipfile.ZipFile("card.zip", "w").write("card.z80")'
check 0 --info=json card.zip
check 0 --info card.tap
# The viewers with no display to open, and the refusals.
check 1 card.sna
check 1 card.gif
check 1 card.gif out.pcx
check 1 card.png
check 1 card.jpg
check 1 card.scr out.sna
check 1 card.scr card.gif
check 1 missing.scr out.scr
check 1 -b -b card.scr
check 1
head -c 100 card.gif >short.gif && check 1 short.gif out.scr
head -c 100 card.pcx >short.pcx && check 1 short.pcx out.scr
head -c 100 card.z80 >short.z80 && check 1 short.z80 out.scr
head -c 100 card.tap >short.tap && check 1 short.tap out.scr
head -c 3000 card.dsk >short.dsk && check 1 short.dsk out.scr
echo "valgrind: $((runs - failures)) passed, $failures failed"
((failures == 0))
