#!/usr/bin/env bash
# Builds the Debian package from a release build, installs it into a scratch root and checks that
# the binary, the desktop entry and the icons are where desktops look, and that the binary starts.
# Usage: check_package.sh <source folder> <scratch folder>
set -euo pipefail
source_dir=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
build="$scratch/build"
root="$scratch/root"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tolvane
(cd "$build" && cpack -G DEB >/dev/null)
package=$(ls "$build"/tolvane_*.deb)
echo "built $(basename "$package")"

info=$(dpkg-deb --info "$package")
grep -q 'Depends:.*libqt6widgets6' <<<"$info" || fail "the package does not depend on Qt: $info"
dpkg-deb -x "$package" "$root"
for file in usr/bin/tolvane usr/share/applications/tolvane.desktop \
    usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/tolvane.png; do
    [ -f "$root/$file" ] || fail "expected $file in the package; it holds: $(cd "$root" && find . -type f)"
done
desktop-file-validate "$root/usr/share/applications/tolvane.desktop" ||
    fail "the desktop entry does not validate"

# The installed binary starts and keeps running until it is stopped.
home="$scratch/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
status=0
(cd "$scratch" && HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" \
    QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/tolvane") || status=$?
[ "$status" -eq 124 ] || fail "the installed binary ended with $status instead of running"
echo "package installs and starts"
