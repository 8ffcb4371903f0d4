#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Measures the fit and each dithering mode on the photos scikit-image ships (the tables of
# the README's Dithering section), floyd against a slow search with the legibility of text and
# pixel art, and remakes the pictures: one photo beside its screen in each mode, and the top of
# the page of text and of the pixel art beside floyd, floyd as it was before its search, and
# atkinson, at twice the size so that the pixels show.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${MIRVA_BUILD_DIR:-build-release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMIRVA_BUILD_BENCHMARKS=ON \
    -DMIRVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target dither_quality >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 bench/dither_quality.py "$build/bench/dither_quality" "$work"
photo=${1:-astronaut}
for mode in source none floyd atkinson ordered remap; do
    picture=$work/$photo-$mode.ppm
    [[ $mode == source ]] && picture=$work/$photo.ppm
    convert "$picture" -filter point -resize 200% -strip -define png:exclude-chunk=date,time \
        "docs/dither-$mode.png"
done
echo "wrote docs/dither-{source,none,floyd,atkinson,ordered,remap}.png from $photo"
(cd bench && /usr/bin/python3 dither_search.py "../$build/bench/dither_quality" "$work/search")
for picture in text pixel-art; do
    for mode in source floyd plain atkinson; do
        from=$work/search/$picture-$mode.ppm
        [[ $mode == source ]] && from=$work/search/$picture.ppm
        convert "$from" -crop 128x64+0+0 +repage -filter point -resize 200% -strip \
            -define png:exclude-chunk=date,time "docs/legible-$picture-$mode.png"
    done
done
echo "wrote docs/legible-{text,pixel-art}-{source,floyd,plain,atkinson}.png"
