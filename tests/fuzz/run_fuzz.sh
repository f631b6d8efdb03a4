#!/usr/bin/env bash
# Builds the fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes
# the name rules and the plan for a while.
# Usage: run_fuzz.sh <source folder> <scratch folder> <seconds>
set -euo pipefail
source_dir=$1
build=$2
seconds=$3
# Light optimisation and line tables only: the build is quick and a finding still names its line.
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DTOLVANE_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_name_rules
mkdir -p "$build/corpus"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
"$build/tests/fuzz/fuzz_name_rules" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
    "$build/corpus" >"$build/fuzz.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 60 "$build/fuzz.log"
    echo "FAILED: the fuzzer found an input that breaks a property or crashes (exit $status)"
    exit 1
fi
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss)' "$build/fuzz.log"
