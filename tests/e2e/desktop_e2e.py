#!/usr/bin/env python3
"""The built program in a real X server, driven by real input events, renaming real files.

Usage: desktop_e2e.py <path to the tolvane binary> <folder for a screenshot on failure>
                      <library that slows renames, loaded before the binary for a long batch>

Starts its own Xvfb on a free display and the program with a temporary HOME, XDG_CONFIG_HOME and
XDG_STATE_HOME (where the undo journal goes), clicks at the controls' places and types with xdotool, and checks the files on
disk and the settings file. Every step waits for a visible effect with a deadline; a failure
prints what was expected and what was seen and saves a screenshot of the display."""

import ctypes
import os
import shlex
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

DEADLINE = 20.0  # seconds for any one effect to show

# Centres of the controls in the client area, in pixels (twips / 15).
FIND_TEXT = (256, 561)
REPLACE_TEXT = (256, 585)
OK_BUTTON = (696, 576)
CANCEL_BUTTON = (788, 576)
END_BUTTON = (880, 576)
DIR1 = (104, 155)

PACKAGING = Path(__file__).resolve().parents[2] / "packaging"
# How each file manager hands over the folder its menu entry was chosen on: the entry, and the
# field code of its command that the file manager replaces with the folder's path. Nautilus's
# extension launches the application's own entry with the folder.
FILE_MANAGER_ENTRIES = [
    ("file-managers/kio-servicemenu.desktop", "%f"),  # Dolphin, Konqueror
    ("file-managers/tolvane.nemo_action", "%F"),  # Nemo, for the one folder selected
    ("file-managers/thunar-sendto.desktop", "%f"),  # Thunar's Send To
    ("file-managers/file-manager-action.desktop", "%f"),  # Caja, PCManFM-Qt
    ("tolvane.desktop", "%f"),  # Nautilus
]


class Failure(Exception):
    pass


class Display:
    """An Xvfb server of our own, whose frame buffer we can read for screenshots."""

    def __init__(self, scratch):
        self.fbdir = Path(scratch) / "framebuffer"
        self.fbdir.mkdir()
        # The server picks a free display number itself and writes it to the pipe, so two runs
        # started at once never take the same one. Without -noreset it resets whenever its last
        # client leaves (every xdotool call, the program at End), and a program that starts in
        # that moment finds no display.
        reader, writer = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(writer), "-screen", "0", "1280x800x24", "-nolisten",
             "tcp", "-noreset", "-fbdir", str(self.fbdir)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(writer,))
        os.close(writer)
        with os.fdopen(reader) as answer:
            number = answer.readline().strip()
        if not number.isdigit():
            raise Failure("the X server did not say which display it took")
        self.name = f":{number}"
        wait_for(self.answers, "the X server to start", lambda: "no answer on " + self.name)

    def answers(self):
        probe = subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ,
                               DISPLAY=self.name), capture_output=True, check=False)
        return probe.returncode == 0

    def stop(self):
        self.server.terminate()
        self.server.wait(timeout=10)

    def screenshot(self, target):
        """Turns the frame buffer (an XWD image) into a PNG."""
        data = (self.fbdir / "Xvfb_screen0").read_bytes()
        header = struct.unpack(">25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        bits_per_pixel, bytes_per_line, colours = header[11], header[12], header[19]
        if bits_per_pixel != 32:
            raise Failure(f"unexpected frame buffer depth {bits_per_pixel}")
        pixels = data[header_size + colours * 12:]
        little = header[7] == 0  # byte order
        rows = bytearray()
        for y in range(height):
            rows.append(0)
            line = pixels[y * bytes_per_line:y * bytes_per_line + width * 4]
            for x in range(width):
                b, g, r, _ = line[4 * x:4 * x + 4] if little else line[4 * x:4 * x + 4][::-1]
                rows += bytes((r, g, b))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + \
                struct.pack(">I", zlib.crc32(kind + body))

        Path(target).write_bytes(
            b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


def wait_for(condition, expected, seen):
    """Polls `condition` until it holds or the deadline passes."""
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        if condition():
            return
        time.sleep(0.05)
    raise Failure(f"expected {expected}; saw {seen()}")


class Session:
    def __init__(self, binary, display, home):
        self.binary = binary
        self.home = home
        self.display = display
        self.env = dict(os.environ, DISPLAY=display.name, HOME=str(home),
                        XDG_CONFIG_HOME=str(home / "config"), XDG_STATE_HOME=str(home / "state"),
                        XDG_RUNTIME_DIR=str(home / "run"),
                        QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8")
        self.env.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
        (home / "run").mkdir(mode=0o700, exist_ok=True)
        self.process = None
        self.window = None

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], env=self.env, capture_output=True,
                              text=True, check=False).stdout.split()

    def windows(self):
        """The visible windows captioned "Tolvane": the main window and any box it opened."""
        return self.xdotool("search", "--onlyvisible", "--name", "^Tolvane$")

    def start(self, working_directory, *arguments, extra_env=None):
        self.process = subprocess.Popen([self.binary, *arguments], cwd=working_directory,
                                        env=dict(self.env, **(extra_env or {})),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wait_for(lambda: len(self.windows()) == 1 or self.process.poll() is not None,
                 "the window to appear", lambda: f"windows {self.windows()}")
        if self.process.poll() is not None:
            raise Failure(f"the program ended at start: {self.process.stderr.read().decode()}")
        self.window = self.windows()[0]
        self.xdotool("windowfocus", "--sync", self.window)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def click(self, place):
        self.xdotool("mousemove", "--window", self.window, str(place[0]), str(place[1]),
                     "click", "1")

    def type_into(self, box, text):
        self.click(box)
        self.xdotool("key", "ctrl+a", "BackSpace")
        if text:
            self.xdotool("type", "--delay", "20", text)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def key_in_window(self, *keys):
        """Keys for the main window, which has the keyboard again once a box has gone."""
        self.xdotool("windowfocus", "--sync", self.window)
        self.key(*keys)

    def expect_no_box(self, seconds=1.0):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if len(self.windows()) != 1:
                raise Failure(f"expected no message box; saw windows {self.windows()}")
            time.sleep(0.05)

    def press_ok_and_confirm(self):
        """Clicks OK, waits for the confirmation box and presses Return in it."""
        self.click(OK_BUTTON)
        self.wait_for_box()
        self.key("Return")

    def wait_for_box(self):
        wait_for(lambda: len(self.windows()) == 2, "a message box",
                 lambda: f"windows {self.windows()}")
        box = [w for w in self.windows() if w != self.window][0]
        self.xdotool("windowfocus", "--sync", box)
        return box

    def wait_for_new_box(self, gone):
        """Waits for a box other than `gone` and gives it the keyboard; returns it."""
        wait_for(lambda: [w for w in self.windows() if w not in (self.window, gone)],
                 "another box", lambda: f"windows {self.windows()}")
        box = [w for w in self.windows() if w not in (self.window, gone)][0]
        self.xdotool("windowfocus", "--sync", box)
        return box

    def wait_for_lasting_box(self, seconds=1.0):
        """Waits for a box that stays for `seconds`, not one on its way out, and gives it the
        keyboard; returns it."""
        lasting = {"box": None, "since": 0.0}

        def settled():
            boxes = [w for w in self.windows() if w != self.window]
            box = boxes[0] if len(boxes) == 1 else None
            if box != lasting["box"]:
                lasting.update(box=box, since=time.monotonic())
            return box is not None and time.monotonic() - lasting["since"] >= seconds

        wait_for(settled, "a box that stays", lambda: f"windows {self.windows()}")
        self.xdotool("windowfocus", "--sync", lasting["box"])
        return lasting["box"]

    def wait_for_no_box(self):
        wait_for(lambda: len(self.windows()) == 1, "the message box to go",
                 lambda: f"windows {self.windows()}")

    def close_by_frame(self):
        """What a window manager does for the close button: a WM_DELETE_WINDOW message."""
        send_delete_window(self.display.name, int(self.window))
        self.wait_for_end()

    def wait_for_end(self):
        wait_for(lambda: self.process.poll() is not None, "the program to end",
                 lambda: "it still runs")
        errors = self.process.stderr.read().decode()
        if self.process.returncode != 0:
            raise Failure(f"the program ended with {self.process.returncode}: {errors}")


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def send_delete_window(display_name, window):
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise Failure("cannot open the display to close the window")
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def snapshot(folder):
    """The folder's files and their contents; while the program renames, a name listed may have
    gone by the time it is read, and the snapshot is taken again."""
    while True:
        try:
            return {p.name: p.read_bytes() for p in Path(folder).iterdir()}
        except FileNotFoundError:
            continue


def make_files(folder, names):
    for name in names:
        (Path(folder) / name).write_bytes(name.encode())


def expect_files(folder, expected, what):
    """Waits until the folder holds exactly `expected` (name -> content)."""
    wait_for(lambda: snapshot(folder) == expected, what,
             lambda: f"{sorted(snapshot(folder))} in {folder}")


def saved_directory(home):
    settings = home / "config" / "Tolvane" / "Tolvane.conf"
    if not settings.exists():
        return None
    for line in settings.read_text().splitlines():
        if line.startswith("Source="):
            return line[len("Source="):]
    return None


def file_manager_command(entry, code, binary, folder):
    """The command a file manager runs for `folder` through `entry`, with the built binary."""
    lines = (PACKAGING / entry).read_text().splitlines()
    command = shlex.split(next(line for line in lines if line.startswith("Exec="))[len("Exec="):])
    if command[0] != "tolvane":
        raise Failure(f"{entry} runs {command[0]}, not tolvane")
    return [binary] + [str(folder) if word == code else word for word in command[1:]]


def desktop_action_command(action):
    """The command of one of the desktop entry's actions."""
    lines = (PACKAGING / "tolvane.desktop").read_text().splitlines()
    section = lines[lines.index(f"[Desktop Action {action}]"):]
    command = shlex.split(next(line for line in section if line.startswith("Exec="))[len("Exec="):])
    if command[0] != "tolvane":
        raise Failure(f"the action {action} runs {command[0]}, not tolvane")
    return command


def rename_and_wait(app, folder, find, replace):
    """Renames <find>.txt to <replace>.txt through the window and waits to see it in `folder`,
    which proves that the window shows that folder."""
    app.type_into(FIND_TEXT, find)
    app.type_into(REPLACE_TEXT, replace)
    app.press_ok_and_confirm()
    wait_for(lambda: (folder / f"{replace}.txt").exists(),
             f"{find}.txt renamed to {replace}.txt in {folder}", lambda: sorted(snapshot(folder)))
    app.wait_for_no_box()


def scenario(app, scratch):
    home = app.home
    work = scratch / "work"
    elsewhere = scratch / "elsewhere"
    for folder in (work, elsewhere):
        folder.mkdir()
    make_files(work, ["IMG_001.jpg", "IMG_002.jpg", "notes.txt"])
    make_files(elsewhere, ["IMG_999.jpg"])

    print("first start opens the working directory and leaves it: no volume is kept busy")
    app.start(work)
    standing_in = os.readlink(f"/proc/{app.process.pid}/cwd")
    if standing_in != "/":
        raise Failure(f"expected the window's process to stand in /; it stands in {standing_in}")
    print("a batch in the folder it was started in renames as planned")
    app.type_into(FIND_TEXT, "IMG_")
    app.type_into(REPLACE_TEXT, "Photo ")
    app.press_ok_and_confirm()
    expect_files(work, {"Photo 001.jpg": b"IMG_001.jpg", "Photo 002.jpg": b"IMG_002.jpg",
                        "notes.txt": b"notes.txt"}, "both photos renamed, notes untouched")
    app.wait_for_no_box()

    print("Ctrl+Z, where OK left the focus, asks and then gives the names back")
    renamed = snapshot(work)
    app.key_in_window("ctrl+z")
    app.wait_for_box()
    app.key("Return")
    expect_files(work, {"IMG_001.jpg": b"IMG_001.jpg", "IMG_002.jpg": b"IMG_002.jpg",
                        "notes.txt": b"notes.txt"}, "the photos' names given back")
    print("a box says so")
    app.wait_for_box()
    app.key("Return")
    app.wait_for_no_box()

    print("the plan was kept: OK renames again")
    app.press_ok_and_confirm()
    expect_files(work, renamed, "both photos renamed again")
    app.wait_for_no_box()

    print("Ctrl+Z in a text box undoes the typing there, never the batch")
    app.click(FIND_TEXT)
    app.key("ctrl+z")
    app.expect_no_box()
    if snapshot(work) != renamed:
        raise Failure(f"expected the files untouched; saw {sorted(snapshot(work))}")

    print("Cancel, then OK, renames nothing")
    before = snapshot(work)
    app.click(CANCEL_BUTTON)
    app.press_ok_and_confirm()
    app.wait_for_no_box()
    if snapshot(work) != before:
        raise Failure(f"expected no change after Cancel then OK; saw {sorted(snapshot(work))}")

    print("a batch that meets an existing target stops there and says so")
    make_files(work, ["a1", "a2", "b2"])
    app.type_into(FIND_TEXT, "a")
    app.type_into(REPLACE_TEXT, "b")
    app.press_ok_and_confirm()
    expect_files(work, {**before, "b1": b"a1", "a2": b"a2", "b2": b"b2"},
                 "a1 renamed to b1, a2 kept because b2 exists")
    app.wait_for_box()  # the message that names the refusal
    app.key("Return")
    app.wait_for_no_box()

    print("End saves the directory")
    app.click(END_BUTTON)
    app.wait_for_end()
    if saved_directory(home) != str(work):
        raise Failure(f"expected Source={work} in the settings; saw {saved_directory(home)}")

    print("the next start, elsewhere, opens the saved directory")
    app.start(elsewhere)
    rename_and_wait(app, work, "notes", "memo")
    if snapshot(elsewhere) != {"IMG_999.jpg": b"IMG_999.jpg"}:
        raise Failure(f"expected the working directory untouched; saw {snapshot(elsewhere)}")

    print("changing directory and closing by the frame saves nothing")
    app.click(DIR1)
    app.key("Home", "Return")
    app.close_by_frame()
    if saved_directory(home) != str(work):
        raise Failure(f"expected Source={work} still; saw {saved_directory(home)}")

    print("the start after that still opens the saved directory")
    app.start(elsewhere)
    rename_and_wait(app, work, "memo", "diary")
    app.click(END_BUTTON)
    app.wait_for_end()

    print("a folder opened from a file manager's menu opens in place of the saved one, unsaved")
    given = scratch / "given folder"
    given.mkdir()
    make_files(given, ["trip.txt"])
    saved_before = snapshot(work)
    # Every file manager runs the same command, the program on the one folder: start it once.
    for entry, code in FILE_MANAGER_ENTRIES:
        command = file_manager_command(entry, code, app.binary, given)
        if command != [app.binary, str(given)]:
            raise Failure(f"{entry} runs {command}, not the program on the one folder")
    app.start(elsewhere, *command[1:])
    rename_and_wait(app, given, "trip", "journey")
    if snapshot(work) != saved_before:
        raise Failure(f"expected the saved directory untouched; saw {sorted(snapshot(work))}")
    app.close_by_frame()
    if saved_directory(home) != str(work):
        raise Failure(f"expected Source={work} still; saw {saved_directory(home)}")

    print("the desktop menu's Undo Last Batch asks in a box, gives the names back, says so")
    app.start(elsewhere, *desktop_action_command("undo-last-batch")[1:])
    app.key("Return")
    expect_files(given, {"trip.txt": b"trip.txt"}, "the name given back")
    wait_for(lambda: len(app.windows()) == 1, "the box that tells the result",
             lambda: f"windows {app.windows()}")
    app.xdotool("windowfocus", "--sync", app.windows()[0])
    app.key("Return")
    app.wait_for_end()

    print("a folder whose name holds a byte that is not UTF-8 and a byte-order mark opens as "
          "itself from a file manager's menu, beside the namesakes a decoder would make of it; "
          "its batch is journaled, and Ctrl+Z gives the names back")
    odd = scratch / os.fsdecode(b"caf\xe9\xef\xbb\xbf")
    namesakes = [scratch / os.fsdecode(b"caf\xe9"), scratch / "caf\ufffd\ufeff"]
    for folder in [odd] + namesakes:
        folder.mkdir()
        make_files(folder, ["trip.txt"])
    entry, code = FILE_MANAGER_ENTRIES[0]
    app.start(elsewhere, *file_manager_command(entry, code, app.binary, odd)[1:])
    rename_and_wait(app, odd, "trip", "journey")
    app.key_in_window("ctrl+z")
    app.wait_for_box()
    app.key("Return")
    expect_files(odd, {"trip.txt": b"trip.txt"}, "the name given back")
    app.wait_for_lasting_box()
    app.key("Return")
    app.wait_for_no_box()
    for folder in namesakes:
        expect_files(folder, {"trip.txt": b"trip.txt"}, f"{folder!r} untouched")
    app.close_by_frame()

    print("a long batch shows its progress; Escape presses Stop, which ends it after the rename in "
          "flight; Ctrl+Z gives back what it renamed")
    slow = scratch / "slow"
    slow.mkdir()
    clips = [f"clip{i:04d}.mov" for i in range(400)]
    make_files(slow, clips)
    slow_env = {
        "LD_PRELOAD": app.slow_renames, "TOLVANE_E2E_RENAME_MS": "25",
        # The library comes before the sanitizers' runtime, which would refuse to start.
        "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    app.start(slow, str(slow), extra_env=slow_env)
    app.type_into(FIND_TEXT, "clip")
    app.type_into(REPLACE_TEXT, "movie")
    app.click(OK_BUTTON)
    question = app.wait_for_box()
    app.key("Return")
    progress = app.wait_for_new_box(question)
    app.key("Escape")
    app.wait_for_new_box(progress)  # the report of the stop, once the batch has ended
    renamed = sorted(name for name in snapshot(slow) if name.startswith("movie"))
    if not 0 < len(renamed) < len(clips):
        raise Failure(f"expected the batch stopped part way; saw {len(renamed)} renamed")
    if renamed != [f"movie{i:04d}.mov" for i in range(len(renamed))]:
        raise Failure(f"expected the first lines renamed, in order; saw {renamed[:5]}...")
    app.key("Return")
    app.wait_for_no_box()
    app.key_in_window("ctrl+z")
    app.wait_for_box()
    app.key("Return")
    expect_files(slow, {name: name.encode() for name in clips}, "every clip's name given back")
    app.wait_for_lasting_box()  # the box that says so, once the progress box has gone
    app.key("Return")
    app.wait_for_no_box()
    app.close_by_frame()

    print("closing the window by its frame while a batch runs stops it after the rename in flight "
          "and ends the program, before the progress box shows and while it shows; the stop is "
          "journaled, so the next start finds nothing cut short and Ctrl+Z gives every name back")
    for moment, wait in (("at once", 0.0), ("while the box shows", 1.2)):
        print(f"  closed {moment}")
        app.start(slow, str(slow), extra_env=slow_env)
        app.type_into(FIND_TEXT, "clip")
        app.type_into(REPLACE_TEXT, "movie")
        app.press_ok_and_confirm()
        wait_for(lambda: any(name.startswith("movie") for name in snapshot(slow)),
                 "the batch under way", lambda: sorted(snapshot(slow))[:3])
        time.sleep(wait)
        app.close_by_frame()
        renamed = sorted(name for name in snapshot(slow) if name.startswith("movie"))
        if not 0 < len(renamed) < len(clips) or \
                renamed != [f"movie{i:04d}.mov" for i in range(len(renamed))]:
            raise Failure(f"expected the first lines renamed and the batch stopped; saw "
                          f"{len(renamed)} renamed: {renamed[:3]}...")
        app.start(slow, str(slow))
        app.expect_no_box()  # no batch cut short to tell of
        app.key_in_window("ctrl+z")
        app.wait_for_box()
        app.key("Return")
        expect_files(slow, {name: name.encode() for name in clips}, "every clip's name given back")
        app.wait_for_lasting_box()
        app.key("Return")
        app.wait_for_no_box()
        app.close_by_frame()


def main():
    binary = os.path.abspath(sys.argv[1])
    failure_folder = Path(sys.argv[2] if len(sys.argv) > 2 else ".")
    slow_renames = os.path.abspath(sys.argv[3])
    with tempfile.TemporaryDirectory(prefix="tolvane-e2e-") as scratch_name:
        scratch = Path(scratch_name)
        display = Display(scratch)
        (scratch / "home").mkdir()
        app = Session(binary, display, scratch / "home")
        app.slow_renames = slow_renames
        try:
            scenario(app, scratch)
        except Failure as failure:
            shot = failure_folder.resolve() / "e2e-failure.png"
            try:
                display.screenshot(shot)
                print(f"screenshot of the display: {shot}")
            except (OSError, Failure) as error:
                print(f"no screenshot: {error}")
            print(f"FAILED: {failure}")
            return 1
        finally:
            app.stop()
            display.stop()
    print("end-to-end scenario passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
