#!/usr/bin/env bash
# Runs a test program as an ordinary user, so that permissions are enforced: as root (where tests
# often run) it copies the program where that user can reach it and drops to "nobody" with
# setpriv; as anyone else it runs the program as it is.
set -euo pipefail
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi
scratch=$(mktemp -d /tmp/tolvane-unprivileged-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
cp "$program" "$scratch/"
cp "${LSAN_SUPPRESSIONS:-/dev/null}" "$scratch/lsan.supp"
mkdir "$scratch/home"
chmod 755 "$scratch"
chown -R nobody "$scratch/home"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/home"
export LSAN_OPTIONS="suppressions=$scratch/lsan.supp"
cd "$scratch/home"
setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all \
    "$scratch/$(basename "$program")" "$@"
