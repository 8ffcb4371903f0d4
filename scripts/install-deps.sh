#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages mirva needs, only those missing: with "user", what building and
# running the program needs; without, that and what the tests, checkers and benchmarks need.
set -euo pipefail
user_packages=(
    cmake make g++ pkg-config                     # the compiler and the build
    zlib1g-dev libminizip-dev libdeflate-dev      # gzip and ZIP sources, PNG compression (linked in)
    libsdl2-dev libchafa-dev                      # the window and terminal viewers (opened at run time)
    libspng-dev libspng0 libturbojpeg0-dev libturbojpeg0  # PNG and JPEG sources (opened at run time)
)
developer_packages=(
    clang libclang-rt-14-dev libgtest-dev libbenchmark-dev  # the tests, sanitizers and fuzzers
    clang-format clang-tidy cppcheck valgrind     # the checkers
    imagemagick python3-pil fuse-emulator-utils   # independent readers and writers
    libdsk-utils cpmtools                         # +3 and CPC disk images made by others
    pngcheck optipng giflib-tools                 # PNG and GIF checkers, PNG size reference
    xvfb xdotool x11-utils                        # the viewer's end-to-end test
    tmux xterm fonts-dejavu-core                  # the terminal viewer's tests and its picture
    libgif-dev hyperfine                          # benchmarks against peers
    python3-numpy python3-scipy python3-skimage   # reference scaling, the measure of the dithering
    libspectrum-dev                               # the tape signal compared with Fuse's library (tests)
    pasmo                                         # assembles the loaders of the test tapes
    lintian                                       # the Debian package's check
    shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin  # MIME types, thumbnails
    parallel rsync openssh-server                 # the collection recipe across two hosts
    libz80ex-dev                                  # a second Z80 emulator the core is compared with
    gettext                                       # msgfmt, which compiles the message catalogues
    zsh fish                                      # the completions for them and their test
    bindfs time                                   # a FUSE mount without unnamed files, peak memory
    ccache                                        # the builds of continuous integration share work
)
packages=("${user_packages[@]}")
[[ ${1:-} == user ]] || packages+=("${developer_packages[@]}")
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        missing+=("$package")
done
if ((${#missing[@]})); then
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi
