#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building mirva needs, builds the program and converts the shipped test card
# snapshot to a GIF picture, a line a step; ends with how to run it and where the picture is.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Runs a step with its output kept aside, shown only if it fails.
step() {  # what, command...
    echo "$1"
    shift
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        echo "example: failed: $*" >&2
        exit 1
    fi
}
step "1/4 Installing the Debian packages the build needs (only those missing)..." \
    scripts/install-deps.sh user
step "2/4 Configuring the build in build/ (the program only, no tests)..." \
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMIRVA_BUILD_TESTS=OFF
step "3/4 Building build/mirva on $(nproc) cores..." cmake --build build -j"$(nproc)" --target mirva
mkdir -p out
rm -f out/testcard.gif
step "4/4 Converting examples/testcard.sna to out/testcard.gif..." \
    build/mirva --scale=2 --border examples/testcard.sna out/testcard.gif
cat <<TEXT
Done in $((SECONDS - started)) s. The picture is $PWD/out/testcard.gif.
Try it yourself:
    build/mirva examples/testcard.sna                 # shows the screen until a key is pressed
    build/mirva examples/testcard.sna out/card.png    # writes it as PNG (never over a file)
    build/mirva --help                                # every option and kind
TEXT
