#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the fish completion: options, then names of the kinds that fit each position; and that
# the zsh completion parses. Skipped (77) where fish or zsh is not installed.
set -uo pipefail
fish_completion=$(realpath "$1")
zsh_completion=$(realpath "$2")
command -v fish >/dev/null && command -v zsh >/dev/null || exit 77
zsh -n "$zsh_completion" || { echo "the zsh completion does not parse"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch a.scr b.GIF c.pcx d.z80 e.txt f.tap g.png h.TZX k.zip n.JPEG
mkdir sub
failures=0
expect() {  # expected, line
    local got
    got=$(fish --no-config -c "source '$fish_completion'; complete -C '$2'" | cut -f1 | sort | tr "\n" " ")
    if [[ $got != "$1" ]]; then
        echo "completing '$2': expected '$1', got '$got'"
        failures=$((failures + 1))
    fi
}
expect "a.scr b.GIF c.pcx d.z80 f.tap g.png h.TZX k.zip n.JPEG sub/ " "mirva "
expect "a.scr f.tap sub/ " "mirva -b n.JPEG "
expect "a.scr b.GIF c.pcx f.tap g.png sub/ " "mirva --scale=2 d.z80 "
expect "" "mirva d.z80 out.gif "
expect "--dither=atkinson --dither=floyd --dither=none --dither=ordered " "mirva --dither="
expect "--border --dither --flash --help --info --into --load --resize --scale --terminal --thumbnail --to --version " "mirva --"
# --to makes every file a source and offers the kinds written; --info takes one source alone.
expect "a.scr b.GIF c.pcx d.z80 f.tap g.png h.TZX k.zip n.JPEG sub/ " "mirva --to=png a.scr d.z80 "
expect "--to=gif --to=pcx --to=png --to=scr --to=tap " "mirva --to="
expect "--into=sub/ " "mirva --to=png --into="
expect "--info=json " "mirva --info="
expect "" "mirva --info d.z80 "
expect "--border --dither --flash --help --load --resize --scale --terminal --thumbnail --version " "mirva --to=gif --into=sub --"
((failures == 0))
