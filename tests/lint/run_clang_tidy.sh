#!/usr/bin/env bash
# Runs clang-tidy on the program's sources with the checks of .clang-tidy, which makes every finding
# an error; headers are checked where they belong to the program's own folders, never the build folder.
# Usage: run_clang_tidy.sh <source folder> <build folder with compile_commands.json>
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$2
folders='app|engine|engine/undo|messages|platform|platform/volumes|settings|ui'
mapfile -t files < <(find "$source_dir" -regextype posix-extended \
    -regex "$source_dir/($folders)/[^/]+\.cpp" | sort)
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$tidy" -quiet -p "$build" -j "$(nproc)" \
    -header-filter="^$source_dir/($folders)/[^/]+\\.h\$" "${files[@]}" >"$log" 2>&1 || status=$?
# Only the findings, without colours: the counts of suppressed warnings in system headers are noise.
sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^clang-tidy(-[0-9]+)? ' || true
if [ "$status" -ne 0 ]; then
    echo "FAILED: clang-tidy found what is listed above in ${#files[@]} files"
    exit 1
fi
echo "clang-tidy: ${#files[@]} files, no finding"
