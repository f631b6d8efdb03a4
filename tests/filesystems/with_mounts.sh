#!/usr/bin/env bash
# Runs a command with one freshly made file system of each kind mounted, the way people meet them:
# exFAT, NTFS and FAT through their FUSE drivers, ext4 on a loop device, and tmpfs.
#
#   with_mounts.sh SCRATCH COMMAND [ARG...]
#
# The images go under SCRATCH. Everything is mounted in a private mount namespace, so nothing is
# ever seen outside. The command gets TOLVANE_MOUNTS: one "kind=directory" line per mount, kinds
# exfat, ntfs, ntfs-windows-names, fat, ext4 and tmpfs. Every mount and loop device is released
# afterwards, whether the command passes, fails or the script is interrupted (a run killed
# outright is cleaned up by the next one), and a release that fails fails the run.
#
# Exits with the command's status; or, with one line saying why, 77 (a CTest skip) when nothing
# can be mounted here, which with CI=true is a failure (1) instead.
set -euo pipefail

cannot_mount() {
    if [ "${CI:-}" = true ]; then
        echo "with_mounts: cannot mount the test file systems: $*" >&2
        exit 1
    fi
    echo "with_mounts: skipped, cannot mount the test file systems: $*"
    exit 77
}

if [ $# -lt 2 ]; then
    echo "usage: $0 SCRATCH COMMAND [ARG...]" >&2
    exit 2
fi

# Waits until no loop device is attached to any of the given images; fails if one still is after
# five seconds.
wait_for_loops_released() {
    local image
    for image in "$@"; do
        for _ in $(seq 50); do
            [ -z "$(losetup --associated "$image" 2>/dev/null)" ] && continue 2
            sleep 0.1
        done
        return 1
    done
}

# The processes whose command line names something under a run's folder: its FUSE drivers.
drivers_of() {
    # Listed before grep starts, so that grep, whose own arguments name the folder, is not.
    local commands=(/proc/[0-9]*/cmdline)
    grep --files-with-matches --no-messages --fixed-strings "$1/" "${commands[@]}" | cut -d/ -f3
    return 0
}

# The drivers of a run killed outright (SIGKILL gives no chance to clean up) keep its mounts and
# loop devices alive in its namespace. Finds such runs under SCRATCH by their owner having gone,
# and unmounts their file systems from inside their namespace, which ends the drivers and frees
# the loop devices.
release_abandoned_runs() {
    local run owner pid target
    for run in "$1"/mounts.*; do
        [ -d "$run" ] || continue
        owner=$(cat "$run/owner" 2>/dev/null || true)
        if [ -n "$owner" ] && [ -r "/proc/$owner/cmdline" ] &&
            tr '\0' ' ' <"/proc/$owner/cmdline" | grep -qF with_mounts; then
            continue # still running
        fi
        for pid in $(drivers_of "$run"); do
            for target in $(findmnt --task "$pid" --raw --noheadings --output TARGET 2>/dev/null |
                grep -F "$run/" || true); do
                nsenter --target "$pid" --mount umount "$(printf '%b' "$target")" 2>/dev/null || true
            done
        done
        wait_for_loops_released "$run"/*.img || true
        rm -rf "$run"
    done
}

# Outside the namespace: check what mounting needs, then start again inside a private one.
if [ "${TOLVANE_MOUNTS_INSIDE:-}" != "$$" ]; then
    [ "$(id -u)" -eq 0 ] || cannot_mount "not running as root"
    [ -c /dev/fuse ] || cannot_mount "no /dev/fuse"
    [ -e /dev/loop-control ] || cannot_mount "no loop devices (/dev/loop-control)"
    for tool in unshare nsenter findmnt losetup mount umount mountpoint mkfs.exfat \
        mount.exfat-fuse mkntfs ntfs-3g mkfs.vfat fusefat mkfs.ext4; do
        command -v "$tool" >/dev/null ||
            cannot_mount "$tool is missing (tools/install-deps test installs it)"
    done
    unshare --mount --propagation private true 2>/dev/null ||
        cannot_mount "no permission to make a private mount namespace"
    mkdir -p "$1"
    release_abandoned_runs "$(realpath "$1")"
    export TOLVANE_MOUNTS_INSIDE=$$
    exec unshare --mount --propagation private -- "$0" "$@"
fi

scratch=$1
shift
mkdir -p "$scratch"
run=$(mktemp -d "$(realpath "$scratch")/mounts.XXXXXX")
echo $$ >"$run/owner"
kinds=(exfat ntfs ntfs-windows-names fat ext4 tmpfs)
command_pid=
mounts=
image=

# shellcheck disable=SC2317 # run by the EXIT trap
release() {
    local status=$? leftover='' kind image
    trap - EXIT INT TERM HUP
    if [ -n "$command_pid" ]; then
        kill -TERM "$command_pid" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$command_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$command_pid" 2>/dev/null || true
        wait "$command_pid" 2>/dev/null || true
    fi
    # Unmounting a FUSE file system ends its driver, also one that crashed.
    for kind in "${kinds[@]}"; do
        umount "$run/$kind" 2>/dev/null || umount --lazy "$run/$kind" 2>/dev/null || true
    done
    # A driver ends once its file system is unmounted; a loop device goes once its file system and
    # the driver holding it have let it go.
    for _ in $(seq 50); do
        [ -z "$(drivers_of "$run")" ] && break
        sleep 0.1
    done
    [ -z "$(drivers_of "$run")" ] || leftover+=" drivers $(drivers_of "$run" | tr '\n' ' ')"
    for image in "$run"/*.img; do
        [ -e "$image" ] || continue
        wait_for_loops_released "$image" || leftover+=" loop device of $(basename "$image")"
    done
    for kind in "${kinds[@]}"; do
        findmnt --mountpoint "$run/$kind" >/dev/null && leftover+=" mount $run/$kind"
    done
    # Never remove files through a mount that is still there.
    [ -z "$leftover" ] && rm -rf "$run"
    if [ -n "$leftover" ]; then
        echo "with_mounts: not released:$leftover" >&2
        [ "$status" -eq 0 ] && status=1
    fi
    exit "$status"
}
trap release EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs a step quietly; when it fails, says which and shows what it printed.
quietly() {
    local log="$run/step.log"
    if ! "$@" >"$log" 2>&1; then
        cannot_mount "$* failed: $(tr '\n' ' ' <"$log")"
    fi
}

# Sets `image` to a new image of `size` megabytes, made with the given mkfs command.
make_image() {
    local size=$2
    image="$run/$1.img"
    shift 2
    truncate --size "${size}M" "$image"
    quietly "$@" "$image"
}

# Attaches an image to a loop device, mounts it with the given command, and detaches the device
# at once: the kernel then frees it by itself when the last user lets go, however this script
# ends.
mount_on_loop() {
    local image=$1 dir=$2 device
    shift 2
    device=$(losetup --find --show "$image") || cannot_mount "no free loop device"
    if ! "$@" "$device" "$dir" >"$run/step.log" 2>&1; then
        losetup --detach "$device" 2>/dev/null || true
        cannot_mount "$* $device failed: $(tr '\n' ' ' <"$run/step.log")"
    fi
    losetup --detach "$device"
}

add_mount() {
    mounts+="$1=$run/$1"$'\n'
}

for kind in "${kinds[@]}"; do
    mkdir "$run/$kind"
done

make_image exfat 8 mkfs.exfat
mount_on_loop "$image" "$run/exfat" mount.exfat-fuse
add_mount exfat "$run/exfat"

make_image ntfs 8 mkntfs --force --quick --quiet
mount_on_loop "$image" "$run/ntfs" ntfs-3g
add_mount ntfs "$run/ntfs"

make_image ntfs-windows-names 8 mkntfs --force --quick --quiet
mount_on_loop "$image" "$run/ntfs-windows-names" ntfs-3g -o windows_names
add_mount ntfs-windows-names "$run/ntfs-windows-names"

# fusefat reads the image file itself.
make_image fat 8 mkfs.vfat
quietly fusefat -o rw+ "$image" "$run/fat"
add_mount fat "$run/fat"

make_image ext4 16 mkfs.ext4 -q -F
mount_on_loop "$image" "$run/ext4" mount -t ext4
add_mount ext4 "$run/ext4"

quietly mount -t tmpfs -o size=16m tolvane-tmpfs "$run/tmpfs"
add_mount tmpfs "$run/tmpfs"

for kind in "${kinds[@]}"; do
    mountpoint -q "$run/$kind" || cannot_mount "$kind is not mounted after its driver started"
done

export TOLVANE_MOUNTS=${mounts%$'\n'}
unset TOLVANE_MOUNTS_INSIDE
# In the background, so that a signal to this script is handled at once.
"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
