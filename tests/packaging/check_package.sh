#!/usr/bin/env bash
# Builds the Debian package from a release build, checks it with lintian, installs it into a
# scratch root and checks that the binary, the window's program, the bash completion, the desktop
# entry, the icons, the AppStream metadata, the manual page and Debian's copyright and changelog
# are where they belong and agree on the version, that file managers offer Tolvane on folders
# without it ever becoming the program that opens them, that the binary answers --help,
# --version, --undo and a rename without a display, and that it starts.
# Usage: check_package.sh <source folder> <scratch folder> [<release build folder>]
# The release build is the one the README's commands make (tools/start makes it so, and the test
# command hands it on); without one, the package is built the same way in the scratch folder.
set -euo pipefail
source_dir=$1
scratch=$2
build=${3:-}
rm -rf "$scratch"
mkdir -p "$scratch"
root="$scratch/root"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

if [ -z "$build" ]; then
    build="$scratch/build"
    cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTOLVANE_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" --target tolvane tolvane-window tolvane-documents
# The package is written into the scratch folder, so a shared build keeps nothing of it.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >/dev/null
package=$(ls "$scratch"/package/tolvane_*.deb)
echo "built $(basename "$package")"

info=$(dpkg-deb --info "$package")
grep -q 'Depends:.*libqt6widgets6' <<<"$info" || fail "the package does not depend on Qt: $info"
# Without bash-completion, bash never loads the completion the package installs.
grep -q '^ Recommends:.*bash-completion' <<<"$info" ||
    fail "the package does not recommend bash-completion: $info"
# Errors fail the test; warnings and infos are shown.
lintian --fail-on error "$package" || fail "lintian reports errors"

dpkg-deb -x "$package" "$root"
metainfo=usr/share/metainfo/invalid.tolvane.Tolvane.metainfo.xml
for file in usr/bin/tolvane usr/libexec/tolvane/tolvane-window \
    usr/share/bash-completion/completions/tolvane usr/share/applications/tolvane.desktop \
    usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/tolvane.png \
    "$metainfo" usr/share/man/man1/tolvane.1.gz \
    usr/share/doc/tolvane/copyright usr/share/doc/tolvane/changelog.gz; do
    [ -f "$root/$file" ] || fail "expected $file in the package; it holds: $(cd "$root" && find . -type f)"
done
desktop-file-validate "$root/usr/share/applications/tolvane.desktop" ||
    fail "the desktop entry does not validate"
grep -qx 'Exec=tolvane --undo-in-window' "$root/usr/share/applications/tolvane.desktop" ||
    fail "the desktop entry has no action that undoes the last batch"
python3 "$source_dir/tests/packaging/check_file_managers.py" "$root" "$scratch/file-managers" ||
    fail "the file managers' entries"
appstreamcli validate --no-net "$root/$metainfo" || fail "the AppStream metadata does not validate"
manual=$(zcat "$root/usr/share/man/man1/tolvane.1.gz")
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES 'EXIT STATUS'; do
    grep -qx ".SH $section" <<<"$manual" || fail "the manual page has no $section section"
done

# With no display at all, --help and --version answer and end.
bare=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
help=$("${bare[@]}" "$root/usr/bin/tolvane" --help) || fail "tolvane --help ended with $?"
grep -q '^Usage: tolvane ' <<<"$help" || fail "tolvane --help printed: $help"
version=$("${bare[@]}" "$root/usr/bin/tolvane" --version) || fail "tolvane --version ended with $?"
echo "$version"
# So does --undo, here with an empty journal of its own.
undo=$("${bare[@]}" XDG_STATE_HOME="$scratch/state" "$root/usr/bin/tolvane" --undo) ||
    fail "tolvane --undo ended with $?"
[ "$undo" = "There is no batch to undo." ] || fail "tolvane --undo printed: $undo"
# So does a rename, here a dry run.
mkdir -p "$scratch/album"
touch "$scratch/album/a1"
plan=$("${bare[@]}" "$root/usr/bin/tolvane" --find a --replace b --dry-run "$scratch/album") ||
    fail "tolvane --find a --replace b --dry-run ended with $?"
[ "$plan" = "a1 -> b1" ] || fail "tolvane --find a --replace b --dry-run printed: $plan"
# The window's command line reaches the installed window's program, which says in one line that
# there is no display.
status=0
nodisplay=$("${bare[@]}" "$root/usr/bin/tolvane" "$scratch/album" 2>&1) || status=$?
[ "$status" -eq 1 ] && grep -qx 'tolvane: no display to show the window on (.*)' <<<"$nodisplay" ||
    fail "tolvane FOLDER without a display ended with $status and printed: $nodisplay"

# The program, the package, the changelog and the metadata's newest release name one version.
package_version=$(dpkg-deb --field "$package" Version)
changelog_version=$(zcat "$root/usr/share/doc/tolvane/changelog.gz" | sed -n '1s/^tolvane (\([^)]*\)).*/\1/p')
release_version=$(grep -o -m1 '<release version="[^"]*"' "$root/$metainfo" | cut -d'"' -f2)
[ "$version" = "tolvane $package_version" ] &&
    [ "$changelog_version" = "$package_version" ] && [ "$release_version" = "$package_version" ] ||
    fail "versions differ: program '$version', package $package_version," \
        "changelog $changelog_version, metadata $release_version"

# The installed binary starts and keeps running until it is stopped.
home="$scratch/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
status=0
(cd "$scratch" && HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" \
    XDG_RUNTIME_DIR="$home/run" \
    QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/tolvane") || status=$?
[ "$status" -eq 124 ] || fail "the installed binary ended with $status instead of running"
echo "package installs and starts"
