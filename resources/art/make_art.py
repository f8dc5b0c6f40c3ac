#!/usr/bin/env python3
"""Draws Quarrymark's pictures: the application icon, the Move Up / Move Down arrows, the hand pointer
(HAND-M.CUR) and the drag pointer (drag.ico).

Only the standard library is used: shapes are rasterised with 4x4 supersampling, PNG and ICO/CUR files are
written by hand. Run it from anywhere; it writes into the resources folder beside it:

    python3 resources/art/make_art.py
"""
import math
import os
import struct
import zlib

SS = 4  # subsamples per pixel along each axis
HERE = os.path.dirname(os.path.abspath(__file__))
RESOURCES = os.path.dirname(HERE)


class Canvas:
    """An RGBA picture, painted with coverage masks computed on a supersampled grid."""

    def __init__(self, size):
        self.size = size
        self.n = size * SS
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    # --- masks on the supersampled grid; coordinates are in pixels -----------------------------------
    def mask(self, inside):
        n = self.n
        m = bytearray(n * n)
        for j in range(n):
            y = (j + 0.5) / SS
            row = j * n
            for i in range(n):
                if inside((i + 0.5) / SS, y):
                    m[row + i] = 1
        return m

    def dilate(self, m, radius_px):
        """Grows a mask by a radius (in pixels); used to draw outlines behind fills."""
        n = self.n
        r = max(1, int(round(radius_px * SS)))
        offsets = [(dx, dy) for dy in range(-r, r + 1) for dx in range(-r, r + 1) if dx * dx + dy * dy <= r * r]
        out = bytearray(n * n)
        for j in range(n):
            for i in range(n):
                if m[j * n + i]:
                    for dx, dy in offsets:
                        x, y = i + dx, j + dy
                        if 0 <= x < n and 0 <= y < n:
                            out[y * n + x] = 1
        return out

    def paint(self, m, colour, shade=None):
        """Composites a colour (r, g, b, a in 0..255) over the picture where the mask covers it.
        shade(x, y) may return a factor that darkens or lightens the colour (for soft gradients)."""
        n, size = self.n, self.size
        area = SS * SS
        for py in range(size):
            for px in range(size):
                cover = 0
                for sy in range(SS):
                    row = (py * SS + sy) * n + px * SS
                    cover += sum(m[row:row + SS])
                if not cover:
                    continue
                r, g, b, a = colour
                if shade:
                    f = shade(px + 0.5, py + 0.5)
                    r, g, b = (min(255.0, c * f) for c in (r, g, b))
                alpha = (a / 255.0) * cover / area
                dst = self.pixels[py * size + px]
                out_a = alpha + dst[3] * (1 - alpha)
                if out_a > 0:
                    for k, c in enumerate((r, g, b)):
                        dst[k] = (c * alpha + dst[k] * dst[3] * (1 - alpha)) / out_a
                dst[3] = out_a

    def rgba_rows(self):
        rows = []
        for y in range(self.size):
            row = []
            for x in range(self.size):
                r, g, b, a = self.pixels[y * self.size + x]
                row.append((int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))))
            rows.append(row)
        return rows


# --- shapes ----------------------------------------------------------------------------------------------
def polygon(points):
    def inside(x, y):
        result = False
        count = len(points)
        for k in range(count):
            x1, y1 = points[k]
            x2, y2 = points[(k + 1) % count]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                result = not result
        return result
    return inside


def rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        if x < left or x > right or y < top or y > bottom:
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def vertical_shade(top, bottom, light=1.15, dark=0.85):
    def shade(_x, y):
        t = min(max((y - top) / float(bottom - top), 0.0), 1.0)
        return light + (dark - light) * t
    return shade


# --- file writers ----------------------------------------------------------------------------------------
def write_png(path, canvas):
    raw = bytearray()
    for row in canvas.rgba_rows():
        raw.append(0)
        for pixel in row:
            raw.extend(pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", canvas.size, canvas.size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                  + chunk(b"IEND", b""))


def dib(canvas):
    """A 32-bit device-independent bitmap as stored inside ICO and CUR files: header, BGRA rows bottom-up,
    then the 1-bit AND mask (set where the picture is transparent)."""
    size = canvas.size
    rows = canvas.rgba_rows()
    colour = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            colour.extend((b, g, r, a))
    stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_r, _g, _b, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask.extend(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def write_icon_file(path, canvas, hotspot=None):
    """Writes an ICO file, or a CUR file (resource type 2) when a hotspot is given."""
    image = dib(canvas)
    kind = 1 if hotspot is None else 2
    field1, field2 = (1, 32) if hotspot is None else hotspot
    size_byte = canvas.size if canvas.size < 256 else 0
    directory = struct.pack("<HHH", 0, kind, 1)
    entry = struct.pack("<BBBBHHII", size_byte, size_byte, 0, 0, field1, field2, len(image), 6 + 16)
    with open(path, "wb") as out:
        out.write(directory + entry + image)


# --- the pictures ----------------------------------------------------------------------------------------
def application_icon(size):
    """A slate tile holding a small table whose header row is being filled by a falling block."""
    u = size / 64.0
    c = Canvas(size)
    tile = c.mask(rounded_rect(2 * u, 2 * u, 62 * u, 62 * u, 10 * u))
    c.paint(tile, (52, 84, 122, 255), vertical_shade(2 * u, 62 * u, 1.25, 0.8))
    sheet = c.mask(rounded_rect(11 * u, 24 * u, 53 * u, 55 * u, 3 * u))
    c.paint(sheet, (246, 244, 238, 255))
    header = c.mask(rounded_rect(11 * u, 24 * u, 53 * u, 32 * u, 3 * u))
    c.paint(header, (222, 156, 62, 255))
    lines = []
    for y in (39, 47):
        lines.append(rounded_rect(11 * u, (y - 0.6) * u, 53 * u, (y + 0.6) * u, 0.3 * u))
    for x in (25, 39):
        lines.append(rounded_rect((x - 0.6) * u, 24 * u, (x + 0.6) * u, 55 * u, 0.3 * u))
    c.paint(c.mask(union(*lines)), (120, 132, 150, 255))
    block = c.mask(polygon([(27 * u, 6 * u), (37 * u, 6 * u), (37 * u, 13 * u), (42 * u, 13 * u),
                            (32 * u, 21 * u), (22 * u, 13 * u), (27 * u, 13 * u)]))
    c.paint(c.dilate(block, 1.0 * u), (30, 48, 72, 255))
    c.paint(block, (250, 196, 92, 255))
    return c


def arrow_icon(pointing_up):
    """A 32x32 block arrow, teal with a dark outline."""
    c = Canvas(32)
    points = [(16, 3), (29, 16), (21, 16), (21, 29), (11, 29), (11, 16), (3, 16)]
    if not pointing_up:
        points = [(x, 32 - y) for x, y in points]
    shape = c.mask(polygon(points))
    c.paint(c.dilate(shape, 1.1), (22, 60, 70, 255))
    top, bottom = (3, 29) if pointing_up else (29, 3)
    c.paint(shape, (46, 150, 160, 255), vertical_shade(top, bottom, 1.3, 0.85))
    return c


def hand_pointer():
    """A 32x32 pointing hand, white with a black outline; the tip of the index finger is the hotspot.
    Edges lie on whole pixels so that the outline stays crisp at pointer size."""
    c = Canvas(32)
    index = rounded_rect(11, 2, 16, 19, 2.5)
    middle = rounded_rect(16, 10, 20, 21, 2)
    ring = rounded_rect(20, 11, 24, 21, 2)
    little = rounded_rect(24, 13, 28, 22, 2)
    palm = rounded_rect(10, 16, 28, 30, 4)
    thumb = polygon([(5, 16), (7, 14), (12, 19), (11, 24), (9, 24)])
    hand = c.mask(union(index, middle, ring, little, palm, thumb))
    c.paint(c.dilate(hand, 1.0), (0, 0, 0, 255))
    c.paint(hand, (255, 255, 255, 255))
    creases = [rounded_rect(x, 13 if x > 16 else 12, x + 1, 19, 0.2) for x in (16, 20, 24)]
    c.paint(c.mask(union(*creases)), (0, 0, 0, 255))
    return c, (13, 1)


def drag_pointer():
    """A 32x32 arrow pointer carrying a small text page; the arrow's tip (top left) is where it points."""
    c = Canvas(32)
    page = polygon([(13, 12), (25, 12), (30, 17), (30, 31), (13, 31)])
    page_mask = c.mask(page)
    c.paint(c.dilate(page_mask, 0.9), (40, 40, 40, 255))
    c.paint(page_mask, (250, 250, 246, 255))
    fold = c.mask(polygon([(25, 12), (25, 17), (30, 17)]))
    c.paint(fold, (190, 190, 185, 255))
    rows = union(*[rounded_rect(16, y, 27, y + 1, 0.3) for y in (19, 22, 25, 28)])
    c.paint(c.mask(rows), (70, 110, 170, 255))
    arrow = c.mask(polygon([(1, 1), (1, 17), (5, 13.5), (8, 20), (10.5, 19), (7.5, 12.5), (12.5, 12.5)]))
    c.paint(c.dilate(arrow, 1.2), (0, 0, 0, 255))
    c.paint(arrow, (255, 255, 255, 255))
    return c


def main():
    icons = os.path.join(RESOURCES, "icons")
    os.makedirs(icons, exist_ok=True)
    for size in (16, 32, 48, 64, 128):
        write_png(os.path.join(icons, "quarrymark-%d.png" % size), application_icon(size))
    write_png(os.path.join(icons, "move-up.png"), arrow_icon(True))
    write_png(os.path.join(icons, "move-down.png"), arrow_icon(False))
    hand, hotspot = hand_pointer()
    write_icon_file(os.path.join(RESOURCES, "HAND-M.CUR"), hand, hotspot)
    write_icon_file(os.path.join(RESOURCES, "drag.ico"), drag_pointer())


if __name__ == "__main__":
    main()
