#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The committed test tapes with loaders of their own are what their sources make: make_tapes.py
# run again writes the same bytes; and an independent reader (Fuse's tzxlist) reads every block
# of every tape, each ROM block's checksum correct but for the one block with a 16-bit sum.
set -uo pipefail
folder=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
if ! command -v pasmo >/dev/null || ! command -v tzxlist >/dev/null; then
    echo "pasmo or tzxlist (fuse-emulator-utils) missing"
    exit 1
fi
failures=0
python3 "$folder/make_tapes.py" "$work" || exit 1
count=0
for made in "$work"/*; do
    name=$(basename "$made")
    count=$((count + 1))
    if ! cmp -s "$made" "$folder/$name"; then
        echo "FAILED: $name differs from what make_tapes.py writes"
        failures=$((failures + 1))
    fi
done
if ((count != 25)); then  # Twelve tapes, their twelve screens and the list.
    echo "FAILED: make_tapes.py wrote $count files"
    failures=$((failures + 1))
fi
listed=0
for tape in "$folder"/*.tzx "$folder"/*.tap "$folder"/*.pzx; do
    listed=$((listed + 1))
    listing=$(tzxlist "$tape" 2>&1)
    status=$?
    fails=$(grep -c FAIL <<<"$listing")
    expected_fails=0
    [[ $(basename "$tape") == rem_reversed.tap ]] && expected_fails=1
    if [[ $status -ne 0 || $fails -ne $expected_fails || $listing != *PASS* ]]; then
        echo "FAILED: tzxlist on $(basename "$tape"): $listing" | head -n 5
        failures=$((failures + 1))
    fi
done
echo "$count files compared, $listed tapes listed, $failures failed"
((failures == 0))
