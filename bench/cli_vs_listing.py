#!/usr/bin/env python3
"""Whole processes on the same folders of 10,000 and 100,000 files: `tolvane --find IMG_
--replace Holiday_ --dry-run FOLDER` against a program that only lists the folder (`ls -f`) and
against Perl's `rename -n` with the same substitution (Debian's package `rename`), which reads the
names from a file prepared beforehand, since 100,000 names do not fit on a command line; and the
same with a regular expression and a group, `tolvane --regex` against `rename -n 's/.../$1/'`.
And on a folder of 2,000 small JPEG images, each with the date it was taken in its EXIF data, a
dry run that names them by that date, `tolvane --regex --find '.*' --replace
'{taken:%Y-%m-%d}_{n:4}{ext}'`, against exiv2's own program reading the same date of the same
files, `exiv2 -g Exif.Photo.DateTimeOriginal FILE...` (Debian's package `exiv2`; without it that
figure is left out).

Each command runs in turns with the others, several times, its standard output going to
/dev/null; the figures are ratios of the medians of the wall-clock times. The last line reads
`cli_vs_ls_100k= cli_vs_perl_rename_10k= cli_vs_perl_rename_100k= cli_regex_vs_perl_rename_100k=
taken_vs_exiv2_2k=`; the line before it gives the medians in milliseconds.

    bench/cli_vs_listing.py [--runs N] [--scratch DIR] PATH/TO/tolvane

Run it on a release build (see the README). The folders are made under --scratch (a temporary
folder by default: the file system there is part of what is measured) and removed afterwards.
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

FIND = "IMG_"
REPLACE = "Holiday_"
PATTERN = r"^IMG_(\d+)"
PATTERN_REPLACE = "Holiday_$1"


def make_folder(parent, count):
    folder = os.path.join(parent, f"f{count}")
    os.mkdir(folder)
    names = [f"IMG_{i:06d}.JPG" for i in range(count)]
    for name in names:
        os.close(os.open(os.path.join(folder, name), os.O_CREAT | os.O_WRONLY, 0o644))
    name_list = os.path.join(parent, f"names{count}.txt")
    with open(name_list, "w", encoding="utf-8") as listed:
        listed.write("".join(name + "\n" for name in names))
    return folder, name_list


# The smallest JPEG image there is (one pixel), after its first marker (SOI).
ONE_PIXEL_JPEG_BODY = bytes.fromhex(
    "ffe000104a46494600010101004800480000ffdb004300030202020202030202020303030304060404040404"
    "080606050609080a0a090809090a0c0f0c0a0b0e0b09090d110d0e0f101011100a0c12131210130f101010ffc900"
    "0b080001000101011100ffcc000600101005ffda0008010100003f00d2cf20ffd9")
TAKEN_COUNT = 2_000
TAKEN_KEY = "Exif.Photo.DateTimeOriginal"


def exif_segment(taken):
    """An APP1 segment whose EXIF data holds only the date the photo was taken."""
    date = taken.encode("ascii") + b"\0"  # 20 bytes
    # Little-endian TIFF: IFD0 at 8 with one entry, the pointer to the EXIF IFD (at 26), which has
    # one entry, DateTimeOriginal, its 20 bytes at 44.
    tiff = b"II*\0" + struct.pack("<I", 8)
    tiff += struct.pack("<H", 1) + struct.pack("<HHII", 0x8769, 4, 1, 26) + struct.pack("<I", 0)
    tiff += struct.pack("<H", 1) + struct.pack("<HHII", 0x9003, 2, len(date), 44)
    tiff += struct.pack("<I", 0) + date
    payload = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(payload) + 2) + payload


def make_photos(parent):
    """A folder of small JPEG files of a few kilobytes, each with its date taken."""
    folder = os.path.join(parent, "photos")
    os.mkdir(folder)
    filler = b"\xff\xfe" + struct.pack(">H", 3000 + 2) + b"x" * 3000  # a comment: a few KB
    names = []
    for i in range(TAKEN_COUNT):
        taken = f"2024:{1 + i % 12:02d}:{1 + i % 28:02d} {i % 24:02d}:{i % 60:02d}:{(i * 7) % 60:02d}"
        name = f"IMG_{i:04d}.JPG"
        with open(os.path.join(folder, name), "wb") as photo:
            photo.write(b"\xff\xd8" + exif_segment(taken) + filler + ONE_PIXEL_JPEG_BODY)
        names.append(name)
    return folder, names


def timed(command, cwd, stdin_path=None):
    """Wall-clock seconds of one run; the run must succeed."""
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        finished = subprocess.run(command, cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, check=False)
        elapsed = time.perf_counter() - start
    finally:
        if stdin_path:
            stdin.close()
    if finished.returncode != 0:
        sys.exit(f"{' '.join(command)} ended with {finished.returncode}: "
                 f"{finished.stderr.decode(errors='replace')}")
    return elapsed


def perl_rename():
    """Perl's rename, as Debian's package `rename` installs it."""
    program = shutil.which("rename")
    if not program:
        sys.exit("Perl's rename is missing: apt-get install rename")
    version = subprocess.run([program, "-V"], capture_output=True, text=True, check=False)
    if "File::Rename" not in version.stdout + version.stderr:
        sys.exit(f"{program} is not Perl's rename (File::Rename): apt-get install rename")
    return program


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n", maxsplit=1)[0])
    parser.add_argument("tolvane", help="the tolvane program of a release build")
    parser.add_argument("--runs", type=int, default=11, help="runs of each command (11)")
    parser.add_argument("--scratch", help="where to make the folders (a temporary folder)")
    arguments = parser.parse_args()
    tolvane = os.path.abspath(arguments.tolvane)
    rename = perl_rename()

    scratch = tempfile.mkdtemp(prefix="tolvane-bench-", dir=arguments.scratch)
    try:
        medians = {}
        for count in (10_000, 100_000):
            folder, name_list = make_folder(scratch, count)
            commands = {
                "cli": ([tolvane, "--find", FIND, "--replace", REPLACE, "--dry-run", folder],
                        None),
                "ls": (["ls", "-f", folder], None),
                "perl": ([rename, "-n", f"s/{FIND}/{REPLACE}/"], name_list),
                "cli_regex": ([tolvane, "--regex", "--find", PATTERN, "--replace", PATTERN_REPLACE,
                               "--dry-run", folder], None),
                "perl_regex": ([rename, "-n", f"s/{PATTERN}/{PATTERN_REPLACE}/"], name_list),
            }
            times = {name: [] for name in commands}
            for run in range(arguments.runs + 1):
                for name, (command, stdin_path) in commands.items():
                    elapsed = timed(command, folder, stdin_path)
                    if run > 0:  # the first turn only warms the caches
                        times[name].append(elapsed)
            for name, samples in times.items():
                medians[(name, count)] = statistics.median(samples)
            shutil.rmtree(folder)
        exiv2 = shutil.which("exiv2")
        if exiv2:
            folder, names = make_photos(scratch)
            commands = {
                "taken": [tolvane, "--regex", "--find", ".*", "--replace",
                          "{taken:%Y-%m-%d}_{n:4}{ext}", "--dry-run", folder],
                "exiv2": [exiv2, "-q", "-g", TAKEN_KEY] + names,
            }
            times = {name: [] for name in commands}
            for run in range(arguments.runs + 1):
                for name, command in commands.items():
                    elapsed = timed(command, folder)
                    if run > 0:
                        times[name].append(elapsed)
            for name, samples in times.items():
                medians[(name, TAKEN_COUNT)] = statistics.median(samples)
            shutil.rmtree(folder)
        else:
            print("exiv2 is missing (apt-get install exiv2): taken_vs_exiv2_2k is left out",
                  file=sys.stderr)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print(" ".join(f"{name}_{count // 1000}k_ms={seconds * 1000:.1f}"
                   for (name, count), seconds in sorted(medians.items())))
    print(f"cli_vs_ls_100k={medians[('cli', 100_000)] / medians[('ls', 100_000)]:.2f} "
          f"cli_vs_perl_rename_10k={medians[('cli', 10_000)] / medians[('perl', 10_000)]:.2f} "
          f"cli_vs_perl_rename_100k={medians[('cli', 100_000)] / medians[('perl', 100_000)]:.2f} "
          f"cli_regex_vs_perl_rename_100k="
          f"{medians[('cli_regex', 100_000)] / medians[('perl_regex', 100_000)]:.2f}"
          + (f" taken_vs_exiv2_2k="
             f"{medians[('taken', TAKEN_COUNT)] / medians[('exiv2', TAKEN_COUNT)]:.2f}"
             if ('taken', TAKEN_COUNT) in medians else ""))


if __name__ == "__main__":
    main()
