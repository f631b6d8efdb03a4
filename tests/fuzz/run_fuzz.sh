#!/usr/bin/env bash
# Fuzzes the name rules and the plan, then the undo journal's records, each for a while, with the
# fuzz targets of a clang sanitizer build.
# Usage: run_fuzz.sh <folder of the fuzz targets> <scratch folder> <seconds>
set -euo pipefail
targets_dir=$1
scratch=$2
seconds=$3
mkdir -p "$scratch"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for target in fuzz_name_rules fuzz_journal_records; do
    mkdir -p "$scratch/corpus-$target"
    status=0
    "$targets_dir/$target" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
        "$scratch/corpus-$target" >"$scratch/$target.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$scratch/$target.log"
        echo "FAILED: $target found an input that breaks a property or crashes (exit $status)"
        exit 1
    fi
    echo "$target:"
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss)' "$scratch/$target.log"
done
