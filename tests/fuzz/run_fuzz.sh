#!/usr/bin/env bash
# Builds the fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes
# the name rules and the plan for a while.
# Usage: run_fuzz.sh <source folder> <scratch folder> <seconds>
set -euo pipefail
source_dir=$1
build=$2
seconds=$3
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOLVANE_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_name_rules
mkdir -p "$build/corpus"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
"$build/tests/fuzz/fuzz_name_rules" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
    "$build/corpus" 2>&1 | grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss|Done)|ERROR|property|SUMMARY' || true
test "${PIPESTATUS[0]}" -eq 0
