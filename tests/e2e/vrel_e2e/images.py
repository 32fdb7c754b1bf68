"""Screenshots of the whole private display, read as pixels and kept as PNG artifacts."""

import struct
import subprocess
import zlib
from collections import Counter
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Image:
    width: int
    height: int
    rgb: bytes

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def colours(self, left, top, width, height, step=1):
        """How often each colour occurs in a rectangle (clipped to the image)."""
        counts = Counter()
        for y in range(max(top, 0), min(top + height, self.height), step):
            for x in range(max(left, 0), min(left + width, self.width), step):
                counts[self.pixel(x, y)] += 1
        return counts

    def share_near(self, colour, left, top, width, height, tolerance=6, step=2):
        """Fraction of a rectangle's pixels within tolerance of a colour, per channel."""
        counts = self.colours(left, top, width, height, step)
        total = sum(counts.values())
        near = sum(n for c, n in counts.items()
                   if all(abs(a - b) <= tolerance for a, b in zip(c, colour)))
        return near / total if total else 0.0

    def save_png(self, path: Path):
        rows = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3]
                        for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                         + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))


def hex_colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def _read_ppm(data):
    # P6 header: magic, width, height, maxval separated by whitespace, then exactly one whitespace
    # byte before the pixels (which may themselves start with whitespace values).
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise RuntimeError("unexpected screenshot format")
    width, height = int(fields[1]), int(fields[2])
    return Image(width, height, data[at:at + width * height * 3])


def screenshot(env, png_path: Path):
    """Takes the whole screen, keeps it as PNG at png_path and returns it."""
    ppm = png_path.with_suffix(".ppm")
    subprocess.run(["import", "-window", "root", "-depth", "8", f"ppm:{ppm}"], env=env,
                   check=True, capture_output=True, timeout=30)
    image = _read_ppm(ppm.read_bytes())
    ppm.unlink()
    image.save_png(png_path)
    return image
