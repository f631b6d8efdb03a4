#!/usr/bin/env bash
# The bash completion offers the options that may follow what is typed, folders for FOLDER and,
# for a rename, files too, both on its own and with bash-completion's helpers loaded, where they
# are installed.
#   check_completion.sh COMPLETION_FILE
set -euo pipefail
completion=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/Holiday photos" "$scratch/Hobbies" "$scratch/-drafts"
touch "$scratch/Homework.txt"
cd "$scratch"

helpers=/usr/share/bash-completion/bash_completion
failed=0

# The candidates for the command line given as words, the last one being completed, sorted and
# each followed by a bar.
candidates() {
    local with_helpers=$1
    shift
    bash --norc --noprofile -c '
        with_helpers=$1 completion=$2
        shift 2
        [ -n "$with_helpers" ] && source "$with_helpers"
        source "$completion"
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        _tolvane
        for candidate in "${COMPREPLY[@]}"; do printf "%s|\n" "$candidate"; done | sort' \
        _ "$with_helpers" "$completion" "$@"
}

check() {
    local expected=$1 actual with_helpers
    shift
    for with_helpers in "" "$helpers"; do
        [ -z "$with_helpers" ] || [ -f "$with_helpers" ] || continue
        actual=$(candidates "$with_helpers" "$@" | tr -d '\n')
        if [ "$actual" != "$expected" ]; then
            echo "FAILED${with_helpers:+ with bash-completion}: '$*' offers '$actual', not '$expected'"
            failed=1
        fi
    done
}

check "--color|--dry-run|--exclude|--find|--first|--help|--ignore-case|--include|--json|--regex|--replace|--reverse|--sort|--start|--step|--undo-in-window|--undo|--up-to-stop|--version|--yes|-h|-i|-n|-y|" tolvane -
check "--color|--exclude|--first|--ignore-case|--include|--json|--regex|--replace|--reverse|--sort|--start|--step|-i|" tolvane --find a --dry-run -
check "--color|--dry-run|--exclude|--find|--first|--ignore-case|--include|--json|--regex|--reverse|--sort|--start|--step|--up-to-stop|--yes|-i|-n|-y|" tolvane --find a --replace b -
check "--color|--exclude|--find|--first|--ignore-case|--include|--json|--regex|--reverse|--sort|--start|--step|-i|" tolvane --find a --replace b --up-to-stop -
check "--dry-run|" tolvane --find a --replace b --d
check "" tolvane --find ""
check "" tolvane --find a --replace ""
check "" tolvane --find a --replace b --regex --start ""
check "always|auto|" tolvane --find a --replace b --color a
check "mtime|name|size|taken|" tolvane --find a --replace b --sort ""
check "" tolvane --find a --replace b --include ""
# A second --find takes a second --replace.
check "--replace|" tolvane --find a --replace b --find c --rep
check "--find|--first|" tolvane --find a --replace b --find c --replace d --fi
check "--dry-run|--json|-n|" tolvane --undo -
check "--json|" tolvane --undo --dry-run -
check "" tolvane --undo-in-window -
check "" tolvane --undo --dry-run ""
check "Hobbies|Holiday photos|" tolvane Ho
check "Hobbies|Holiday photos|Homework.txt|" tolvane --find a --replace b -n Ho
check "-drafts|" tolvane --find a --replace b -- -
# Short options: a short one given stands for its long twin, and "--" asks for long ones only.
check "--color|--exclude|--find|--first|--ignore-case|--include|--json|--regex|--reverse|--sort|--start|--step|-i|" tolvane --find a --replace b -y -
check "--color|--exclude|--find|--first|--include|--json|--regex|--reverse|--sort|--start|--step|" tolvane --find a --replace b -n -i -
check "--color|--exclude|--find|--first|--include|--json|--regex|--reverse|--sort|--start|--step|" tolvane --find a --replace b -y --ignore-case -
check "--dry-run|--exclude|--find|--first|--include|--json|--regex|--reverse|--sort|--start|--step|--up-to-stop|--yes|" tolvane --find a --replace b -i --color always --
check "--json|" tolvane --undo -n -
# --color=WHEN: bash gives "--color=al" as the words --color, = and al.
check "always|auto|never|" tolvane --find a --replace b --color =
check "always|auto|" tolvane --find a --replace b --color = a
check "never|" tolvane --find a --replace b -y --color = n
check "Hobbies|Holiday photos|Homework.txt|" tolvane --find a --replace b --color = always Ho
[ "$failed" -eq 0 ] && echo "completion offers what may follow"
exit "$failed"
