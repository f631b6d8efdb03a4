#!/usr/bin/env python3
"""Draws the application icon (a page on yellow with an arrow: a name that changes) as PNG files
in the sizes desktops look for. Run it after changing the drawing; the PNGs are committed."""
import struct
import sys
import zlib
from pathlib import Path

SIZES = (16, 32, 48, 64, 128, 256)
SUPERSAMPLE = 4

YELLOW = (255, 221, 0, 255)
OUTLINE = (60, 60, 60, 255)
PAGE = (255, 255, 255, 255)
TEXT = (150, 150, 150, 255)
ARROW = (20, 90, 200, 255)


def colour_at(x, y):
    """The colour of the icon at (x, y), both from 0 to 1; None where it is transparent."""
    # The arrow lies on top of everything.
    if 0.42 <= x <= 0.74 and 0.60 <= y <= 0.72:
        return ARROW
    if 0.72 <= x <= 0.95 and abs(y - 0.66) <= (0.95 - x) * 0.85:
        return ARROW
    # The page with a folded corner and lines of text.
    if 0.20 <= x <= 0.66 and 0.10 <= y <= 0.90:
        # The folded corner: cut off above the diagonal from (0.52, 0.10) down to the right.
        beyond_fold = (x - 0.52) - (y - 0.10)
        if beyond_fold > 0.02:
            return YELLOW
        if beyond_fold > 0:
            return OUTLINE
        if x < 0.24 or x > 0.62 or y < 0.14 or y > 0.86:
            return OUTLINE
        for top in (0.30, 0.42, 0.54):
            if top <= y <= top + 0.05 and 0.30 <= x <= 0.56:
                return TEXT
        return PAGE
    # A yellow disc behind the page.
    if (x - 0.5) ** 2 + (y - 0.5) ** 2 <= 0.47 ** 2:
        return YELLOW
    return None


def render(size):
    rows = []
    n = size * SUPERSAMPLE
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    c = colour_at((px * SUPERSAMPLE + sx + 0.5) / n,
                                  (py * SUPERSAMPLE + sy + 0.5) / n)
                    if c:
                        for i in range(3):
                            total[i] += c[i] * c[3]
                        total[3] += c[3]
            samples = SUPERSAMPLE * SUPERSAMPLE
            alpha = total[3] / samples
            if alpha == 0:
                row += bytes(4)
            else:
                row += bytes(round(total[i] / total[3]) for i in range(3)) + bytes([round(alpha)])
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent.parent / "ui" / "icons")
    for size in SIZES:
        (out / f"tolvane-{size}.png").write_bytes(render(size))


if __name__ == "__main__":
    main()
