#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes
# the name rules and the plan, then the undo journal's records, each for a while.
# Usage: run_fuzz.sh <source folder> <scratch folder> <seconds>
set -euo pipefail
source_dir=$1
build=$2
seconds=$3
# Light optimisation, line tables only and one translation unit per library: the build is quick
# and a finding still names its line.
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DTOLVANE_FUZZ=ON >/dev/null
targets=(fuzz_name_rules fuzz_journal_records)
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in "${targets[@]}"; do
    mkdir -p "$build/corpus-$target"
    status=0
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
        "$build/corpus-$target" >"$build/$target.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$build/$target.log"
        echo "FAILED: $target found an input that breaks a property or crashes (exit $status)"
        exit 1
    fi
    echo "$target:"
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss)' "$build/$target.log"
done
