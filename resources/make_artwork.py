#!/usr/bin/env python3
"""Draws the panel's two embedded images from geometry alone, so they can be rebuilt at any time.

    python3 resources/make_artwork.py      (writes kelvoarn_monogram.png and brisa_about.png here)

kelvoarn_monogram.png: 881 x 732, 8-bit RGBA with an embedded ICC colour profile: a "KA"
monogram of rounded strokes inside an amber hexagonal ring, on a transparent background.
brisa_about.png: 213 x 260, 8-bit RGB: a calibration-dial motif over a dark grid.

Only the standard library is used (zlib for the PNG streams). Shapes are signed-distance
functions; each pixel takes the coverage of a one-pixel-wide edge, which anti-aliases them.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# --- PNG and ICC writing ------------------------------------------------------------------------

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def s15f16(value):
    return struct.pack(">i", int(round(value * 65536.0)))


def xyz_tag(x, y, z):
    return b"XYZ " + b"\0" * 4 + s15f16(x) + s15f16(y) + s15f16(z)


def make_icc_profile():
    """A small ICC v2 display profile: sRGB primaries adapted to D50, gamma 2.2 curves."""
    description = b"Vorlak panel RGB"
    desc = (b"desc" + b"\0" * 4 + struct.pack(">I", len(description) + 1) + description + b"\0"
            + struct.pack(">II", 0, 0) + struct.pack(">HB", 0, 0) + b"\0" * 67)
    cprt = b"text" + b"\0" * 4 + b"No copyright, use freely\0"
    curve = b"curv" + b"\0" * 4 + struct.pack(">IH", 1, 0x0233) + b"\0\0"

    tags = [
        (b"desc", desc),
        (b"cprt", cprt),
        (b"wtpt", xyz_tag(0.9642, 1.0, 0.8249)),
        (b"rXYZ", xyz_tag(0.4361, 0.2225, 0.0139)),
        (b"gXYZ", xyz_tag(0.3851, 0.7169, 0.0971)),
        (b"bXYZ", xyz_tag(0.1431, 0.0606, 0.7141)),
        (b"rTRC", curve),
        (b"gTRC", curve),
        (b"bTRC", curve),
    ]

    table_size = 4 + 12 * len(tags)
    offset = 128 + table_size
    table = struct.pack(">I", len(tags))
    data = b""
    for signature, payload in tags:
        while (offset + len(data)) % 4:
            data += b"\0"
        table += signature + struct.pack(">II", offset + len(data), len(payload))
        data += payload
    while len(data) % 4:
        data += b"\0"

    size = 128 + table_size + len(data)
    header = (struct.pack(">I", size) + b"\0" * 4 + struct.pack(">I", 0x02100000) + b"mntr" + b"RGB " + b"XYZ "
              + struct.pack(">6H", 2026, 1, 1, 0, 0, 0) + b"acsp" + b"\0" * 4 + struct.pack(">I", 0)
              + b"\0" * 8 + b"\0" * 8 + struct.pack(">I", 0)
              + s15f16(0.9642) + s15f16(1.0) + s15f16(0.8249) + b"\0" * 4 + b"\0" * 16 + b"\0" * 28)
    assert len(header) == 128
    return header + table + data


def write_png(path, width, height, rows, channels, icc_profile=None):
    colour_type = 6 if channels == 4 else 2
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    out = b"\x89PNG\r\n\x1a\n"
    out += png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    if icc_profile is not None:
        out += png_chunk(b"iCCP", b"Vorlak panel RGB\0\0" + zlib.compress(icc_profile, 9))
    out += png_chunk(b"IDAT", zlib.compress(raw, 9))
    out += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(out)


# --- Shapes -------------------------------------------------------------------------------------

def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy))
    ex, ey = px - (ax + t * dx), py - (ay + t * dy)
    return math.hypot(ex, ey)


class Capsule:
    """A stroke from a to b with round ends, half-width r."""

    def __init__(self, a, b, r):
        self.a, self.b, self.r = a, b, r
        self.box = (min(a[0], b[0]) - r - 1, min(a[1], b[1]) - r - 1, max(a[0], b[0]) + r + 1, max(a[1], b[1]) + r + 1)

    def distance(self, x, y):
        return segment_distance(x, y, self.a[0], self.a[1], self.b[0], self.b[1]) - self.r


class HexRing:
    """The outline of a regular hexagon (flat top) of circumradius R, stroke half-width r."""

    def __init__(self, cx, cy, radius, r):
        self.corners = [(cx + radius * math.cos(math.radians(60 * i)), cy + radius * math.sin(math.radians(60 * i)))
                        for i in range(6)]
        self.r = r
        self.box = (cx - radius - r - 1, cy - radius - r - 1, cx + radius + r + 1, cy + radius + r + 1)

    def distance(self, x, y):
        d = min(segment_distance(x, y, *self.corners[i], *self.corners[(i + 1) % 6]) for i in range(6))
        return d - self.r


def paint(canvas, width, shape, colour, alpha=1.0):
    """Composites an anti-aliased shape over an RGBA float canvas (straight alpha)."""
    x0, y0, x1, y1 = shape.box
    for y in range(max(0, int(y0)), min(len(canvas) // width, int(y1) + 1)):
        for x in range(max(0, int(x0)), min(width, int(x1) + 1)):
            coverage = clamp01(0.5 - shape.distance(x + 0.5, y + 0.5)) * alpha
            if coverage <= 0.0:
                continue
            pixel = canvas[y * width + x]
            out_a = coverage + pixel[3] * (1.0 - coverage)
            for c in range(3):
                pixel[c] = (colour[c] * coverage + pixel[c] * pixel[3] * (1.0 - coverage)) / out_a
            pixel[3] = out_a


# --- The monogram -------------------------------------------------------------------------------

def draw_monogram():
    width, height = 881, 732
    canvas = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
    amber = (1.0, 0.69, 0.0)
    light = (0.914, 0.929, 0.949)
    blue = (0.184, 0.714, 1.0)
    cx, cy = width / 2.0, height / 2.0

    paint(canvas, width, HexRing(cx, cy, 350.0, 20.0), amber)
    paint(canvas, width, HexRing(cx, cy, 300.0, 4.0), amber, 0.55)

    # K on the left: a stem and two arms meeting at the stem's middle.
    stroke = 26.0
    paint(canvas, width, Capsule((250.0, 200.0), (250.0, 532.0), stroke), light)
    paint(canvas, width, Capsule((262.0, 366.0), (420.0, 200.0), stroke), light)
    paint(canvas, width, Capsule((300.0, 330.0), (420.0, 532.0), stroke), light)

    # A on the right: two legs and a bar, the bar in the panel's blue.
    paint(canvas, width, Capsule((470.0, 532.0), (560.0, 200.0), stroke), light)
    paint(canvas, width, Capsule((560.0, 200.0), (650.0, 532.0), stroke), light)
    paint(canvas, width, Capsule((505.0, 420.0), (615.0, 420.0), 16.0), blue)

    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            r, g, b, a = canvas[y * width + x]
            row += [int(round(r * 255)), int(round(g * 255)), int(round(b * 255)), int(round(a * 255))]
        rows.append(row)
    write_png(os.path.join(HERE, "kelvoarn_monogram.png"), width, height, rows, 4, make_icc_profile())


# --- The about picture --------------------------------------------------------------------------

def draw_about_picture():
    width, height = 213, 260
    cx, cy = width / 2.0, height * 0.62
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            t = y / (height - 1.0)
            r, g, b = 0.07 + 0.03 * t, 0.08 + 0.03 * t, 0.10 + 0.04 * t

            # A faint 16 px grid.
            if x % 16 == 0 or y % 16 == 0:
                r, g, b = r + 0.03, g + 0.05, b + 0.07

            # Dial arcs over the upper half-plane of the centre, with tick marks.
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            dist = math.hypot(dx, dy)
            angle = math.degrees(math.atan2(dx, -dy))
            if abs(angle) <= 60.0:
                for radius, weight in ((90.0, 1.0), (70.0, 0.6), (50.0, 0.35)):
                    k = clamp01(1.5 - abs(dist - radius)) * weight
                    r, g, b = r + (1.0 - r) * k, g + (0.69 - g) * k, b * (1.0 - k)
                if 90.0 < dist < 102.0 and abs(angle) % 10.0 < 1.2:
                    r, g, b = 0.91, 0.93, 0.95

            # A blue response trace across the lower part.
            trace_y = height * 0.86 - 14.0 * math.sin(x / width * math.pi * 2.0) * math.exp(-((x - cx) / 60.0) ** 2)
            k = clamp01(1.6 - abs(y + 0.5 - trace_y))
            r, g, b = r + (0.184 - r) * k, g + (0.714 - g) * k, b + (1.0 - b) * k

            row += [int(round(clamp01(r) * 255)), int(round(clamp01(g) * 255)), int(round(clamp01(b) * 255))]
        rows.append(row)
    write_png(os.path.join(HERE, "brisa_about.png"), width, height, rows, 3)


if __name__ == "__main__":
    draw_monogram()
    draw_about_picture()
