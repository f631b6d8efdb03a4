#!/usr/bin/env python3
"""Compiles, each on its own and without precompiled headers, every source file that a build
compiles with them and that none of the other builds named compiles without them.

Usage: check_self_contained.py <source folder> <build folder> [<other build folder>...]

A precompiled header comes before the first line of every file of its target, so it hides an
include that a file misses; a build without one (the README's, with g++) then fails on that file.
The test command names the release build that tools/start makes, which compiles the program, its
benchmarks and its tools without precompiled headers: what is left here are the tests' files.
Each file is parsed and checked (-fsyntax-only) with its own compile command otherwise, so the
warnings that the build makes errors are errors here too."""

import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
from pathlib import Path

# What CMake adds to a compile command that uses a precompiled header: clang's options name the
# header and the file that includes it, gcc's the file (its .gch beside it is found by itself).
PRECOMPILED_MARK = "cmake_pch"


def compile_commands(build):
    """Each entry of the build's compilation database as (source file, arguments, folder)."""
    entries = json.loads((build / "compile_commands.json").read_text())
    for entry in entries:
        arguments = entry.get("arguments") or shlex.split(entry["command"])
        yield Path(entry["directory"], entry["file"]).resolve(), arguments, entry["directory"]


def uses_precompiled_header(arguments):
    return any(PRECOMPILED_MARK in argument for argument in arguments)


def syntax_check(arguments):
    """The compile command without its outputs and precompiled header, checking syntax only."""
    kept, skip = [], 0
    for index, argument in enumerate(arguments):
        if skip:
            skip -= 1
        elif argument in ("-o", "-MF", "-MT", "-MQ"):
            skip = 1
        elif argument == "-include" and PRECOMPILED_MARK in "".join(arguments[index + 1:index + 2]):
            skip = 1
        elif argument in ("-c", "-MD", "-MMD", "-Winvalid-pch", "-fpch-instantiate-templates"):
            pass
        elif argument == "-Xclang" and arguments[index + 1:index + 2] in (["-include-pch"],
                                                                          ["-include"]):
            skip = 3
        else:
            kept.append(argument)
    return kept + ["-fsyntax-only"]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source = Path(sys.argv[1]).resolve()
    build = Path(sys.argv[2]).resolve()
    others = [Path(folder).resolve() for folder in sys.argv[3:]]

    compiled_without = set()
    for other in others:
        if not (other / "compile_commands.json").is_file():
            print(f"FAILED: {other} has no compile_commands.json; is it a configured build?")
            return 1
        compiled_without.update(file for file, arguments, _ in compile_commands(other)
                                if not uses_precompiled_header(arguments))
    unchecked = {}
    for file, arguments, folder in compile_commands(build):
        if not file.is_relative_to(source):
            continue
        if not uses_precompiled_header(arguments):
            compiled_without.add(file)
        elif file not in unchecked:
            unchecked[file] = (syntax_check(arguments), folder)
    checks = {file: command for file, command in unchecked.items() if file not in compiled_without}

    jobs = len(os.sched_getaffinity(0))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        runs = {file: pool.submit(subprocess.run, arguments, cwd=folder, capture_output=True,
                                  text=True, errors="replace")
                for file, (arguments, folder) in sorted(checks.items())}
    failed = [file for file, run in runs.items() if run.result().returncode != 0]
    for file in failed:
        result = runs[file].result()
        print(f"{file.relative_to(source)} does not compile on its own:")
        print((result.stdout + result.stderr).rstrip("\n"))
    if failed:
        print(f"FAILED: {len(failed)} of {len(checks)} files miss an include that the precompiled "
              "headers gave them (listed above)")
        return 1
    print(f"{len(checks)} files compile on their own without precompiled headers; "
          f"{len(unchecked) - len(checks)} more are compiled so by a build")
    return 0


if __name__ == "__main__":
    sys.exit(main())
