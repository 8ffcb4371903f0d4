#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Loads every test tape of tests/data/loaders (or the tapes named) side by side with mirva
# (`mirva --load TAPE OUT.scr`) and with SkoolKit's tap2sna.py (from the folder given), RUNS
# times each (3 unless given), and prints for each tape the median and the maximum wall time of
# each program from process start and the median processor time (milliseconds), whether each
# gave the tape's screen, and the ratios of the medians (SkoolKit's over mirva's); then the
# median of the medians and the maximum over all tapes.
# SkoolKit runs on the machine that tapes.txt names and stops at the address where the program
# waits once it has finished (without it, it stops when the tape has run out and the program
# counter is in RAM, before a screen is unscrambled or drawn), with IN A,(0xFE) in 0x4000-0x7FFF
# and IN A,(C) reading the tape (it ignores both by default; rem_reversed.tap needs them); tapes
# named that are not listed there run on a 48K with SkoolKit's own rule, and their screens are
# only compared between the two ("got": SkoolKit gave one where mirva gave none). mirva extracts
# the screen of SkoolKit's snapshot outside the timing. LOAD_OPTION replaces --load (set it empty
# to time mirva's choice between a screen block and a load).
# Usage: bench/load-bench.sh MIRVA SKOOLKIT_FOLDER [RUNS [TAPE...]]
set -uo pipefail
if (($# < 2)); then
    sed -n '2,17p' "$0" >&2
    exit 2
fi
mirva=$(realpath "$1")
skoolkit=$(realpath "$2")
runs=${3:-3}
load_option=(--load)
[[ -v LOAD_OPTION ]] && read -r -a load_option <<<"$LOAD_OPTION"
shift $(($# < 3 ? $# : 3))
tapes_folder="$(cd "$(dirname "$0")/../tests/data/loaders" && pwd)"
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

declare -A machine hold
while read -r name kind address; do
    [[ $name == \#* || -z $name ]] && continue
    machine[$name]=$kind
    hold[$name]=$address
done <"$tapes_folder/tapes.txt"
if (($# > 0)); then
    tapes=("$@")
else
    tapes=()
    for name in "${!machine[@]}"; do
        tapes+=("$tapes_folder/$name")
    done
    mapfile -t tapes < <(printf '%s\n' "${tapes[@]}" | sort)
fi

# timed OUTPUT COMMAND...: runs the command, its output to OUTPUT.log; prints its wall time and
# its processor time (user and system), in milliseconds.
timed() {
    local output=$1 TIMEFORMAT="%3R %3U %3S"
    shift
    { time "$@" >"$output.log" 2>&1; } 2>"$output.time"
    awk '{ printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000 }' "$output.time"
}

# statistics TIMES...: the median and the maximum.
statistics() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%d %d\n", m, v[NR] }'
}

# verdict SCREEN EXPECTED: "yes" when the screen is the expected one, "no" when another, "none"
# when there is none.
verdict() {
    if [[ ! -s $1 ]]; then
        echo none
    elif cmp -s "$1" "$2"; then
        echo yes
    else
        echo no
    fi
}

simulator=python
(cd "$skoolkit" && python3 -c 'import skoolkit.csimulator' 2>/dev/null) && simulator=C
echo "load-bench: $runs runs a tape; $(python3 "$skoolkit/tap2sna.py" --version 2>&1) ($simulator" \
    "simulator); load average $(cut -d' ' -f1-3 /proc/loadavg)"
# row NAME MIRVA_SCREEN SKOOLKIT_SCREEN then, for mirva and then SkoolKit, the median and the
# maximum wall time and the median processor time: one line of the table, with the ratios of the
# medians.
row() {
    awk -v name="$1" -v ms="$2" -v ss="$3" -v mm="$4" -v mx="$5" -v mp="$6" -v sm="$7" \
        -v sx="$8" -v sp="$9" 'function ratio(a, b) { return b > 0 ? sprintf("%.0f", a / b) : "-" }
        BEGIN { printf "%-20s %7d %7d %7d %5s   %7d %7d %7d %5s   %6s %6s\n", name, mm, mx, mp,
                ms, sm, sx, sp, ss, ratio(sm, mm), ratio(sp, mp) }'
}
printf '%-20s %29s %5s   %29s %5s   %13s\n' "" "mirva: wall median, max, cpu" screen \
    "SkoolKit: wall median, max, cpu" screen "ratio wall, cpu"
mirva_all=() skoolkit_all=() mirva_highest=() skoolkit_highest=() mirva_cpu=() skoolkit_cpu=()
for tape in "${tapes[@]}"; do
    name=$(basename "$tape")
    stem=${name%.*}
    options=(-c "machine=${machine[$name]:-48}")
    expected=""
    if [[ -n ${hold[$name]:-} ]]; then
        options+=(-s "${hold[$name]}" -c in-flags=5)
        expected="$(dirname "$tape")/$stem.scr"
    fi
    mirva_times=() skoolkit_times=() mirva_processor=() skoolkit_processor=()
    for ((run = 1; run <= runs; run++)); do
        rm -f "$work/$stem".*
        read -r wall processor < <(timed "$work/$stem.mirva" \
            "$mirva" "${load_option[@]}" "$tape" "$work/$stem.mirva.scr")
        mirva_times+=("$wall")
        mirva_processor+=("$processor")
        read -r wall processor < <(timed "$work/$stem.sk" python3 "$skoolkit/tap2sna.py" \
            "${options[@]}" "$tape" "$work/$stem.z80")
        skoolkit_times+=("$wall")
        skoolkit_processor+=("$processor")
        "$mirva" "$work/$stem.z80" "$work/$stem.sk.scr" 2>/dev/null
    done
    if [[ -n $expected ]]; then
        mirva_screen=$(verdict "$work/$stem.mirva.scr" "$expected")
        skoolkit_screen=$(verdict "$work/$stem.sk.scr" "$expected")
    else  # Nothing to expect: whether SkoolKit's screen is mirva's.
        mirva_screen=-
        [[ -s $work/$stem.mirva.scr ]] || mirva_screen=none
        skoolkit_screen=$(verdict "$work/$stem.sk.scr" "$work/$stem.mirva.scr")
        [[ $mirva_screen == none && $skoolkit_screen == no ]] && skoolkit_screen=got
    fi
    read -r mirva_median mirva_maximum < <(statistics "${mirva_times[@]}")
    read -r skoolkit_median skoolkit_maximum < <(statistics "${skoolkit_times[@]}")
    read -r mirva_processor_median _ < <(statistics "${mirva_processor[@]}")
    read -r skoolkit_processor_median _ < <(statistics "${skoolkit_processor[@]}")
    mirva_all+=("$mirva_median") skoolkit_all+=("$skoolkit_median")
    mirva_highest+=("$mirva_maximum") skoolkit_highest+=("$skoolkit_maximum")
    mirva_cpu+=("$mirva_processor_median") skoolkit_cpu+=("$skoolkit_processor_median")
    row "$name" "$mirva_screen" "$skoolkit_screen" "$mirva_median" "$mirva_maximum" \
        "$mirva_processor_median" "$skoolkit_median" "$skoolkit_maximum" \
        "$skoolkit_processor_median"
    if [[ $mirva_screen == none ]]; then
        echo "  mirva: $(tail -n 1 "$work/$stem.mirva.log")"
    fi
    if [[ $skoolkit_screen == none ]]; then
        echo "  SkoolKit: $(grep -a -o -E 'ERROR:.*|Simulation stopped.*' "$work/$stem.sk.log" |
            tail -n 1)"
    fi
done
# Over all tapes: the median of the medians, the maximum of the maxima.
read -r mirva_median _ < <(statistics "${mirva_all[@]}")
read -r skoolkit_median _ < <(statistics "${skoolkit_all[@]}")
read -r _ mirva_maximum < <(statistics "${mirva_highest[@]}")
read -r _ skoolkit_maximum < <(statistics "${skoolkit_highest[@]}")
read -r mirva_processor_median _ < <(statistics "${mirva_cpu[@]}")
read -r skoolkit_processor_median _ < <(statistics "${skoolkit_cpu[@]}")
row "all tapes" "" "" "$mirva_median" "$mirva_maximum" "$mirva_processor_median" \
    "$skoolkit_median" "$skoolkit_maximum" "$skoolkit_processor_median"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
