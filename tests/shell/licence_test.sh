#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that every C++ source names its licence on its first line and every script right after
# its "#!" line (or zsh's "#compdef" line, which must stay the first); and that scripts/spdx.sh gives a tree those lines once, however often it runs.
set -uo pipefail
root=$1
spdx=$2
licence="SPDX-License-Identifier: GPL-3.0-or-later"
failures=0
checked=0
fail() {
    echo "$1"
    failures=$((failures + 1))
}

while IFS= read -r file; do
    checked=$((checked + 1))
    [[ $(head -n 1 "$file") == "// $licence" ]] || fail "${file#"$root"/} does not name its licence"
done < <(find "$root"/{src,tests,fuzz,bench,tools} -type f \( -name '*.cpp' -o -name '*.h' \) \
    -not -path '*/data/*' -not -path '*/corpus/*')
while IFS= read -r file; do
    checked=$((checked + 1))
    line=1
    [[ $(head -c 2 "$file") == '#!' || $(head -n 1 "$file") == '#compdef'* ]] && line=2
    [[ $(sed -n "${line}p" "$file") == "# $licence" ]] || fail "${file#"$root"/} does not name its licence"
done < <(find "$root"/{scripts,.ci,tests,fuzz,bench,tools,completions} -type f \
    \( -name '*.sh' -o -name '*.py' -o -path '*/.ci/run' -o -path '*/completions/*' \) \
    -not -path '*/data/*' -not -path '*/corpus/*')
((checked > 100)) || fail "only $checked source files found under $root"

# The script on a tree of its own: a source, a script, a script already named, a data file.
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/base "$tree"/scripts "$tree"/tests/data
printf '#pragma once\n' >"$tree/src/base/a.h"
printf '#!/bin/sh\necho hi\n' >"$tree/scripts/b.sh"
chmod 755 "$tree/scripts/b.sh"
printf '#!/bin/sh\n# %s\n' "$licence" >"$tree/scripts/c.sh"
printf 'data\n' >"$tree/tests/data/d.h"
"$spdx" "$tree" >/dev/null || fail "spdx.sh failed"
[[ $(cat "$tree/src/base/a.h") == "// $licence"$'\n#pragma once' ]] || fail "spdx.sh: C++ source"
[[ $(cat "$tree/scripts/b.sh") == "#!/bin/sh"$'\n'"# $licence"$'\necho hi' ]] || fail "spdx.sh: script"
[[ -x $tree/scripts/b.sh ]] || fail "spdx.sh: a script no longer executable"
[[ $(cat "$tree/tests/data/d.h") == data ]] || fail "spdx.sh: test data changed"
before=$(cd "$tree" && find . -type f -exec md5sum {} + | sort)
[[ $("$spdx" "$tree") == "spdx: 0 files given the licence line" ]] || fail "spdx.sh: a second run"
[[ $(cd "$tree" && find . -type f -exec md5sum {} + | sort) == "$before" ]] ||
    fail "spdx.sh: a second run changed files"

echo "$((checked - failures)) passed, $failures failed"
((failures == 0))
