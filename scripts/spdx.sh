#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Names the licence on every source file that does not name it yet: the C++ sources get it as
# their first line, the scripts right after their "#!" line. Running it again changes nothing.
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
licence="SPDX-License-Identifier: GPL-3.0-or-later"

# The C++ sources, and the scripts: shell, Python and whatever starts with "#!".
cxx_sources() {
    find src tests fuzz bench tools -type f \( -name '*.cpp' -o -name '*.h' \) \
        -not -path '*/data/*' -not -path '*/corpus/*' 2>/dev/null | sort
}
scripts() {
    find scripts .ci tests fuzz bench tools completions -type f -not -path '*/data/*' \
        -not -path '*/corpus/*' 2>/dev/null | sort | while IFS= read -r file; do
        case $file in
            *.sh | *.py | completions/*) echo "$file" ;;
            *) [[ $(head -c 2 "$file") == '#!' ]] && echo "$file" ;;
        esac
    done
}

changed=0
# Inserts line after the first `after` lines of file, keeping its mode.
insert() {  # file, after, line
    local file=$1 after=$2 line=$3 temporary
    temporary=$(mktemp "$file.XXXXXX")
    { head -n "$after" "$file"; printf '%s\n' "$line"; tail -n +"$((after + 1))" "$file"; } >"$temporary"
    chmod --reference="$file" "$temporary"
    mv "$temporary" "$file"
    changed=$((changed + 1))
}

while IFS= read -r file; do
    [[ $(head -n 1 "$file") == "// $licence" ]] || insert "$file" 0 "// $licence"
done < <(cxx_sources)
while IFS= read -r file; do
    after=0
    # A "#!" line, and zsh's "#compdef" line, must stay the first.
    [[ $(head -c 2 "$file") == '#!' || $(head -n 1 "$file") == '#compdef'* ]] && after=1
    [[ $(sed -n "$((after + 1))p" "$file") == "# $licence" ]] || insert "$file" "$after" "# $licence"
done < <(scripts)
echo "spdx: $changed files given the licence line"
