#!/usr/bin/env python3
# Draws the host's icon images into data/icons: 32x32 RGB565 bitmaps (BI_BITFIELDS), where the
# key colour F81F marks the pixels an icon does not cover. Run it again after changing a colour.
import os
import struct
import sys

KEY = 0xF81F
SIZE = 32


def rgb565(r, g, b):
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


# Name, outer colour, inner colour, inner shape.
ICONS = [
    ("application", (32, 96, 192), (255, 255, 255), "bar"),
    ("default", (128, 128, 128), (224, 224, 224), "square"),
    ("contacts", (48, 160, 64), (255, 255, 255), "dot"),
    ("tasks", (200, 120, 32), (255, 255, 255), "bar"),
    ("calendar", (192, 40, 40), (255, 255, 255), "square"),
    ("folder", (232, 192, 64), (160, 120, 24), "bar"),
    ("document", (240, 240, 240), (64, 64, 160), "bar"),
    ("program", (64, 64, 96), (160, 200, 255), "square"),
    ("text", (240, 240, 240), (32, 32, 32), "bar"),
    ("picture", (64, 160, 200), (240, 224, 96), "dot"),
    ("sound", (136, 64, 176), (255, 255, 255), "dot"),
    ("web", (32, 128, 200), (200, 232, 255), "dot"),
    ("mail", (224, 200, 48), (96, 64, 0), "bar"),
    ("messaging", (48, 176, 176), (255, 255, 255), "bar"),
    ("phone", (32, 160, 32), (255, 255, 255), "square"),
    ("camera", (40, 40, 40), (120, 200, 255), "dot"),
    ("browser", (24, 88, 200), (255, 200, 64), "dot"),
    ("calculator", (96, 96, 96), (255, 160, 32), "square"),
    ("help", (40, 120, 220), (255, 255, 255), "dot"),
    ("activesync", (40, 168, 80), (255, 255, 255), "bar"),
    ("settings", (112, 112, 128), (255, 255, 255), "square"),
]


def pixel(x, y, outer, inner, shape):
    cx, cy = x - 15.5, y - 15.5
    # A rounded square: the corners stay uncovered.
    if max(abs(cx), abs(cy)) > 14.5 or (abs(cx) > 10 and abs(cy) > 10 and (abs(cx) - 10) ** 2 + (abs(cy) - 10) ** 2 > 20):
        return KEY
    if shape == "square" and abs(cx) < 7 and abs(cy) < 7:
        return rgb565(*inner)
    if shape == "dot" and cx * cx + cy * cy < 64:
        return rgb565(*inner)
    if shape == "bar" and abs(cy) < 3 and abs(cx) < 10:
        return rgb565(*inner)
    return rgb565(*outer)


def bitmap(outer, inner, shape):
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        rows.append(b"".join(struct.pack("<H", pixel(x, y, outer, inner, shape)) for x in range(SIZE)))
    bits = b"".join(rows)
    offset = 14 + 40 + 12
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 16, 3, len(bits), 2835, 2835, 0, 0)
    masks = struct.pack("<III", 0xF800, 0x07E0, 0x001F)
    return header + info + masks + bits


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "icons")
    os.makedirs(folder, exist_ok=True)
    for name, outer, inner, shape in ICONS:
        with open(os.path.join(folder, name + ".bmp"), "wb") as f:
            f.write(bitmap(outer, inner, shape))


main()
