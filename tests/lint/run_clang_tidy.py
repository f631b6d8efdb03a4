#!/usr/bin/env python3
"""Runs clang-tidy with the checks of .clang-tidy, which make every finding an error, on every
source file of the program and on the program's own headers (never the build folder's).

Usage: run_clang_tidy.py <source folder> <build folder with compile_commands.json>

clang-tidy spends most of its time, some ten seconds a file, matching its checks against the Qt
headers that a file includes, and it would do that again for every file. So the files are checked
together in a few translation units, a unity build: the text of each file, one after the other,
in one unit for the files that use Qt Core alone and one for those that use Qt Widgets, each
compiled with the include folders and definitions of all its files. Since all that text is the
unit's main file, every check covers every line as it would in the file alone, the static
analyzer's too (it analyzes only the main file's functions; a file merely included would escape
it). Between two files the list of includes that readability-duplicate-include keeps is cleared,
as at the start of a file. A file that does not compile after the others (a helper of the same
name in another file) goes to a unit of its own. Each finding is reported at its own file and
line."""

import bisect
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

FOLDERS = ("app", "conversation", "engine", "messages", "platform", "settings", "ui")
# The static analyzer explores each function's paths up to a budget of nodes. At clang's default
# budget, 225,000, it took six sevenths of the whole time: in a unit it can follow every call into
# the program's other files and Qt's inline code, and a fifth of the functions it followed ran to
# the end of their budget, two to six seconds each (104 of its 108 seconds). 75,000 nodes, the
# budget of clang's own shallow mode, still follows those calls (no other of its limits is
# lowered) in a third of the time.
ANALYZER_BUDGET = ["--extra-arg=-Xclang", "--extra-arg=-analyzer-config",
                   "--extra-arg=-Xclang", "--extra-arg=max-nodes=75000"]
# Defining or undefining a macro clears readability-duplicate-include's list of includes.
BETWEEN_FILES = "#undef TOLVANE_CLANG_TIDY_NEXT_FILE\n"


class Unit:
    def __init__(self, path, arguments, precompiled, files):
        self.path, self.arguments, self.files = path, arguments, files
        self.precompiled = precompiled  # The build's precompiled headers, to compile it quickly.
        self.starts = []

    def write(self):
        """Writes the files one after the other, and notes the line on which each starts."""
        text, line = [], 1
        self.starts = []
        for file in self.files:
            content = file.read_text()
            if not content.endswith("\n"):
                content += "\n"
            text.append(BETWEEN_FILES)
            self.starts.append(line + 1)
            line += 1 + content.count("\n")
            text.append(content)
        self.path.write_text("".join(text))

    def file_at(self, line):
        """The index of the file that line of the unit comes from, or None."""
        index = bisect.bisect_right(self.starts, line) - 1
        return index if index >= 0 and line >= self.starts[index] else None

    def at_original_lines(self, text):
        """Replaces each place in the unit with the same place in the file it came from."""
        def original(match):
            line = int(match.group(1))
            index = self.file_at(line)
            if index is None:
                return match.group(0)
            return f"{self.files[index]}:{line - self.starts[index] + 1}:"
        return re.sub(re.escape(str(self.path)) + r":(\d+):", original, text)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source = Path(sys.argv[1]).resolve()
    build = Path(sys.argv[2]).resolve()
    tidy = shutil.which("clang-tidy") or shutil.which("clang-tidy-14")
    compiler = shutil.which("clang++") or shutil.which("clang++-14")
    if not tidy or not compiler:
        print("FAILED: clang-tidy and clang++ must be installed")
        return 1

    sources = program_sources(source, build)
    expected = {path.resolve() for folder in FOLDERS for path in (source / folder).rglob("*.cpp")}
    if expected - set(sources):
        print("FAILED: no compile command for", *sorted(map(str, expected - set(sources))))
        return 1
    scratch = build / "clang-tidy"
    if scratch.exists():
        shutil.rmtree(scratch)
    scratch.mkdir()
    jobs = len(os.sched_getaffinity(0))
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        units = compiling_units(merged(sources, scratch), compiler, pool)
        database = [{"directory": str(build), "file": str(unit.path),
                     "arguments": [compiler] + unit.arguments + [str(unit.path)]}
                    for unit in units]
        (scratch / "compile_commands.json").write_text(json.dumps(database, indent=1))
        header_filter = f"^{re.escape(str(source))}/({'|'.join(FOLDERS)})/.*\\.h$"
        # The largest units first, so that no one is left running alone at the end.
        units.sort(key=lambda unit: unit.path.stat().st_size, reverse=True)
        # The units lie in the build folder, which need not be inside the source folder where
        # clang-tidy would find the configuration by itself.
        runs = [pool.submit(subprocess.run, [tidy, "-quiet", "-p", str(scratch),
                                             f"--config-file={source / '.clang-tidy'}",
                                             f"-header-filter={header_filter}", *ANALYZER_BUDGET,
                                             str(unit.path)],
                            capture_output=True, text=True) for unit in units]
        failed = False
        for unit, run in zip(units, runs):
            result = run.result()
            # Every check that runs makes its findings errors, so a unit without one passes; what
            # it printed then are the warnings of an analyzer check turned off, which clang-tidy
            # prints all the same where a path of another check's passes through it.
            if result.returncode != 0:
                failed = True
                print(unit.at_original_lines(result.stdout).rstrip("\n"))
                # Besides the findings, what clang-tidy said about why it failed.
                print(unit.at_original_lines(noise_removed(result.stderr)).rstrip("\n"))
    if failed:
        print(f"FAILED: clang-tidy found what is listed above in {len(expected)} files")
        return 1
    print(f"clang-tidy: {len(expected)} files in {len(units)} units, no finding")
    return 0


def program_sources(source, build):
    """Each of the program's source files with the arguments it is compiled with."""
    entries = json.loads((build / "compile_commands.json").read_text())
    inside = tuple(f"{source / folder}/" for folder in FOLDERS)
    sources = {}
    for entry in entries:
        file = Path(entry["directory"], entry["file"]).resolve()
        if str(file).startswith(inside) and file.suffix == ".cpp":
            arguments = entry.get("arguments") or shlex.split(entry["command"])
            # A test may compile one of the program's files too, with the options of a test:
            # the file is checked as the program compiles it.
            if file in sources and for_test(arguments):
                continue
            sources[file] = (absolute(without_output(arguments, file), entry["directory"]),
                             precompiled_headers(arguments))
    return sources


def for_test(arguments):
    """Whether the compile command makes an object file of a test's."""
    output = arguments[arguments.index("-o") + 1] if "-o" in arguments else ""
    return output.startswith("tests/")


def without_output(arguments, file):
    """The compile command without its compiler, source file, outputs and precompiled header: in
    the unit each header is included the way the files include it."""
    kept, skip = [], 0
    for index, argument in enumerate(arguments[1:], start=1):
        if skip:
            skip -= 1
        elif argument in ("-o", "-MF", "-MT", "-MQ"):
            skip = 1
        elif argument in ("-c", "-MD", "-MMD", "-Winvalid-pch") or argument == str(file):
            pass
        elif argument == "-Xclang" and arguments[index + 1:index + 2] in (["-include-pch"],
                                                                          ["-include"]):
            skip = 3
        else:
            kept.append(argument)
    return kept


def precompiled_headers(arguments):
    """The arguments that include the build's precompiled headers, if it has them."""
    for index, argument in enumerate(arguments):
        if argument == "-Xclang" and arguments[index + 1:index + 2] == ["-include-pch"]:
            return arguments[index:index + 8]
    return []


def absolute(arguments, directory):
    """The arguments with -I folders made absolute, so that units may be compiled anywhere."""
    result = []
    for argument in arguments:
        if argument.startswith("-I") and len(argument) > 2:
            argument = "-I" + os.path.join(directory, argument[2:])
        result.append(argument)
    return result


def split_arguments(arguments):
    """The options common to a kind of file, its include folders and its definitions."""
    options, folders, definitions = [], [], {}
    pending = None
    for argument in arguments:
        if pending == "-D" or (pending is None and argument.startswith("-D") and argument != "-D"):
            name, equals, value = argument.removeprefix("-D").partition("=")
            definitions[name] = value if equals else None
        elif pending:
            folders.append((pending, argument))
        elif argument in ("-I", "-isystem", "-iquote", "-D"):
            pending = argument
            continue
        elif argument.startswith("-I"):
            folders.append(("-I", argument[2:]))
        else:
            options.append(argument)
        pending = None
    return options, folders, definitions


def merged(sources, scratch):
    """Units of files with the same options and Qt module, each with the include folders of all
    its files, and their definitions where no two differ."""
    groups = []  # [options, folders, definitions, files]
    for file, (arguments, precompiled) in sorted(sources.items()):
        options, folders, definitions = split_arguments(arguments)
        for group in groups:
            same_kind = (group[0] == options and
                         ("QT_WIDGETS_LIB" in group[2]) == ("QT_WIDGETS_LIB" in definitions))
            if same_kind and all(group[2].get(name, value) == value
                                 for name, value in definitions.items()):
                group[1].extend(folder for folder in folders if folder not in group[1])
                group[2].update(definitions)
                group[3].append(file)
                break
        else:
            groups.append([options, list(folders), dict(definitions), [file], precompiled])
    units = []
    for number, (options, folders, definitions, files, precompiled) in enumerate(groups):
        arguments = [argument for folder in folders for argument in folder] + \
            [f"-D{name}" + ("" if value is None else f"={value}")
             for name, value in definitions.items()] + \
            options
        units.append(Unit(scratch / f"unit{number}.cpp", arguments, precompiled, files))
    return units


def compiling_units(units, compiler, pool):
    """The units, where a file that does not compile after the others of its unit has moved to a
    unit of its own (two files may define a helper of the same name, each for itself)."""
    done, pending, number = [], units, len(units)
    while pending:
        for unit in pending:
            unit.write()
        checks = [pool.submit(failing_files, unit, compiler) for unit in pending]
        following = []
        for unit, check in zip(pending, checks):
            failing = check.result()
            if not failing:
                done.append(unit)
                continue
            unit.files = [file for file in unit.files if file not in failing]
            moved = Unit(unit.path.with_name(f"unit{number}.cpp"), unit.arguments,
                         unit.precompiled, sorted(failing))
            number += 1
            following += [unit, moved]
        pending = following
    return done


def failing_files(unit, compiler):
    """The files of the unit that do not compile after those before them. The unit is compiled
    with the build's precompiled headers, where they serve (the build made them, with these
    options), else without."""
    for precompiled in ([unit.precompiled, []] if unit.precompiled else [[]]):
        errors = subprocess.run([compiler, "-fsyntax-only", "-ferror-limit=0"] + precompiled +
                                unit.arguments + [str(unit.path)],
                                capture_output=True, text=True).stderr
        if precompiled and re.search(r"^(error|fatal error): ", errors, re.MULTILINE):
            continue  # The precompiled headers themselves do not serve.
        failing = set()
        for line in re.findall(re.escape(str(unit.path)) + r":(\d+):\d+: error:", errors):
            index = unit.file_at(int(line))
            if index:  # Not the first file: it failed after another.
                failing.add(unit.files[index])
        return failing
    return set()


def noise_removed(text):
    noise = re.compile(r"^([0-9]+ warnings?( and [0-9]+ errors?)? generated\.|"
                       r"Suppressed [0-9]+ warnings|Use -header-filter)")
    return "".join(line for line in text.splitlines(True) if not noise.match(line))


if __name__ == "__main__":
    sys.exit(main())
