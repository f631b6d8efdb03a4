#!/usr/bin/env python3
"""What the package gives file managers, checked in the folder it was unpacked in.

Usage: check_file_managers.py <root the package was unpacked in> <scratch folder>

Tolvane is offered on a folder's context menu through each file manager's own mechanism, and
each of those files is valid for its file manager. The application's own entry declares no
folders, so Tolvane never becomes the program that opens them: on clean data and configuration
folders that hold only what the package installs, neither xdg-mime nor gio names it for
inode/directory; with a file manager that claims folders beside it, both name that one, also where
Tolvane would come first."""

import configparser
import shutil
import subprocess
import sys
from pathlib import Path

# Where each file manager looks, as its Debian package documents it.
SERVICE_MENU = "kio/servicemenus/tolvane.desktop"  # Dolphin, Konqueror
NEMO_ACTION = "nemo/actions/tolvane.nemo_action"
THUNAR_SEND_TO = "Thunar/sendto/tolvane.desktop"
FILE_MANAGER_ACTION = "file-manager/actions/tolvane.desktop"  # Caja, PCManFM, PCManFM-Qt
NAUTILUS_EXTENSION = "nautilus-python/extensions/tolvane.py"

# desktop-file-validate knows KDE's type "Service" but holds keys that service menus are made of
# against it; any other complaint counts.
SERVICE_TYPE_COMPLAINT = ('but the type is "Service" while this key is only valid for type '
                          '"Application"')


class Failure(Exception):
    pass


def key_file(path, group):
    """The keys of one group of a key file, read as strictly as GLib reads them."""
    parser = configparser.ConfigParser(strict=True, interpolation=None, delimiters=("=",),
                                       comment_prefixes=("#",), empty_lines_in_values=False)
    parser.optionxform = str
    try:
        parser.read_string(path.read_text(encoding="utf-8"), source=str(path))
    except (configparser.Error, UnicodeDecodeError) as error:
        raise Failure(f"{path} is not a valid key file: {error}") from error
    if not parser.has_section(group):
        raise Failure(f"{path} has no group [{group}]")
    return parser, parser[group]


def require(keys, path, *names):
    for name in names:
        if not keys.get(name):
            raise Failure(f"{path}: [{keys.name}] has no {name}")


def desktop_file_validate(path, allowed=None):
    result = subprocess.run(["desktop-file-validate", str(path)], capture_output=True, text=True,
                            check=False)
    complaints = [line for line in (result.stdout + result.stderr).splitlines()
                  if line.strip() and not (allowed and allowed in line)]
    if complaints:
        raise Failure(f"desktop-file-validate: " + "\n".join(complaints))


def check_entries(share):
    for name in (SERVICE_MENU, NEMO_ACTION, THUNAR_SEND_TO, FILE_MANAGER_ACTION,
                 NAUTILUS_EXTENSION):
        if not (share / name).is_file():
            raise Failure(f"the package has no {name}")

    desktop_file_validate(share / THUNAR_SEND_TO)
    desktop_file_validate(share / SERVICE_MENU, allowed=SERVICE_TYPE_COMPLAINT)
    _, menu = key_file(share / SERVICE_MENU, "Desktop Entry")
    if menu.get("Type") != "Service" or "inode/directory" not in menu.get("MimeType", ""):
        raise Failure(f"{SERVICE_MENU} is not a service menu for folders")

    # Nemo's sample action marks Name, Exec, Selection and Extensions or Mimetypes as required.
    path = share / NEMO_ACTION
    _, action = key_file(path, "Nemo Action")
    require(action, path, "Name", "Exec", "Selection", "Extensions")
    if action["Selection"].lower() != "s" or "dir" not in action["Extensions"].split(";"):
        raise Failure(f"{path}: not offered on one folder")

    # The shared format of file-manager actions: an action, and the profiles it names.
    path = share / FILE_MANAGER_ACTION
    _, action = key_file(path, "Desktop Entry")
    require(action, path, "Type", "Name", "Profiles")
    if action["Type"] != "Action":
        raise Failure(f"{path}: Type is {action['Type']}, not Action")
    for profile in filter(None, action["Profiles"].split(";")):
        _, keys = key_file(path, f"X-Action-Profile {profile}")
        require(keys, path, "Exec", "MimeTypes")
        if "inode/directory" not in keys["MimeTypes"].split(";"):
            raise Failure(f"{path}: profile {profile} is not for folders")

    path = share / NAUTILUS_EXTENSION
    try:
        compile(path.read_text(encoding="utf-8"), str(path), "exec")
    except SyntaxError as error:
        raise Failure(f"{path} is not valid Python: {error}") from error


def write_file_manager(folder, name):
    """A file manager's entry that claims folders, as Nautilus's or Dolphin's does."""
    applications = folder / "applications"
    applications.mkdir(parents=True)
    (applications / name).write_text(
        "[Desktop Entry]\nType=Application\nName=Files\nExec=true %U\n"
        "MimeType=inode/directory;\n")
    subprocess.run(["update-desktop-database", str(applications)], check=True)


def folder_openers(root, scratch, data_dirs):
    """What xdg-mime and gio answer for folders, in an environment of scratch folders whose
    data folders are `data_dirs`."""
    home = scratch / "home"
    for folder in ("home", "config", "config-dirs", "data-home", "runtime"):
        (scratch / folder).mkdir(mode=0o700, parents=True)
    environment = {
        "PATH": f"{root}/usr/bin:/usr/bin:/bin",  # gio passes over entries whose program is not there
        "LC_ALL": "C.UTF-8",
        "HOME": str(home),
        "XDG_CONFIG_HOME": str(scratch / "config"),
        "XDG_CONFIG_DIRS": str(scratch / "config-dirs"),
        "XDG_DATA_HOME": str(scratch / "data-home"),
        "XDG_DATA_DIRS": ":".join(str(d) for d in data_dirs),
        "XDG_RUNTIME_DIR": str(scratch / "runtime"),
    }
    answers = {}
    for name, command in (("xdg-mime", ["xdg-mime", "query", "default", "inode/directory"]),
                          ("gio", ["gio", "mime", "inode/directory"])):
        result = subprocess.run(command, env=environment, capture_output=True, text=True,
                                check=False)
        answers[name] = result.stdout.strip()
    return answers


def check_folder_opener(root, scratch):
    share = root / "usr" / "share"
    # As the package's trigger does on installing.
    subprocess.run(["update-desktop-database", str(share / "applications")], check=True)
    # gio reads the MIME database from the data folders; only that is taken from the system.
    mime = scratch / "mime-database"
    mime.mkdir()
    (mime / "mime").symlink_to("/usr/share/mime")

    alone = folder_openers(root, scratch / "alone", [share, mime])
    print(f"with the package alone: xdg-mime answers {alone['xdg-mime'] or 'nothing'}")
    for tool, answer in alone.items():
        if "tolvane" in answer.lower():
            raise Failure(f"{tool} names Tolvane for folders: {answer}")

    # A file manager whose data folder comes after the package's and whose name sorts after
    # Tolvane's, so that Tolvane would be picked if it claimed folders at all.
    filer = scratch / "file-manager"
    write_file_manager(filer, "zz-files.desktop")
    beside = folder_openers(root, scratch / "beside", [share, filer, mime])
    print(f"with a file manager beside it: xdg-mime answers {beside['xdg-mime']}")
    if beside["xdg-mime"] != "zz-files.desktop":
        raise Failure(f"xdg-mime answers {beside['xdg-mime']!r} in place of the file manager")
    if not beside["gio"].startswith("Default application for “inode/directory”: zz-files.desktop"
                                    ) or "tolvane" in beside["gio"].lower():
        raise Failure(f"gio answers, in place of the file manager alone: {beside['gio']}")


def main():
    root = Path(sys.argv[1]).resolve()
    scratch = Path(sys.argv[2]).resolve()
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir(parents=True)
    try:
        check_entries(root / "usr" / "share")
        check_folder_opener(root, scratch)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    print("file managers offer Tolvane on folders, and none opens folders with it")
    return 0


if __name__ == "__main__":
    sys.exit(main())
