#!/usr/bin/env python3
"""Draws the Halvorix logo and the meta column's background into PNG files.

The logo is a rounded blue tile on which one large light-blue square is joined by short bars to
two smaller light-blue squares: one dump becoming several parts. Every shape is a rounded box
drawn through its signed distance, so edges are smooth at any size without supersampling.

Writes, next to this script:
  icon.png      512 x 562  the logo shown in the window (tile plus the shadow below it)
  appicon.png  1024 x 1024 the application icon (tile inset, as desktop icons are); its name
                           differs from icon.png in more than letter case, so that the two never
                           overwrite each other on the case-insensitive file systems of macOS and
                           Windows
  metaBG.png     10 x 10   the meta column's background, #133146
  halvorix.icns            the macOS bundle icon (PNG entries of the application icon)
  halvorix.ico             the Windows executable icon (PNG entries of the application icon)
and, for the freedesktop icon theme, data/icons/hicolor/NxN/apps/app.halvorix.Halvorix.png at
the theme's usual sizes from 16 to 512.

Only the standard library is used; the output is the same on every run.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

TILE_TOP = (0x12, 0xB4, 0xF5)  # the tile's gradient, top to bottom, around #00A5ED
TILE_BOTTOM = (0x05, 0x6C, 0xB8)
MARK = (0xD8, 0xF3, 0xFF)  # the light-blue squares and bars
META_BG = (0x13, 0x31, 0x46)

# The mark in tile units (0..1): boxes as (left, top, right, bottom, corner radius).
MARK_BOXES = [
    (0.15, 0.31, 0.53, 0.69, 0.045),  # the large square
    (0.65, 0.20, 0.85, 0.40, 0.03),  # the upper small square
    (0.65, 0.60, 0.85, 0.80, 0.03),  # the lower small square
    (0.52, 0.325, 0.66, 0.385, 0.0),  # the bar to the upper square
    (0.52, 0.615, 0.66, 0.675, 0.0),  # the bar to the lower square
]


def rounded_box_distance(px, py, box):
    """Signed distance from (px, py) to a rounded box; negative inside."""
    left, top, right, bottom, radius = box
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def coverage(distance_px):
    """Share of a pixel covered by a shape, from the distance of its centre in pixels."""
    return min(max(0.5 - distance_px, 0.0), 1.0)


def over(top, bottom):
    """Composites two straight-alpha RGBA colours (channels 0..1)."""
    ta, ba = top[3], bottom[3]
    a = ta + ba * (1 - ta)
    if a == 0:
        return (0.0, 0.0, 0.0, 0.0)
    rgb = [(top[i] * ta + bottom[i] * ba * (1 - ta)) / a for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], a)


def draw(width, height, tile_left, tile_top, tile_size, shadow):
    """Returns rows of RGBA bytes: the tile at the given place, with an optional soft shadow."""
    tile_box = (0.0, 0.0, 1.0, 1.0, 0.225)
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            # Pixel centre in tile units.
            u = (x + 0.5 - tile_left) / tile_size
            v = (y + 0.5 - tile_top) / tile_size
            pixel = (0.0, 0.0, 0.0, 0.0)
            if shadow:
                # A soft ellipse below the tile, as if it stood on a surface.
                dx = (u - 0.5) / 0.42
                dy = (v - 1.045) / 0.035
                d = math.hypot(dx, dy)
                if d < 1.0:
                    pixel = (0.0, 0.05, 0.1, 0.35 * (1.0 - d) ** 1.5)
            tile_cover = coverage(rounded_box_distance(u, v, tile_box) * tile_size)
            if tile_cover > 0:
                t = min(max(v, 0.0), 1.0)
                rgb = [(TILE_TOP[i] + (TILE_BOTTOM[i] - TILE_TOP[i]) * t) / 255 for i in range(3)]
                # A faint light band near the top edge gives the tile some depth.
                shine = 0.08 * max(0.0, 1.0 - v / 0.5)
                rgb = [min(1.0, c + shine) for c in rgb]
                mark_cover = 0.0
                for box in MARK_BOXES:
                    mark_cover = max(
                        mark_cover, coverage(rounded_box_distance(u, v, box) * tile_size))
                mark = [c / 255 for c in MARK]
                rgb = [rgb[i] * (1 - mark_cover) + mark[i] * mark_cover for i in range(3)]
                pixel = over((rgb[0], rgb[1], rgb[2], tile_cover), pixel)
            row += bytes(round(c * 255) for c in pixel)
        rows.append(bytes(row))
    return rows


def png(width, height, rows):
    """Encodes RGBA rows as a PNG file."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def application_icon(size):
    """The application icon: the tile inset by about a tenth, with its shadow."""
    tile = round(size * 824 / 1024)
    left = (size - tile) / 2
    top = size * 70 / 1024
    return png(size, size, draw(size, size, left, top, tile, True))


def icns(entries):
    """A macOS icon file from (type, PNG data) pairs."""
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico(images):
    """A Windows icon file from (size, PNG data) pairs."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory, data = b"", b""
    for size, image in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    return header + directory + data


# The application identifier: the desktop entry's name and so the icon theme's name for the icon.
APPLICATION_ID = "app.halvorix.Halvorix"
HICOLOR = os.path.join(HERE, "..", "..", "..", "..", "data", "icons", "hicolor")
HICOLOR_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)


def write(name, data, folder=HERE):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    write("icon.png", png(512, 562, draw(512, 562, 0, 0, 512, True)))
    big = application_icon(1024)
    write("appicon.png", big)
    write("metaBG.png", png(10, 10, [bytes(META_BG + (255,)) * 10] * 10))
    write("halvorix.icns", icns([(b"ic10", big), (b"ic09", application_icon(512)),
                                 (b"ic08", application_icon(256)),
                                 (b"ic07", application_icon(128))]))
    write("halvorix.ico", ico([(256, application_icon(256)), (48, application_icon(48)),
                               (32, application_icon(32)), (16, application_icon(16))]))
    for size in HICOLOR_SIZES:
        write(APPLICATION_ID + ".png", application_icon(size),
              os.path.join(HICOLOR, "%dx%d" % (size, size), "apps"))


if __name__ == "__main__":
    main()
