#!/usr/bin/env bash
# Runs a test program as an ordinary user, so that permissions are enforced: as root (where tests
# often run) it copies the program, and every file the test's environment names, where that user
# can reach them and drops to "nobody" with setpriv; as anyone else it runs the program as it is.
# The source and build folders may lie where nobody cannot enter (a clone under /root), so the run
# reads nothing from them.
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
# The offscreen screen's description, named in QT_QPA_PLATFORM as "configfile=PATH".
platform=${QT_QPA_PLATFORM:-}
if [[ "$platform" =~ configfile=([^:]*) ]]; then
    cp "${BASH_REMATCH[1]}" "$scratch/screen.json"
    platform=${platform/configfile=${BASH_REMATCH[1]}/configfile=$scratch/screen.json}
fi
mkdir "$scratch/home" "$scratch/home/state" "$scratch/home/tmp"
chmod 755 "$scratch"
chown -R nobody "$scratch/home"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/home" XDG_STATE_HOME="$scratch/home/state"
export TMPDIR="$scratch/home/tmp" QT_QPA_PLATFORM="$platform"
export LSAN_OPTIONS="suppressions=$scratch/lsan.supp"
cd "$scratch/home"
setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all \
    "$scratch/$(basename "$program")" "$@"
