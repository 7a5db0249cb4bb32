#!/usr/bin/python3
"""Draws every picture of Plinkhaven: the card's data folder and the home menu.

Run with a Python 3 that has pycairo and numpy (Debian's /usr/bin/python3 with
python3-cairo and python3-numpy):

    /usr/bin/python3 data/art/generate.py            # rewrites data/*.png and homemenu/*.png

Output is deterministic: shapes are vector paths, the only randomness comes
from seeded generators, and text uses the DejaVu fonts of fonts-dejavu-core.
The PNGs are committed, so a build never needs this script.

Limits the game puts on the pictures (checked again by tests/data):
  * 8 bits a channel, width and height multiples of 4, RGBA (cairo ARGB32,
    which write_to_png stores un-premultiplied as colour type 6);
  * `target` is a grid of 80 x 80 frames stepped once per video frame, both ways;
  * `shot` and `eshot` are rows of 4 x 12 frames;
  * the backgrounds are 640 x 480 and repeat from their bottom edge to their top
    edge, because the space mode scrolls two stacked copies;
  * the front menu previews a background behind its blue title and green score
    line, so each keeps a light band along its top and a dark one along its
    bottom (tests/program/menu_contrast_test.cpp measures the shot menu);
  * `eship` is narrow enough for all three rows of the formation to hover on screen.
"""

import math
import os
import random
import struct
import sys
import zlib

import cairo
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DATA_DIR = os.path.join(ROOT, "data")
HOMEMENU_DIR = os.path.join(ROOT, "homemenu")

FONT = "DejaVu Sans"

# ---------------------------------------------------------------------------
# Palette: one set of colours for every picture (a painted funfair gallery).
# ---------------------------------------------------------------------------


def rgb(hexcode):
    hexcode = hexcode.lstrip("#")
    return tuple(int(hexcode[i : i + 2], 16) / 255.0 for i in (0, 2, 4))


INK = rgb("#22161e")  # outlines of everything
INK_SOFT = rgb("#3d2a35")
CREAM = rgb("#fff3d6")  # plywood rim, plate faces, highlights
CREAM_DARK = rgb("#ecd3a4")
WHITE = rgb("#ffffff")
RED = rgb("#d9263a")
RED_DARK = rgb("#9c1328")
RED_LIGHT = rgb("#ff6b6b")
GOLD = rgb("#ffc234")
GOLD_DARK = rgb("#d08a10")
GOLD_LIGHT = rgb("#ffe58a")
NAVY = rgb("#172447")
NAVY_LIGHT = rgb("#2c3f73")
TEAL = rgb("#159a8c")
TEAL_DARK = rgb("#0d5f5a")
GREEN = rgb("#49b548")
GREEN_DARK = rgb("#2b7a2f")
SKYBLUE = rgb("#4aa8ff")
BLUE = rgb("#2f6fde")
BLUE_DARK = rgb("#1b3f8f")
PURPLE = rgb("#7b3fa8")
PURPLE_DARK = rgb("#4b2170")
PINK = rgb("#ff8fb6")
ORANGE = rgb("#ff8a2a")
WOOD = rgb("#8a5530")
WOOD_DARK = rgb("#5c3418")
WOOD_LIGHT = rgb("#b87b45")
SKIN = rgb("#f6c9a0")
SKIN_SHADE = rgb("#e3a77d")
SKIN_DARK = rgb("#a86b45")
SKIN_DARK_SHADE = rgb("#8a5333")
CHEEK = rgb("#ff9a8c")
STEEL = rgb("#b9c3cf")
STEEL_DARK = rgb("#6c7888")

# Player colours shared by the home menu's hands and controller discs.
PLAYER_COLOURS = [rgb("#2f7df0"), rgb("#e3303f"), rgb("#2fb34a"), rgb("#f5c518")]


def mix(a, b, t):
    return tuple(a[i] * (1 - t) + b[i] * t for i in range(3))


# ---------------------------------------------------------------------------
# Drawing helpers
# ---------------------------------------------------------------------------


def surface(width, height):
    assert width % 4 == 0 and height % 4 == 0, (width, height)
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, width, height)
    ctx = cairo.Context(surf)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    return surf, ctx


def src(ctx, colour, alpha=1.0):
    ctx.set_source_rgba(colour[0], colour[1], colour[2], alpha)


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def circle(ctx, cx, cy, r):
    ctx.new_sub_path()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry, angle=0.0):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    ctx.scale(rx, ry)
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.close_path()
    ctx.restore()


def fill_stroke(ctx, fill, line=2.0, ink=INK, alpha=1.0):
    """Fills the current path and outlines it in ink; the path is consumed."""
    if fill is not None:
        src(ctx, fill, alpha)
        ctx.fill_preserve()
    ctx.set_line_width(line)
    src(ctx, ink)
    ctx.stroke()


def polygon(ctx, points):
    ctx.move_to(*points[0])
    for p in points[1:]:
        ctx.line_to(*p)
    ctx.close_path()


def vgradient(y0, y1, stops):
    g = cairo.LinearGradient(0, y0, 0, y1)
    for offset, colour in stops:
        if len(colour) == 4:
            g.add_color_stop_rgba(offset, *colour)
        else:
            g.add_color_stop_rgb(offset, *colour)
    return g


def radial(cx, cy, r0, r1, stops, fx=None, fy=None):
    g = cairo.RadialGradient(cx if fx is None else fx, cy if fy is None else fy, r0, cx, cy, r1)
    for offset, colour in stops:
        if len(colour) == 4:
            g.add_color_stop_rgba(offset, *colour)
        else:
            g.add_color_stop_rgb(offset, *colour)
    return g


def font(ctx, size, bold=True, face=FONT):
    ctx.select_font_face(face, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)


def text_path_centred(ctx, text, cx, baseline):
    ext = ctx.text_extents(text)
    ctx.move_to(cx - ext.x_advance / 2.0, baseline)
    ctx.text_path(text)


def outlined_text(ctx, text, cx, baseline, fill, outline=INK, width=3.0):
    """Centred text with a dark outline under a bright face, readable anywhere."""
    text_path_centred(ctx, text, cx, baseline)
    ctx.set_line_width(width)
    src(ctx, outline)
    ctx.stroke_preserve()
    src(ctx, fill)
    ctx.fill()


def plain_text(ctx, text, cx, baseline, colour):
    text_path_centred(ctx, text, cx, baseline)
    src(ctx, colour)
    ctx.fill()


def star_path(ctx, cx, cy, r_out, r_in, points=5, rotation=-math.pi / 2):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rotation + i * math.pi / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    polygon(ctx, pts)


def surface_rgba(surf):
    """The surface's pixels as straight (un-premultiplied) 8-bit RGBA rows."""
    surf.flush()
    h, w, stride = surf.get_height(), surf.get_width(), surf.get_stride()
    raw = np.frombuffer(surf.get_data(), dtype=np.uint8).reshape(h, stride)[:, : w * 4].reshape(h, w, 4)
    if sys.byteorder == "little":
        b, g, r, a = (raw[..., i].astype(np.uint32) for i in range(4))
    else:
        a, r, g, b = (raw[..., i].astype(np.uint32) for i in range(4))
    safe = np.maximum(a, 1)
    out = np.empty((h, w, 4), dtype=np.uint8)
    for i, c in enumerate((r, g, b)):
        straight = np.where(a == 0, 0, (c * 255 + safe // 2) // safe)
        out[..., i] = np.minimum(straight, 255)
    out[..., 3] = a
    return out


def _filter_rows(pixels, bpp):
    """PNG scanline filtering, choosing per row the filter with the smallest output."""
    h = pixels.shape[0]
    rows = pixels.reshape(h, -1).astype(np.int16)
    up = np.vstack([np.zeros((1, rows.shape[1]), np.int16), rows[:-1]])
    left = np.hstack([np.zeros((h, bpp), np.int16), rows[:, :-bpp]])
    upleft = np.hstack([np.zeros((h, bpp), np.int16), up[:, :-bpp]])
    p = left + up - upleft
    pa, pb, pc = np.abs(p - left), np.abs(p - up), np.abs(p - upleft)
    paeth = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))
    candidates = [rows, rows - left, rows - up, rows - (left + up) // 2, rows - paeth]
    out = bytearray()
    for y in range(h):
        best, best_cost = 0, None
        for kind, cand in enumerate(candidates):
            line = (cand[y] & 0xFF).astype(np.uint8)
            cost = int(np.abs(line.view(np.int8).astype(np.int32)).sum())
            if best_cost is None or cost < best_cost:
                best, best_cost = kind, cost
        out.append(best)
        out += (candidates[best][y] & 0xFF).astype(np.uint8).tobytes()
    return bytes(out)


def _chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def write_png(path, rgba, with_alpha=True):
    """Writes 8-bit RGBA (colour type 6) or, for opaque pictures if asked, RGB (type 2)."""
    h, w = rgba.shape[:2]
    pixels = rgba if with_alpha else rgba[..., :3]
    bpp = 4 if with_alpha else 3
    header = struct.pack(">IIBBBBB", w, h, 8, 6 if with_alpha else 2, 0, 0, 0)
    data = zlib.compress(_filter_rows(np.ascontiguousarray(pixels), bpp), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", data) + _chunk(b"IEND", b""))


def save(surf, folder, name, with_alpha=True):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + ".png")
    rgba = surface_rgba(surf)
    if not with_alpha:
        assert (rgba[..., 3] == 255).all(), name + " must be opaque"
    write_png(path, rgba, with_alpha)
    return path


# ---------------------------------------------------------------------------
# Crosshairs: 32 x 32. The pointer is the picture's centre and hits are tested on
# the whole square, so a small square keeps hits honest and lets the crosshair
# sit on one menu arrow: it reaches the next row's arrow only from the middle
# 8 pixels of the gap (rows are 60 apart, arrows 36 tall). Every style has a dark
# outline around a bright core.
# ---------------------------------------------------------------------------

CROSS = 32


def _ink_then(ctx, draw, core, core_width, ink_width):
    """Strokes the path `draw` makes twice: a wide dark pass, then a bright core."""
    draw()
    ctx.set_line_width(ink_width)
    src(ctx, INK)
    ctx.stroke()
    draw()
    ctx.set_line_width(core_width)
    src(ctx, core)
    ctx.stroke()


def crosshair1():
    """Classic ring with four ticks and a centre dot, white core."""
    surf, ctx = surface(CROSS, CROSS)
    c = CROSS / 2

    def shape():
        circle(ctx, c, c, 10)
        for a in range(4):
            ang = a * math.pi / 2
            ctx.move_to(c + 5 * math.cos(ang), c + 5 * math.sin(ang))
            ctx.line_to(c + 12.2 * math.cos(ang), c + 12.2 * math.sin(ang))

    _ink_then(ctx, shape, WHITE, 2.0, 4.5)
    circle(ctx, c, c, 2.2)
    fill_stroke(ctx, RED, 1.5)
    return surf


def crosshair2():
    """Gold ring with a red bullseye dot."""
    surf, ctx = surface(CROSS, CROSS)
    c = CROSS / 2
    _ink_then(ctx, lambda: circle(ctx, c, c, 11.5), GOLD, 3.0, 6.0)
    circle(ctx, c, c, 4)
    fill_stroke(ctx, RED, 2.0)
    circle(ctx, c - 1.2, c - 1.2, 1.2)
    src(ctx, WHITE)
    ctx.fill()
    return surf


def crosshair3():
    """Four open corner brackets in bright green around a dot."""
    surf, ctx = surface(CROSS, CROSS)
    c = CROSS / 2

    def shape():
        for sx in (-1, 1):
            for sy in (-1, 1):
                ctx.move_to(c + sx * 12, c + sy * 5.5)
                ctx.line_to(c + sx * 12, c + sy * 12)
                ctx.line_to(c + sx * 5.5, c + sy * 12)

    _ink_then(ctx, shape, rgb("#7dff6a"), 2.5, 5.5)
    circle(ctx, c, c, 2.5)
    fill_stroke(ctx, rgb("#7dff6a"), 1.5)
    return surf


def crosshair4():
    """Open cross with a gap in the middle, hot pink core."""
    surf, ctx = surface(CROSS, CROSS)
    c = CROSS / 2

    def shape():
        for a in range(4):
            ang = a * math.pi / 2 + math.pi / 4
            ctx.move_to(c + 4.5 * math.cos(ang), c + 4.5 * math.sin(ang))
            ctx.line_to(c + 14 * math.cos(ang), c + 14 * math.sin(ang))

    _ink_then(ctx, shape, rgb("#ff5fa8"), 3.0, 6.0)
    circle(ctx, c, c, 1.8)
    fill_stroke(ctx, WHITE, 1.2)
    return surf


def crosshair5():
    """Sheriff's star outline in cyan, a point in the middle."""
    surf, ctx = surface(CROSS, CROSS)
    c = CROSS / 2

    def shape():
        star_path(ctx, c, c + 0.8, 12.6, 5.7)

    _ink_then(ctx, shape, rgb("#5fe6ff"), 2.2, 5.0)
    circle(ctx, c, c, 2.0)
    fill_stroke(ctx, rgb("#5fe6ff"), 1.4)
    return surf


# ---------------------------------------------------------------------------
# Targets: 80 x 80. The animated one is a 4 x 4 grid of frames (320 x 320, read
# left to right, top to bottom). The bullseye is rotationally symmetric and its
# ring of eight bulbs turns by one sixteenth of the bulb spacing per frame, so
# the last frame leads into the first and the loop runs the same backwards; at 60
# frames a second the ring turns about 170 degrees a second and the rings pulse
# gently with the same period.
# ---------------------------------------------------------------------------

TARGET = 80
TARGET_FRAMES = 16
TARGET_COLS = 4


def _bullseye(ctx, cx, cy, phase, pulse):
    """One target face; phase in [0, 1) turns the bulb ring, pulse in [0, 1] brightens."""
    r_out = 37.0
    # Outer painted ring with red and cream segments that turn with the phase.
    circle(ctx, cx, cy, r_out)
    src(ctx, INK)
    ctx.fill()
    segments = 16
    for i in range(segments):
        a0 = (i + phase * 2) * 2 * math.pi / segments
        a1 = a0 + 2 * math.pi / segments
        ctx.move_to(cx, cy)
        ctx.arc(cx, cy, r_out - 2.2, a0, a1)
        ctx.close_path()
        src(ctx, RED if i % 2 == 0 else CREAM)
        ctx.fill()
    # Bulbs on the outer ring.
    bulbs = 8
    for i in range(bulbs):
        a = (i + phase) * 2 * math.pi / bulbs
        bx, by = cx + 30.5 * math.cos(a), cy + 30.5 * math.sin(a)
        glow = radial(bx, by, 0, 5.5, [(0, GOLD_LIGHT + (0.9,)), (1, GOLD + (0.0,))])
        circle(ctx, bx, by, 5.5)
        ctx.set_source(glow)
        ctx.fill()
        circle(ctx, bx, by, 3.0)
        fill_stroke(ctx, mix(GOLD, WHITE, 0.3 + 0.4 * pulse), 1.3)
    # Rings of the face.
    rings = [(25.5, INK), (24.0, CREAM), (19.0, RED), (13.5, CREAM), (8.5, RED)]
    for r, colour in rings:
        circle(ctx, cx, cy, r)
        src(ctx, colour)
        ctx.fill()
    for r in (19.0, 13.5, 8.5):
        circle(ctx, cx, cy, r)
        ctx.set_line_width(1.0)
        src(ctx, RED_DARK, 0.8)
        ctx.stroke()
    # Bull: gold with a pulsing shine.
    circle(ctx, cx, cy, 4.2)
    fill_stroke(ctx, mix(GOLD, GOLD_LIGHT, pulse), 1.4)
    # Gloss across the top-left of the face.
    ctx.save()
    circle(ctx, cx, cy, 24.0)
    ctx.clip()
    ellipse(ctx, cx - 7, cy - 10, 16, 9, -0.5)
    src(ctx, WHITE, 0.22)
    ctx.fill()
    ctx.restore()


def target():
    rows = TARGET_FRAMES // TARGET_COLS
    surf, ctx = surface(TARGET * TARGET_COLS, TARGET * rows)
    for f in range(TARGET_FRAMES):
        col, row = f % TARGET_COLS, f // TARGET_COLS
        phase = f / TARGET_FRAMES
        pulse = 0.5 + 0.5 * math.cos(2 * math.pi * phase)
        ctx.save()
        ctx.rectangle(col * TARGET, row * TARGET, TARGET, TARGET)
        ctx.clip()
        _bullseye(ctx, col * TARGET + TARGET / 2, row * TARGET + TARGET / 2, phase, pulse)
        ctx.restore()
    return surf


def target2():
    surf, ctx = surface(TARGET, TARGET)
    _bullseye(ctx, TARGET / 2, TARGET / 2, 0.0, 1.0)
    return surf


# ---------------------------------------------------------------------------
# Health icon: 16 x 28, a brass cartridge. Icons stand 20 apart, so 4 px of air.
# ---------------------------------------------------------------------------


def bullet():
    surf, ctx = surface(16, 28)
    # Casing.
    ctx.translate(0, 0.6)
    rounded_rect(ctx, 2.5, 11.5, 11, 14, 1.5)
    ctx.set_source(
        cairo_linear_h(2.5, 13.5, [(0, GOLD_DARK), (0.35, GOLD_LIGHT), (0.6, GOLD), (1, GOLD_DARK)])
    )
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    src(ctx, INK)
    ctx.stroke()
    # Rim line.
    ctx.move_to(3, 22.5)
    ctx.line_to(13, 22.5)
    ctx.set_line_width(1.0)
    src(ctx, GOLD_DARK)
    ctx.stroke()
    # Copper bullet head.
    ctx.move_to(3.5, 12)
    ctx.curve_to(3.5, 5, 6.5, 1.5, 8, 1.2)
    ctx.curve_to(9.5, 1.5, 12.5, 5, 12.5, 12)
    ctx.close_path()
    ctx.set_source(cairo_linear_h(3.5, 12.5, [(0, rgb("#8f3b14")), (0.35, rgb("#f0a070")), (1, rgb("#a8481a"))]))
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    src(ctx, INK)
    ctx.stroke()
    return surf


def cairo_linear_h(x0, x1, stops):
    g = cairo.LinearGradient(x0, 0, x1, 0)
    for offset, colour in stops:
        g.add_color_stop_rgb(offset, *colour)
    return g


# ---------------------------------------------------------------------------
# Backgrounds: 640 x 480, each repeating from bottom to top. Everything that
# would cross the top or bottom edge is drawn twice, 480 apart, and no gradient
# runs vertically. Colours stay in the middle range so red-and-cream targets,
# plywood cut-outs and the ships stand out.
# ---------------------------------------------------------------------------

BG_W, BG_H = 640, 480


def _wrapped(ctx, draw, *args):
    """Draws `draw` at y offsets -480, 0, +480 so it repeats seamlessly."""
    for dy in (-BG_H, 0, BG_H):
        ctx.save()
        ctx.translate(0, dy)
        draw(*args)
        ctx.restore()


# The front menu previews the chosen background behind its blue title (printed
# over rows 0 ... 26) and its green score line (rows 452 ... 480), so every
# background keeps a light band along its top and a dark one along its bottom.
# Both bands end in the same dark line at the picture's edge, so the seam
# between two stacked copies is just another rail.
TITLE_BAND = 28
SCORE_TOP = 450
EDGE_LINE = rgb("#2a170c")


def _edge_lines(ctx, colour=EDGE_LINE):
    ctx.rectangle(0, 0, BG_W, 2)
    ctx.rectangle(0, BG_H - 2, BG_W, 2)
    src(ctx, colour)
    ctx.fill()


def _rail(ctx, y0, y1, face, shade, highlight):
    """A horizontal moulding from y0 to y1: flat face, a lit top edge and a shaded lower one."""
    ctx.rectangle(0, y0, BG_W, y1 - y0)
    src(ctx, face)
    ctx.fill()
    ctx.rectangle(0, y0, BG_W, 2)
    src(ctx, highlight)
    ctx.fill()
    ctx.rectangle(0, y1 - 3, BG_W, 3)
    src(ctx, shade)
    ctx.fill()
    ctx.rectangle(0, y1, BG_W, 1.5)
    src(ctx, INK, 0.5)
    ctx.fill()



def background1():
    """The gallery's back wall: teal harlequin velvet with gold studs."""
    surf, ctx = surface(BG_W, BG_H)
    src(ctx, TEAL_DARK)
    ctx.paint()
    dw, dh = 80, 96  # diamond cell: 8 across, 5 down, so the pattern repeats exactly
    light = mix(TEAL, TEAL_DARK, 0.35)
    dark = mix(TEAL_DARK, NAVY, 0.35)
    for row in range(-1, BG_H // dh + 1):
        for col in range(-1, BG_W // dw + 1):
            cx = col * dw + dw / 2
            cy = row * dh + dh / 2
            polygon(ctx, [(cx, cy - dh / 2), (cx + dw / 2, cy), (cx, cy + dh / 2), (cx - dw / 2, cy)])
            src(ctx, light if (row + col) % 2 == 0 else dark)
            ctx.fill()
    # Fine gold lattice along the diamond edges.
    ctx.set_line_width(1.5)
    src(ctx, GOLD_DARK, 0.55)
    for k in range(-8, 16):
        x0 = k * dw
        ctx.move_to(x0, 0)
        ctx.line_to(x0 + BG_H * (dw / 2) / (dh / 2), BG_H)
        ctx.move_to(x0, 0)
        ctx.line_to(x0 - BG_H * (dw / 2) / (dh / 2), BG_H)
    ctx.stroke()
    # Studs where the lattice lines cross.
    for row in range(0, BG_H // dh + 1):
        for col in range(0, BG_W // dw + 1):
            for sx, sy in ((col * dw, row * dh), (col * dw + dw / 2, row * dh + dh / 2)):

                def stud(x=sx, y=sy):
                    circle(ctx, x, y, 3.2)
                    ctx.set_source(radial(x, y, 0, 3.2, [(0, GOLD_LIGHT), (1, GOLD_DARK)], fx=x - 1, fy=y - 1))
                    ctx.fill()

                _wrapped(ctx, stud)
    # Soft vignette at the sides only (left and right edges do not have to repeat).
    g = cairo.LinearGradient(0, 0, BG_W, 0)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.35)
    g.add_color_stop_rgba(0.18, 0, 0, 0, 0.0)
    g.add_color_stop_rgba(0.82, 0, 0, 0, 0.0)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.35)
    ctx.rectangle(0, 0, BG_W, BG_H)
    ctx.set_source(g)
    ctx.fill()
    # A cream frieze along the top with a gilded bead, a dark wooden dado rail along the bottom.
    _rail(ctx, 0, TITLE_BAND, CREAM, CREAM_DARK, WHITE)
    ctx.rectangle(0, TITLE_BAND - 7, BG_W, 2)
    src(ctx, GOLD_DARK)
    ctx.fill()
    for x in range(10, BG_W, 20):
        circle(ctx, x, TITLE_BAND - 6, 1.6)
        src(ctx, GOLD)
        ctx.fill()
    ctx.rectangle(0, SCORE_TOP - 2, BG_W, 2)
    src(ctx, INK, 0.5)
    ctx.fill()
    ctx.rectangle(0, SCORE_TOP, BG_W, BG_H - SCORE_TOP)
    src(ctx, WOOD_DARK)
    ctx.fill()
    ctx.rectangle(0, SCORE_TOP, BG_W, 2)
    src(ctx, WOOD)
    ctx.fill()
    ctx.rectangle(0, SCORE_TOP + 8, BG_W, 1.5)
    src(ctx, GOLD_DARK, 0.6)
    ctx.fill()
    _edge_lines(ctx)
    return surf


def background2():
    """A funfair at night: stars, a Ferris wheel, strings of lights."""
    surf, ctx = surface(BG_W, BG_H)
    src(ctx, rgb("#1a1f4a"))
    ctx.paint()
    rng = random.Random(2)
    # Stars, wrapped so the sky repeats.
    for _ in range(140):
        x, y = rng.uniform(0, BG_W), rng.uniform(0, BG_H)
        r = rng.choice([0.7, 0.9, 1.1, 1.4, 1.8])
        a = rng.uniform(0.45, 0.95)

        def star(x=x, y=y, r=r, a=a):
            circle(ctx, x, y, r)
            src(ctx, rgb("#fff8d8"), a)
            ctx.fill()

        _wrapped(ctx, star)
    # Ferris wheel, silhouetted, with lit gondolas.
    wx, wy, wr = 470, 230, 150
    ctx.set_line_width(3)
    src(ctx, rgb("#3a3f78"))
    circle(ctx, wx, wy, wr)
    ctx.stroke()
    circle(ctx, wx, wy, wr - 14)
    ctx.set_line_width(2)
    ctx.stroke()
    for i in range(16):
        a = i * 2 * math.pi / 16
        ctx.move_to(wx, wy)
        ctx.line_to(wx + wr * math.cos(a), wy + wr * math.sin(a))
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.set_line_width(6)
    ctx.move_to(wx - 70, wy + wr + 40)
    ctx.line_to(wx, wy)
    ctx.line_to(wx + 70, wy + wr + 40)
    ctx.stroke()
    for i in range(16):
        a = i * 2 * math.pi / 16
        bx, by = wx + wr * math.cos(a), wy + wr * math.sin(a)
        circle(ctx, bx, by, 8)
        ctx.set_source(radial(bx, by, 0, 8, [(0, GOLD_LIGHT + (0.55,)), (1, GOLD + (0.0,))]))
        ctx.fill()
        circle(ctx, bx, by, 2.4)
        src(ctx, GOLD_LIGHT)
        ctx.fill()
    circle(ctx, wx, wy, 10)
    src(ctx, rgb("#3a3f78"))
    ctx.fill()
    # Strings of bulbs sagging across the sky, two of them.
    for y0, colours in ((70, [RED_LIGHT, GOLD_LIGHT, rgb("#8fe3ff"), rgb("#9dff8a")]), (330, [GOLD_LIGHT, RED_LIGHT, rgb("#9dff8a"), rgb("#8fe3ff")])):
        pts = []
        for span in range(4):
            xa, xb = span * 160, span * 160 + 160
            for k in range(21):
                t = k / 20
                pts.append((xa + (xb - xa) * t, y0 + 26 * 4 * t * (1 - t)))
        ctx.move_to(*pts[0])
        for p in pts[1:]:
            ctx.line_to(*p)
        ctx.set_line_width(1.5)
        src(ctx, rgb("#0c0f2a"))
        ctx.stroke()
        for span in range(4):
            for k in range(1, 8):
                t = k / 8
                bx = span * 160 + 160 * t
                by = y0 + 26 * 4 * t * (1 - t) + 4
                colour = colours[(span * 7 + k) % len(colours)]
                circle(ctx, bx, by, 9)
                ctx.set_source(radial(bx, by, 0, 9, [(0, colour + (0.5,)), (1, colour + (0.0,))]))
                ctx.fill()
                circle(ctx, bx, by, 3)
                src(ctx, colour)
                ctx.fill()
    # Looking out from under the booth's awning: its pale striped valance hangs
    # along the top; along the bottom, the dark fence of the fairground.
    stripe = 40
    for i in range(BG_W // stripe):
        x = i * stripe
        ctx.move_to(x, 0)
        ctx.line_to(x, TITLE_BAND - 6)
        ctx.arc_negative(x + stripe / 2, TITLE_BAND - 6, stripe / 2, math.pi, 0)
        ctx.line_to(x + stripe, 0)
        ctx.close_path()
        src(ctx, rgb("#fff3d6") if i % 2 == 0 else rgb("#ffd9d2"))
        ctx.fill_preserve()
        ctx.set_line_width(1.5)
        src(ctx, INK, 0.6)
        ctx.stroke()
    ctx.rectangle(0, 0, BG_W, 5)
    src(ctx, rgb("#0c0f2a"))
    ctx.fill()
    ctx.rectangle(0, SCORE_TOP, BG_W, BG_H - SCORE_TOP)
    src(ctx, rgb("#0c0f2a"))
    ctx.fill()
    for x in range(0, BG_W, 16):
        polygon(ctx, [(x + 3, SCORE_TOP), (x + 8, SCORE_TOP - 8), (x + 13, SCORE_TOP)])
        src(ctx, rgb("#0c0f2a"))
        ctx.fill()
    ctx.rectangle(0, SCORE_TOP + 6, BG_W, 2)
    src(ctx, rgb("#1a1f4a"))
    ctx.fill()
    _edge_lines(ctx, rgb("#05061a"))
    return surf


def background3():
    """Weathered boards of the booth's back, painted a warm ochre."""
    surf, ctx = surface(BG_W, BG_H)
    rng = random.Random(3)
    board_w = 64
    shades = [rgb("#a8703c"), rgb("#9c6535"), rgb("#b07a44"), rgb("#a06a38"), rgb("#96602f")]
    for b in range(BG_W // board_w):
        x0 = b * board_w
        base = shades[b % len(shades)]
        ctx.rectangle(x0, 0, board_w, BG_H)
        src(ctx, base)
        ctx.fill()
        # Grain: wavy vertical lines, periodic in y so the boards repeat.
        for g in range(9):
            gx = x0 + 5 + g * (board_w - 10) / 8 + rng.uniform(-2, 2)
            amp = rng.uniform(1.0, 3.0)
            waves = rng.choice([1, 2, 3])
            ph = rng.uniform(0, 2 * math.pi)
            ctx.move_to(gx + amp * math.sin(ph), 0)
            for yy in range(0, BG_H + 1, 8):
                ctx.line_to(gx + amp * math.sin(ph + waves * 2 * math.pi * yy / BG_H), yy)
            ctx.set_line_width(rng.uniform(0.8, 1.6))
            src(ctx, WOOD_DARK, rng.uniform(0.15, 0.3))
            ctx.stroke()
        # Knots.
        for _ in range(rng.choice([1, 2])):
            kx = x0 + rng.uniform(16, board_w - 16)
            ky = rng.uniform(0, BG_H)

            def knot(kx=kx, ky=ky):
                ellipse(ctx, kx, ky, 4.5, 7)
                src(ctx, WOOD_DARK, 0.55)
                ctx.fill()
                ellipse(ctx, kx, ky, 8, 13)
                ctx.set_line_width(1.2)
                src(ctx, WOOD_DARK, 0.3)
                ctx.stroke()

            _wrapped(ctx, knot)
        # Gaps between boards with a light bevel.
        ctx.rectangle(x0, 0, 2, BG_H)
        src(ctx, rgb("#3b2210"))
        ctx.fill()
        ctx.rectangle(x0 + 2, 0, 2, BG_H)
        src(ctx, WHITE, 0.12)
        ctx.fill()
        # Nails: two cross battens' worth at fixed heights.
        for ny in (60, 300):
            for nx in (x0 + 12, x0 + board_w - 12):
                circle(ctx, nx, ny, 2.4)
                ctx.set_source(radial(nx, ny, 0, 2.4, [(0, STEEL), (1, STEEL_DARK)], fx=nx - 0.8, fy=ny - 0.8))
                ctx.fill()
    # Side shading.
    g = cairo.LinearGradient(0, 0, BG_W, 0)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.3)
    g.add_color_stop_rgba(0.15, 0, 0, 0, 0.0)
    g.add_color_stop_rgba(0.85, 0, 0, 0, 0.0)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.3)
    ctx.rectangle(0, 0, BG_W, BG_H)
    ctx.set_source(g)
    ctx.fill()
    # Two cross battens hold the boards: a cream-painted one along the top, a
    # dark-stained one along the bottom, each nailed to every board.
    _rail(ctx, 0, TITLE_BAND, rgb("#f3dfb4"), rgb("#d9bd88"), rgb("#fff6e0"))
    ctx.rectangle(0, SCORE_TOP - 2, BG_W, 2)
    src(ctx, INK, 0.5)
    ctx.fill()
    ctx.rectangle(0, SCORE_TOP, BG_W, BG_H - SCORE_TOP)
    src(ctx, rgb("#4a2a16"))
    ctx.fill()
    ctx.rectangle(0, SCORE_TOP, BG_W, 2)
    src(ctx, WOOD, 0.8)
    ctx.fill()
    for b in range(BG_W // board_w):
        # Nailed near the battens' inner edges, clear of the menu's title and score line.
        for nx, ny in ((b * board_w + 32, TITLE_BAND - 6), (b * board_w + 32, SCORE_TOP + 6)):
            circle(ctx, nx, ny, 2.4)
            ctx.set_source(radial(nx, ny, 0, 2.4, [(0, STEEL), (1, STEEL_DARK)], fx=nx - 0.8, fy=ny - 0.8))
            ctx.fill()
    _edge_lines(ctx)
    return surf


# ---------------------------------------------------------------------------
# Menu pictures. Rows stand at y 90 + 60 i; labels are printed in DejaVu Sans
# Bold 18 from x 176 with their baseline 28 below the plate's top, the longest
# ("Horizontal Moving Targets") 268 wide. The plate is 336 x 40 (x 152 ... 488),
# the arrows 32 x 36 one arrow width off each end (x 88 and 520). The arrows are
# only as tall as the plate's visible frame so that the 32-pixel crosshair can
# touch two rows' arrows at once only in the middle 8 pixels of the gap.
# ---------------------------------------------------------------------------

PLATE_W, PLATE_H = 336, 40
ARROW_W, ARROW_H = 32, 36


def _plate(lit):
    surf, ctx = surface(PLATE_W, PLATE_H)
    face = [(0, GOLD_LIGHT), (1, GOLD)] if lit else [(0, WHITE), (1, CREAM)]
    border = RED if lit else RED_DARK
    # Drop shadow.
    rounded_rect(ctx, 3, 4, PLATE_W - 5, PLATE_H - 6, 9)
    src(ctx, INK, 0.35)
    ctx.fill()
    # Red frame.
    rounded_rect(ctx, 2, 2, PLATE_W - 5, PLATE_H - 6, 9)
    src(ctx, border)
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    src(ctx, INK)
    ctx.stroke()
    # Face.
    rounded_rect(ctx, 6, 6, PLATE_W - 13, PLATE_H - 14, 6)
    ctx.set_source(vgradient(6, PLATE_H - 8, face))
    ctx.fill_preserve()
    ctx.set_line_width(1.0)
    src(ctx, INK, 0.6)
    ctx.stroke()
    # Marquee bulbs at both ends, lit on the highlighted plate.
    for bx in (14, PLATE_W - 17):
        by = (PLATE_H - 4) / 2 + 1
        if lit:
            circle(ctx, bx, by, 7)
            ctx.set_source(radial(bx, by, 0, 7, [(0, WHITE + (0.9,)), (1, GOLD_LIGHT + (0.0,))]))
            ctx.fill()
        circle(ctx, bx, by, 3.2)
        fill_stroke(ctx, WHITE if lit else GOLD_DARK, 1.2)
    return surf


def button():
    return _plate(False)


def button2():
    return _plate(True)


def arrow():
    """Step arrow pointing left; the menu mirrors it for the right-hand arrows."""
    surf, ctx = surface(ARROW_W, ARROW_H)
    cy = (PLATE_H - 4) / 2 + 1
    pts = [(3, cy), (22, cy - 14), (22, cy - 6.5), (29, cy - 6.5), (29, cy + 6.5), (22, cy + 6.5), (22, cy + 14)]
    # Shadow.
    ctx.save()
    ctx.translate(1.2, 1.5)
    polygon(ctx, pts)
    src(ctx, INK, 0.35)
    ctx.fill()
    ctx.restore()
    polygon(ctx, pts)
    ctx.set_source(vgradient(cy - 14, cy + 14, [(0, RED_LIGHT), (0.55, RED), (1, RED_DARK)]))
    ctx.fill_preserve()
    ctx.set_line_width(2.0)
    src(ctx, INK)
    ctx.stroke()
    # Highlight along the upper slope.
    ctx.move_to(7.5, cy - 1)
    ctx.line_to(20, cy - 10)
    ctx.set_line_width(1.6)
    src(ctx, WHITE, 0.55)
    ctx.stroke()
    return surf


START_W, START_H = 128, 44


def start():
    """A red ticket reading START; it hangs in front of the turning target."""
    surf, ctx = surface(START_W, START_H)
    w, h = START_W - 7, START_H - 7

    def ticket(x, y):
        notch = 7
        ctx.move_to(x + notch, y)
        ctx.line_to(x + w - notch, y)
        ctx.arc_negative(x + w, y, notch, math.pi, math.pi / 2)
        ctx.line_to(x + w, y + h - notch)
        ctx.arc_negative(x + w, y + h, notch, 3 * math.pi / 2, math.pi)
        ctx.line_to(x + notch, y + h)
        ctx.arc_negative(x, y + h, notch, 0, -math.pi / 2)
        ctx.line_to(x, y + notch)
        ctx.arc_negative(x, y, notch, math.pi / 2, 0)
        ctx.close_path()

    ticket(4, 4.5)
    src(ctx, INK, 0.35)
    ctx.fill()
    ticket(2, 2)
    ctx.set_source(vgradient(1, h, [(0, RED_LIGHT), (0.5, RED), (1, RED_DARK)]))
    ctx.fill_preserve()
    ctx.set_line_width(2.0)
    src(ctx, INK)
    ctx.stroke()
    # Perforated inner line.
    ctx.save()
    ctx.set_dash([3, 3])
    rounded_rect(ctx, 8, 7, w - 12, h - 10, 3)
    ctx.set_line_width(1.2)
    src(ctx, CREAM, 0.8)
    ctx.stroke()
    ctx.restore()
    font(ctx, 22)
    outlined_text(ctx, "START", 2 + w / 2, 2 + h / 2 + 8, CREAM, INK, 3.5)
    return surf


def mbackground():
    """Menu page: light cream awning stripes, a counter band for the score line."""
    surf, ctx = surface(BG_W, BG_H)
    stripe = 40
    for i in range(BG_W // stripe):
        ctx.rectangle(i * stripe, 0, stripe, BG_H)
        src(ctx, rgb("#fff6e0") if i % 2 == 0 else rgb("#fde7c4"))
        ctx.fill()
    # Scalloped valance along the top, kept pale so the blue title stays clear.
    for i in range(BG_W // stripe):
        ctx.move_to(i * stripe, 0)
        ctx.line_to(i * stripe, 4)
        ctx.arc_negative(i * stripe + stripe / 2, 4, stripe / 2, math.pi, 0)
        ctx.line_to((i + 1) * stripe, 0)
        ctx.close_path()
        src(ctx, rgb("#ffd9d2") if i % 2 == 0 else rgb("#ffe9b8"))
        ctx.fill()
    # Marquee posts down both sides, outside the arrows (x 88 ... 552).
    for px in (44, BG_W - 44):
        rounded_rect(ctx, px - 11, 50, 22, 388, 11)
        ctx.set_source(cairo_linear_h(px - 11, px + 11, [(0, RED_DARK), (0.4, RED_LIGHT), (1, RED_DARK)]))
        ctx.fill_preserve()
        ctx.set_line_width(1.5)
        src(ctx, INK, 0.7)
        ctx.stroke()
        for k in range(10):
            by = 66 + k * 40
            circle(ctx, px, by, 12)
            ctx.set_source(radial(px, by, 0, 12, [(0, GOLD_LIGHT + (0.85,)), (0.5, GOLD + (0.35,)), (1, GOLD + (0.0,))]))
            ctx.fill()
            circle(ctx, px, by, 5)
            ctx.set_source(radial(px, by, 0, 5, [(0, WHITE), (1, GOLD_LIGHT)], fx=px - 1.5, fy=by - 1.5))
            ctx.fill_preserve()
            ctx.set_line_width(1.2)
            src(ctx, GOLD_DARK)
            ctx.stroke()
    # A cream ribbon behind the title (printed in blue from x 158 to 270, y 0 ... 22).
    ribbon = [(140, 2), (284, 2), (276, 14), (284, 26), (140, 26), (148, 14)]
    polygon(ctx, ribbon)
    src(ctx, WHITE)
    ctx.fill_preserve()
    ctx.set_line_width(1.5)
    src(ctx, RED)
    ctx.stroke()
    # Counter along the bottom: dark wood, where the green score line is printed.
    top = 448
    ctx.rectangle(0, top, BG_W, BG_H - top)
    ctx.set_source(vgradient(top, BG_H, [(0, rgb("#4a2a16")), (1, rgb("#2a170c"))]))
    ctx.fill()
    ctx.rectangle(0, top - 5, BG_W, 5)
    src(ctx, RED)
    ctx.fill()
    ctx.rectangle(0, top - 6, BG_W, 1.2)
    src(ctx, INK, 0.6)
    ctx.fill()
    return surf


# ---------------------------------------------------------------------------
# Alley cut-outs: 128 x 136, standing in cells 190 x 140 apart. Painted plywood
# busts with a cream rim on a little stand. Townsfolk are bright, open-faced and
# smiling; bandits wear black masks, dark hats and scowls.
# ---------------------------------------------------------------------------

CUT_W, CUT_H = 128, 136


def _figure(ctx, body, head, hat_back, hat_front, face, extras=None):
    """Draws a cut-out from parts; each part is (path function, fill colour).

    `hat_back` and `hat_front` may be one part or a list of parts, drawn behind
    and in front of the body and head.
    """
    back = hat_back if isinstance(hat_back, list) else [hat_back]
    front = hat_front if isinstance(hat_front, list) else [hat_front]
    parts = [p for p in back + [body, head] + front if p is not None]
    # Plywood silhouette: a thick ink outline with a cream rim inside.
    for width, colour in ((15, INK), (11, CREAM)):
        for make, _ in parts:
            make()
            ctx.set_line_width(width)
            src(ctx, colour)
            ctx.stroke()
    for make, fill in parts:
        make()
        if isinstance(fill, cairo.Pattern):
            ctx.set_source(fill)
        else:
            src(ctx, fill)
        ctx.fill_preserve()
        ctx.set_line_width(1.8)
        src(ctx, INK)
        ctx.stroke()
        if make is head[0]:
            face()
    if extras:
        extras()


def _stand(ctx):
    """The wooden foot the cut-out stands on."""
    rounded_rect(ctx, CUT_W / 2 - 30, CUT_H - 12, 60, 9, 3)
    fill_stroke(ctx, WOOD, 1.8)
    ctx.move_to(CUT_W / 2 - 24, CUT_H - 8)
    ctx.line_to(CUT_W / 2 + 24, CUT_H - 8)
    ctx.set_line_width(1)
    src(ctx, WOOD_LIGHT)
    ctx.stroke()


HEAD_CX, HEAD_CY, HEAD_R = CUT_W / 2, 62, 27


def _head_path(rx=HEAD_R, ry=HEAD_R + 2):
    def make():
        ctx = _CTX[0]
        ellipse(ctx, HEAD_CX, HEAD_CY, rx, ry)

    return make


def _body_path(top=88, width=92):
    def make():
        ctx = _CTX[0]
        x0, x1 = CUT_W / 2 - width / 2, CUT_W / 2 + width / 2
        bottom = CUT_H - 14
        ctx.move_to(x0, bottom)
        ctx.curve_to(x0, top + 6, x0 + 14, top, CUT_W / 2 - 14, top)
        ctx.line_to(CUT_W / 2 + 14, top)
        ctx.curve_to(x1 - 14, top, x1, top + 6, x1, bottom)
        ctx.close_path()

    return make


_CTX = [None]


def _eyes(ctx, dy=0, look=0, happy=True, spacing=10):
    for sx in (-1, 1):
        ex, ey = HEAD_CX + sx * spacing, HEAD_CY - 4 + dy
        if happy:
            ellipse(ctx, ex, ey, 3.2, 4.2)
            src(ctx, INK)
            ctx.fill()
            circle(ctx, ex - 1 + look, ey - 1.5, 1.1)
            src(ctx, WHITE)
            ctx.fill()
        else:
            ellipse(ctx, ex, ey, 4.2, 3.4)
            src(ctx, WHITE)
            ctx.fill()
            circle(ctx, ex + look, ey + 0.5, 2.0)
            src(ctx, INK)
            ctx.fill()


def _smile(ctx, width=11, drop=6, dy=0):
    ctx.move_to(HEAD_CX - width, HEAD_CY + 9 + dy)
    ctx.curve_to(HEAD_CX - width / 2, HEAD_CY + 9 + drop + dy, HEAD_CX + width / 2, HEAD_CY + 9 + drop + dy, HEAD_CX + width, HEAD_CY + 9 + dy)
    ctx.close_path()
    src(ctx, rgb("#8c1d2c"))
    ctx.fill_preserve()
    ctx.set_line_width(1.8)
    src(ctx, INK)
    ctx.stroke()
    # Teeth line.
    ctx.move_to(HEAD_CX - width + 3, HEAD_CY + 10.5 + dy)
    ctx.line_to(HEAD_CX + width - 3, HEAD_CY + 10.5 + dy)
    ctx.set_line_width(2.0)
    src(ctx, WHITE)
    ctx.stroke()


def _cheeks(ctx):
    for sx in (-1, 1):
        ellipse(ctx, HEAD_CX + sx * 17, HEAD_CY + 6, 5, 3.5)
        src(ctx, CHEEK, 0.75)
        ctx.fill()


def _nose(ctx, skin_shade):
    ellipse(ctx, HEAD_CX, HEAD_CY + 3, 3.5, 3)
    src(ctx, skin_shade)
    ctx.fill()


def _brows(ctx, angry, colour=INK, dy=0):
    for sx in (-1, 1):
        x_in, x_out = HEAD_CX + sx * 5, HEAD_CX + sx * 15
        if angry:
            ctx.move_to(x_in, HEAD_CY - 9 + dy)
            ctx.line_to(x_out, HEAD_CY - 14 + dy)
        else:
            ctx.move_to(x_in, HEAD_CY - 12 + dy)
            ctx.curve_to(x_in + sx * 3, HEAD_CY - 15 + dy, x_out - sx * 3, HEAD_CY - 15 + dy, x_out, HEAD_CY - 12 + dy)
    ctx.set_line_width(3.0)
    src(ctx, colour)
    ctx.stroke()


def _scowl(ctx, dy=0):
    ctx.move_to(HEAD_CX - 9, HEAD_CY + 14 + dy)
    ctx.curve_to(HEAD_CX - 4, HEAD_CY + 9 + dy, HEAD_CX + 4, HEAD_CY + 9 + dy, HEAD_CX + 9, HEAD_CY + 14 + dy)
    ctx.set_line_width(2.6)
    src(ctx, INK)
    ctx.stroke()


def _domino_mask(ctx, dy=0):
    """The bandit's black eye mask with ties, eyes glaring through it."""
    y = HEAD_CY - 4 + dy
    ctx.move_to(HEAD_CX - 27, y - 4)
    ctx.curve_to(HEAD_CX - 18, y - 11, HEAD_CX - 6, y - 9, HEAD_CX, y - 5)
    ctx.curve_to(HEAD_CX + 6, y - 9, HEAD_CX + 18, y - 11, HEAD_CX + 27, y - 4)
    ctx.curve_to(HEAD_CX + 27, y + 4, HEAD_CX + 20, y + 9, HEAD_CX + 11, y + 8)
    ctx.curve_to(HEAD_CX + 5, y + 7, HEAD_CX + 3, y + 3, HEAD_CX, y + 3)
    ctx.curve_to(HEAD_CX - 3, y + 3, HEAD_CX - 5, y + 7, HEAD_CX - 11, y + 8)
    ctx.curve_to(HEAD_CX - 20, y + 9, HEAD_CX - 27, y + 4, HEAD_CX - 27, y - 4)
    ctx.close_path()
    src(ctx, rgb("#15121a"))
    ctx.fill()
    for sx in (-1, 1):
        ex = HEAD_CX + sx * 11
        # Slanted eye holes: the inner corner lower, for a glare.
        ctx.move_to(ex - 5, y + (1 if sx < 0 else -1.5))
        ctx.curve_to(ex - 2, y - 3, ex + 2, y - 3, ex + 5, y + (-1.5 if sx < 0 else 1))
        ctx.curve_to(ex + 2, y + 3.5, ex - 2, y + 3.5, ex - 5, y + (1 if sx < 0 else -1.5))
        ctx.close_path()
        src(ctx, WHITE)
        ctx.fill()
        circle(ctx, ex + sx * 0.5, y + 0.5, 1.8)
        src(ctx, INK)
        ctx.fill()


def _stubble(ctx, seed, dy=0):
    rng = random.Random(seed)
    for _ in range(26):
        a = rng.uniform(0.2 * math.pi, 0.8 * math.pi)
        r = rng.uniform(15, 25)
        x, y = HEAD_CX + r * math.cos(a), HEAD_CY + 4 + dy + r * math.sin(a) * 0.8
        circle(ctx, x, y, 0.8)
        src(ctx, INK, 0.45)
        ctx.fill()


def good1():
    """The baker: tall white toque, rosy cheeks, red neckerchief."""
    surf, ctx = surface(CUT_W, CUT_H)
    _CTX[0] = ctx

    def toque():
        ctx.move_to(HEAD_CX - 20, HEAD_CY - 20)
        ctx.line_to(HEAD_CX - 20, HEAD_CY - 32)
        ctx.curve_to(HEAD_CX - 36, HEAD_CY - 33, HEAD_CX - 31, HEAD_CY - 50, HEAD_CX - 13, HEAD_CY - 45)
        ctx.curve_to(HEAD_CX - 8, HEAD_CY - 54, HEAD_CX + 8, HEAD_CY - 54, HEAD_CX + 13, HEAD_CY - 45)
        ctx.curve_to(HEAD_CX + 31, HEAD_CY - 50, HEAD_CX + 36, HEAD_CY - 33, HEAD_CX + 20, HEAD_CY - 32)
        ctx.line_to(HEAD_CX + 20, HEAD_CY - 20)
        ctx.close_path()

    def face():
        _eyes(ctx)
        _brows(ctx, False, rgb("#8a5a2b"))
        _nose(ctx, SKIN_SHADE)
        _cheeks(ctx)
        # Moustache.
        for sx in (-1, 1):
            ctx.move_to(HEAD_CX, HEAD_CY + 7)
            ctx.curve_to(HEAD_CX + sx * 6, HEAD_CY + 3, HEAD_CX + sx * 14, HEAD_CY + 5, HEAD_CX + sx * 15, HEAD_CY + 9)
            ctx.curve_to(HEAD_CX + sx * 10, HEAD_CY + 9, HEAD_CX + sx * 5, HEAD_CY + 11, HEAD_CX, HEAD_CY + 8)
            ctx.close_path()
        src(ctx, rgb("#8a5a2b"))
        ctx.fill()
        ctx.move_to(HEAD_CX - 7, HEAD_CY + 14)
        ctx.curve_to(HEAD_CX - 3, HEAD_CY + 18, HEAD_CX + 3, HEAD_CY + 18, HEAD_CX + 7, HEAD_CY + 14)
        ctx.set_line_width(2.2)
        src(ctx, INK)
        ctx.stroke()

    def extras():
        # Band of the toque.
        rounded_rect(ctx, HEAD_CX - 21, HEAD_CY - 33, 42, 11, 3)
        fill_stroke(ctx, rgb("#f1ece4"), 1.8)
        # Neckerchief.
        polygon(ctx, [(HEAD_CX - 16, 88), (HEAD_CX + 16, 88), (HEAD_CX, 104)])
        fill_stroke(ctx, RED, 1.8)
        # Apron buttons.
        for by in (108, 118):
            circle(ctx, HEAD_CX, by, 2.2)
            fill_stroke(ctx, CREAM_DARK, 1.2)

    _figure(ctx, (_body_path(), WHITE), (_head_path(), SKIN), None, (toque, WHITE), face, extras)
    _stand(ctx)
    return surf


def good2():
    """The flower lady: wide pink hat with a daisy, yellow dress, curls."""
    surf, ctx = surface(CUT_W, CUT_H)
    _CTX[0] = ctx

    def hair():
        ellipse(ctx, HEAD_CX, HEAD_CY + 2, 33, 31)

    def brim():
        ellipse(ctx, HEAD_CX, HEAD_CY - 24, 48, 10)

    def crown():
        ctx.move_to(HEAD_CX - 24, HEAD_CY - 24)
        ctx.curve_to(HEAD_CX - 24, HEAD_CY - 52, HEAD_CX + 24, HEAD_CY - 52, HEAD_CX + 24, HEAD_CY - 24)
        ctx.close_path()

    def face():
        _eyes(ctx, dy=1)
        _brows(ctx, False, rgb("#7a3f1c"), dy=-2)
        # Lashes flicking up and out from the outer corner of each eye.
        for sx in (-1, 1):
            ctx.move_to(HEAD_CX + sx * 12.6, HEAD_CY - 5)
            ctx.line_to(HEAD_CX + sx * 15.5, HEAD_CY - 7)
            ctx.move_to(HEAD_CX + sx * 12.0, HEAD_CY - 6.5)
            ctx.line_to(HEAD_CX + sx * 14.2, HEAD_CY - 9.2)
        ctx.set_line_width(1.3)
        src(ctx, INK)
        ctx.stroke()
        _nose(ctx, SKIN_SHADE)
        _cheeks(ctx)
        _smile(ctx, width=9, drop=7)

    def extras():
        # Hat band and daisy.
        ctx.move_to(HEAD_CX - 24, HEAD_CY - 28)
        ctx.curve_to(HEAD_CX - 10, HEAD_CY - 31, HEAD_CX + 10, HEAD_CY - 31, HEAD_CX + 24, HEAD_CY - 28)
        ctx.set_line_width(4)
        src(ctx, PURPLE)
        ctx.stroke()
        fx, fy = HEAD_CX + 22, HEAD_CY - 34
        for i in range(8):
            a = i * math.pi / 4
            ellipse(ctx, fx + 6 * math.cos(a), fy + 6 * math.sin(a), 4.5, 2.6, a)
            fill_stroke(ctx, WHITE, 1.0)
        circle(ctx, fx, fy, 3.5)
        fill_stroke(ctx, GOLD, 1.0)
        # Collar.
        for sx in (-1, 1):
            polygon(ctx, [(HEAD_CX, 92), (HEAD_CX + sx * 18, 88), (HEAD_CX + sx * 14, 100)])
            fill_stroke(ctx, WHITE, 1.5)
        # Polka dots on the dress.
        for (dx, dy) in ((-30, 104), (-14, 116), (18, 108), (34, 118), (-36, 120), (2, 106)):
            circle(ctx, HEAD_CX + dx, dy, 2.6)
            src(ctx, WHITE, 0.85)
            ctx.fill()

    ctx.save()
    _figure(
        ctx,
        (_body_path(width=90), GOLD),
        (_head_path(25, 27), SKIN),
        (hair, rgb("#7a3f1c")),
        [(brim, PINK), (crown, PINK)],
        face,
        extras,
    )
    ctx.restore()
    _stand(ctx)
    return surf


def good3():
    """The farmer boy: straw hat, freckles, blue overalls over a red shirt."""
    surf, ctx = surface(CUT_W, CUT_H)
    _CTX[0] = ctx
    straw = rgb("#f3cf62")

    def brim():
        ellipse(ctx, HEAD_CX, HEAD_CY - 22, 44, 9)

    def crown():
        ctx.move_to(HEAD_CX - 22, HEAD_CY - 22)
        ctx.curve_to(HEAD_CX - 22, HEAD_CY - 48, HEAD_CX + 22, HEAD_CY - 48, HEAD_CX + 22, HEAD_CY - 22)
        ctx.close_path()

    def face():
        _eyes(ctx, dy=2, look=1)
        _brows(ctx, False, rgb("#b5651d"), dy=2)
        _nose(ctx, SKIN_DARK_SHADE)
        rng = random.Random(7)
        for sx in (-1, 1):
            for _ in range(4):
                circle(ctx, HEAD_CX + sx * rng.uniform(12, 20), HEAD_CY + rng.uniform(2, 8), 1.0)
                src(ctx, SKIN_DARK_SHADE)
                ctx.fill()
        _smile(ctx, width=12, drop=8, dy=1)

    def extras():
        # Woven straw lines.
        for k in range(3):
            y = HEAD_CY - 40 + k * 6
            ctx.move_to(HEAD_CX - 19 + k * 1, y)
            ctx.line_to(HEAD_CX + 19 - k * 1, y)
        ctx.set_line_width(1.0)
        src(ctx, GOLD_DARK)
        ctx.stroke()
        ctx.move_to(HEAD_CX - 22, HEAD_CY - 26)
        ctx.line_to(HEAD_CX + 22, HEAD_CY - 26)
        ctx.set_line_width(4)
        src(ctx, RED)
        ctx.stroke()
        # Overalls bib and straps.
        rounded_rect(ctx, HEAD_CX - 20, 100, 40, 30, 4)
        fill_stroke(ctx, BLUE, 1.8)
        for sx in (-1, 1):
            ctx.move_to(HEAD_CX + sx * 16, 102)
            ctx.line_to(HEAD_CX + sx * 26, 90)
            ctx.set_line_width(6)
            src(ctx, INK)
            ctx.stroke()
            ctx.move_to(HEAD_CX + sx * 16, 102)
            ctx.line_to(HEAD_CX + sx * 26, 90)
            ctx.set_line_width(3.5)
            src(ctx, BLUE)
            ctx.stroke()
            circle(ctx, HEAD_CX + sx * 15, 104, 2.4)
            fill_stroke(ctx, GOLD, 1.2)
        rounded_rect(ctx, HEAD_CX - 8, 110, 16, 10, 2)
        fill_stroke(ctx, BLUE_DARK, 1.2)

    _figure(
        ctx,
        (_body_path(width=88), RED),
        (_head_path(26, 27), SKIN_DARK),
        None,
        [(brim, straw), (crown, straw)],
        face,
        extras,
    )
    _stand(ctx)
    return surf


def _bandit_hat(ctx, colour, band):
    def brim():
        ctx.move_to(HEAD_CX - 46, HEAD_CY - 20)
        ctx.curve_to(HEAD_CX - 30, HEAD_CY - 14, HEAD_CX + 30, HEAD_CY - 14, HEAD_CX + 46, HEAD_CY - 20)
        ctx.curve_to(HEAD_CX + 40, HEAD_CY - 28, HEAD_CX - 40, HEAD_CY - 28, HEAD_CX - 46, HEAD_CY - 20)
        ctx.close_path()

    def crown():
        ctx.move_to(HEAD_CX - 24, HEAD_CY - 22)
        ctx.curve_to(HEAD_CX - 26, HEAD_CY - 46, HEAD_CX - 18, HEAD_CY - 54, HEAD_CX - 8, HEAD_CY - 50)
        ctx.curve_to(HEAD_CX - 3, HEAD_CY - 46, HEAD_CX + 3, HEAD_CY - 46, HEAD_CX + 8, HEAD_CY - 50)
        ctx.curve_to(HEAD_CX + 18, HEAD_CY - 54, HEAD_CX + 26, HEAD_CY - 46, HEAD_CX + 24, HEAD_CY - 22)
        ctx.close_path()

    def hat():
        crown()
        brim()

    def band_draw():
        ctx.move_to(HEAD_CX - 23, HEAD_CY - 28)
        ctx.curve_to(HEAD_CX - 10, HEAD_CY - 25, HEAD_CX + 10, HEAD_CY - 25, HEAD_CX + 23, HEAD_CY - 28)
        ctx.set_line_width(4.5)
        src(ctx, band)
        ctx.stroke()

    return hat, colour, band_draw


def bad1():
    """The masked outlaw: black hat, domino mask, stubble, red neckerchief."""
    surf, ctx = surface(CUT_W, CUT_H)
    _CTX[0] = ctx
    hat, hat_colour, band_draw = _bandit_hat(ctx, rgb("#2a2230"), RED_DARK)

    def face():
        _stubble(ctx, 11)
        _domino_mask(ctx)
        _brows(ctx, True, INK, dy=-1)
        _nose(ctx, SKIN_SHADE)
        _scowl(ctx)

    def extras():
        band_draw()
        # Neckerchief knotted at the throat.
        polygon(ctx, [(HEAD_CX - 20, 88), (HEAD_CX + 20, 88), (HEAD_CX + 4, 106), (HEAD_CX - 4, 106)])
        fill_stroke(ctx, RED, 1.8)
        # Vest edges over the shirt.
        for sx in (-1, 1):
            ctx.move_to(HEAD_CX + sx * 20, 90)
            ctx.line_to(HEAD_CX + sx * 10, 124)
        ctx.set_line_width(2.0)
        src(ctx, INK)
        ctx.stroke()
        # Sheriff's wanted-poster cue: a little money bag at the shoulder.
        bx, by = HEAD_CX + 34, 108
        ctx.move_to(bx - 8, by + 12)
        ctx.curve_to(bx - 13, by + 2, bx - 6, by - 6, bx - 3, by - 7)
        ctx.line_to(bx + 3, by - 7)
        ctx.curve_to(bx + 6, by - 6, bx + 13, by + 2, bx + 8, by + 12)
        ctx.close_path()
        fill_stroke(ctx, rgb("#c9b48a"), 1.6)
        font(ctx, 10)
        plain_text(ctx, "$", bx, by + 8, GREEN_DARK)

    _figure(ctx, (_body_path(), rgb("#3b3344")), (_head_path(), SKIN), None, (hat, hat_colour), face, extras)
    _stand(ctx)
    return surf


def bad2():
    """The train robber: bandana over nose and mouth, slanting brows, brown hat."""
    surf, ctx = surface(CUT_W, CUT_H)
    _CTX[0] = ctx
    hat, hat_colour, band_draw = _bandit_hat(ctx, rgb("#4a2f1f"), INK)
    bandana = rgb("#b3172c")

    def face():
        _eyes(ctx, happy=False, look=-1)
        _brows(ctx, True, INK, dy=1)
        # Bandana covering the lower face, with white dots.
        ctx.save()
        ellipse(ctx, HEAD_CX, HEAD_CY, HEAD_R, HEAD_R + 2)
        ctx.clip()
        ctx.move_to(HEAD_CX - 30, HEAD_CY + 1)
        ctx.curve_to(HEAD_CX - 10, HEAD_CY - 2, HEAD_CX + 10, HEAD_CY - 2, HEAD_CX + 30, HEAD_CY + 1)
        ctx.line_to(HEAD_CX + 30, HEAD_CY + 40)
        ctx.line_to(HEAD_CX - 30, HEAD_CY + 40)
        ctx.close_path()
        fill_stroke(ctx, bandana, 1.8)
        for (dx, dy) in ((-16, 6), (-6, 12), (6, 6), (16, 12), (-12, 20), (0, 22), (12, 20), (-20, 15), (20, 4)):
            circle(ctx, HEAD_CX + dx, HEAD_CY + dy, 1.5)
            src(ctx, WHITE)
            ctx.fill()
        ctx.restore()

    def extras():
        band_draw()
        # Bandana tip hanging below the chin.
        polygon(ctx, [(HEAD_CX - 14, HEAD_CY + 24), (HEAD_CX + 14, HEAD_CY + 24), (HEAD_CX, HEAD_CY + 40)])
        fill_stroke(ctx, bandana, 1.8)
        # Long coat lapels.
        for sx in (-1, 1):
            polygon(ctx, [(HEAD_CX + sx * 16, 90), (HEAD_CX + sx * 32, 96), (HEAD_CX + sx * 14, 124)])
            fill_stroke(ctx, rgb("#5a4232"), 1.6)

    _figure(ctx, (_body_path(width=94), rgb("#2e2622")), (_head_path(), SKIN_DARK), None, (hat, hat_colour), face, extras)
    _stand(ctx)
    return surf


def bad3():
    """The burglar: black beanie, domino mask, striped jersey, swag bag."""
    surf, ctx = surface(CUT_W, CUT_H)
    _CTX[0] = ctx

    def beanie():
        ctx.move_to(HEAD_CX - 28, HEAD_CY - 12)
        ctx.curve_to(HEAD_CX - 30, HEAD_CY - 46, HEAD_CX + 30, HEAD_CY - 46, HEAD_CX + 28, HEAD_CY - 12)
        ctx.close_path()

    def face():
        _stubble(ctx, 13)
        _domino_mask(ctx, dy=2)
        _brows(ctx, True, INK, dy=2)
        _nose(ctx, SKIN_SHADE)
        # Sneer: one corner up.
        ctx.move_to(HEAD_CX - 9, HEAD_CY + 15)
        ctx.curve_to(HEAD_CX - 3, HEAD_CY + 13, HEAD_CX + 4, HEAD_CY + 13, HEAD_CX + 10, HEAD_CY + 10)
        ctx.set_line_width(2.6)
        src(ctx, INK)
        ctx.stroke()

    def extras():
        # Beanie rim and bobble.
        rounded_rect(ctx, HEAD_CX - 29, HEAD_CY - 20, 58, 10, 4)
        fill_stroke(ctx, rgb("#2a2230"), 1.8)
        circle(ctx, HEAD_CX, HEAD_CY - 43, 6)
        fill_stroke(ctx, rgb("#2a2230"), 1.8)

    def jersey_pattern():
        g = cairo.LinearGradient(0, 88, 0, 124)
        for k in range(8):
            colour = INK if k % 2 == 0 else WHITE
            g.add_color_stop_rgb(k / 8, *colour)
            g.add_color_stop_rgb((k + 1) / 8 - 1e-4, *colour)
        return g

    def extras2():
        extras()
        # Swag bag over the shoulder.
        bx, by = HEAD_CX - 36, 104
        ellipse(ctx, bx, by + 6, 13, 14)
        fill_stroke(ctx, rgb("#b8a27a"), 1.8)
        font(ctx, 12)
        plain_text(ctx, "$", bx, by + 11, INK)
        ctx.move_to(bx + 4, by - 6)
        ctx.line_to(HEAD_CX - 10, 90)
        ctx.set_line_width(2.2)
        src(ctx, INK)
        ctx.stroke()

    _figure(ctx, (_body_path(width=90), jersey_pattern()), (_head_path(), SKIN), None, (beanie, rgb("#2a2230")), face, extras2)
    _stand(ctx)
    return surf


# ---------------------------------------------------------------------------
# Space mode. The ship (48 x 48) points up and rides at y 402. Enemies are
# 40 x 40 and point down: rows hover at x = 495 - 40 j, 95 + 40 (j - 9) and
# 535 - 40 (j - 19), all inside 135 ... 575. Shots are 4 x 12 frames, four in a
# row.
# ---------------------------------------------------------------------------


def ship():
    """The player's rocket: red and cream tin toy with a porthole and flame."""
    surf, ctx = surface(48, 48)
    cx = 24
    # Flame (drawn first, under the body).
    ctx.move_to(cx - 7, 38)
    ctx.curve_to(cx - 6, 43, cx - 2, 46, cx, 46.5)
    ctx.curve_to(cx + 2, 46, cx + 6, 43, cx + 7, 38)
    ctx.close_path()
    ctx.set_source(vgradient(38, 46.5, [(0, GOLD_LIGHT), (0.6, ORANGE), (1, RED)]))
    ctx.fill()
    # Fins.
    for sx in (-1, 1):
        polygon(ctx, [(cx + sx * 8, 22), (cx + sx * 21, 36), (cx + sx * 21, 42), (cx + sx * 8, 38)])
        fill_stroke(ctx, RED, 1.8)
    # Body.
    ctx.move_to(cx, 2)
    ctx.curve_to(cx + 11, 10, cx + 11, 26, cx + 8, 40)
    ctx.line_to(cx - 8, 40)
    ctx.curve_to(cx - 11, 26, cx - 11, 10, cx, 2)
    ctx.close_path()
    ctx.set_source(cairo_linear_h(cx - 11, cx + 11, [(0, CREAM_DARK), (0.4, WHITE), (1, rgb("#d9c29a"))]))
    ctx.fill_preserve()
    ctx.set_line_width(1.8)
    src(ctx, INK)
    ctx.stroke()
    # Red nose cone.
    ctx.save()
    ctx.move_to(cx, 2)
    ctx.curve_to(cx + 11, 10, cx + 11, 26, cx + 8, 40)
    ctx.line_to(cx - 8, 40)
    ctx.curve_to(cx - 11, 26, cx - 11, 10, cx, 2)
    ctx.close_path()
    ctx.clip()
    ctx.rectangle(0, 0, 48, 12)
    src(ctx, RED)
    ctx.fill()
    ctx.rectangle(0, 34, 48, 8)
    src(ctx, RED)
    ctx.fill()
    ctx.restore()
    ctx.move_to(cx, 2)
    ctx.curve_to(cx + 11, 10, cx + 11, 26, cx + 8, 40)
    ctx.line_to(cx - 8, 40)
    ctx.curve_to(cx - 11, 26, cx - 11, 10, cx, 2)
    ctx.close_path()
    ctx.set_line_width(1.8)
    src(ctx, INK)
    ctx.stroke()
    for y in (12, 34):
        ctx.move_to(cx - 9, y)
        ctx.line_to(cx + 9, y)
    ctx.set_line_width(1.2)
    ctx.stroke()
    # Porthole.
    circle(ctx, cx, 22, 5.5)
    fill_stroke(ctx, STEEL, 1.6)
    circle(ctx, cx, 22, 3.6)
    ctx.set_source(radial(cx, 22, 0, 3.6, [(0, rgb("#bff4ff")), (1, SKYBLUE)], fx=cx - 1.5, fy=20.5))
    ctx.fill()
    # Middle fin seen edge-on.
    rounded_rect(ctx, cx - 1.5, 30, 3, 12, 1.5)
    fill_stroke(ctx, RED_DARK, 1.2)
    return surf


def eship():
    """An alien raider pointing down: purple shell, yellow eye, pincers forward."""
    surf, ctx = surface(40, 40)
    cx, cy = 20, 19
    # Pincers reaching down (the front).
    for sx in (-1, 1):
        ctx.move_to(cx + sx * 7, cy + 8)
        ctx.curve_to(cx + sx * 14, cy + 13, cx + sx * 12, cy + 18.5, cx + sx * 5, cy + 18.5)
        ctx.curve_to(cx + sx * 8, cy + 16, cx + sx * 7, cy + 13, cx + sx * 3, cy + 11)
        ctx.close_path()
        fill_stroke(ctx, GREEN, 1.6)
    # Wings.
    for sx in (-1, 1):
        polygon(ctx, [(cx + sx * 8, cy - 6), (cx + sx * 17.5, cy - 12), (cx + sx * 17, cy + 6), (cx + sx * 9, cy + 6)])
        fill_stroke(ctx, PURPLE_DARK, 1.6)
    # Shell.
    ellipse(ctx, cx, cy, 11, 13)
    ctx.set_source(radial(cx, cy, 0, 13, [(0, rgb("#c27be6")), (1, PURPLE)], fx=cx - 3, fy=cy - 5))
    ctx.fill_preserve()
    ctx.set_line_width(1.8)
    src(ctx, INK)
    ctx.stroke()
    # Eye, looking down towards the player.
    ellipse(ctx, cx, cy + 3, 6, 5)
    fill_stroke(ctx, GOLD_LIGHT, 1.4)
    ellipse(ctx, cx, cy + 4.5, 2.2, 3)
    src(ctx, INK)
    ctx.fill()
    # Antenna stubs at the back.
    for sx in (-1, 1):
        ctx.move_to(cx + sx * 4, cy - 12)
        ctx.line_to(cx + sx * 7, cy - 15)
        ctx.set_line_width(1.6)
        src(ctx, INK)
        ctx.stroke()
        circle(ctx, cx + sx * 7, cy - 15, 1.7)
        fill_stroke(ctx, GREEN, 1.0)
    return surf


def _shot_strip(core, glow, edge):
    surf, ctx = surface(16, 12)
    for f in range(4):
        x0 = f * 4
        ctx.save()
        ctx.rectangle(x0, 0, 4, 12)
        ctx.clip()
        # The bright core flickers between long and short over four frames.
        length = [10.5, 9.0, 11.0, 9.5][f]
        top = (12 - length) / 2
        rounded_rect(ctx, x0 + 0.3, top, 3.4, length, 1.7)
        src(ctx, edge)
        ctx.fill()
        rounded_rect(ctx, x0 + 0.9, top + 1, 2.2, length - 2, 1.1)
        src(ctx, glow)
        ctx.fill()
        rounded_rect(ctx, x0 + 1.4, top + 2 + (f % 2), 1.2, length - 5, 0.6)
        src(ctx, core)
        ctx.fill()
        ctx.restore()
    return surf


def shot():
    return _shot_strip(WHITE, GOLD_LIGHT, ORANGE)


def eshot():
    return _shot_strip(WHITE, rgb("#ff7ae0"), rgb("#c0166b"))


# ---------------------------------------------------------------------------
# Home menu overlay: fifteen RGBA pictures with the sizes the overlay lays out.
# ---------------------------------------------------------------------------


def hm_background():
    """Light-grey page, the title near the top, a black band under a red line."""
    surf, ctx = surface(640, 480)
    ctx.set_source(vgradient(0, 392, [(0, rgb("#f2f2f4")), (1, rgb("#d9dade"))]))
    ctx.rectangle(0, 0, 640, 392)
    ctx.fill()
    # Faint diagonal pinstripes for texture.
    ctx.save()
    ctx.rectangle(0, 0, 640, 392)
    ctx.clip()
    for k in range(-40, 60):
        ctx.move_to(k * 16, 0)
        ctx.line_to(k * 16 + 392, 392)
    ctx.set_line_width(1)
    src(ctx, WHITE, 0.5)
    ctx.stroke()
    ctx.restore()
    font(ctx, 40)
    # Title under the banner, above the buttons (which start at y 200).
    text_path_centred(ctx, "Plinkhaven", 320, 166)
    src(ctx, rgb("#b8bac2"))
    ctx.save()
    ctx.translate(2, 2)
    ctx.fill()
    ctx.restore()
    text_path_centred(ctx, "Plinkhaven", 320, 166)
    src(ctx, rgb("#3c3f4a"))
    ctx.fill()
    ctx.rectangle(0, 388, 640, 4)
    src(ctx, rgb("#d5202e"))
    ctx.fill()
    ctx.rectangle(0, 392, 640, 88)
    src(ctx, rgb("#050505"))
    ctx.fill()
    return surf


def hm_logo():
    surf, ctx = surface(640, 100)
    src(ctx, rgb("#000000"))
    ctx.paint()
    font(ctx, 34)
    plain_text(ctx, "Home-brew Menu", 320, 60, WHITE)
    ctx.rectangle(0, 94, 640, 3)
    src(ctx, WHITE)
    ctx.fill()
    return surf


def _round_button(label_lines, symbol):
    surf, ctx = surface(104, 104)
    c, r = 52, 49
    circle(ctx, c + 1, c + 2, r)
    src(ctx, INK, 0.3)
    ctx.fill()
    circle(ctx, c, c, r)
    ctx.set_source(vgradient(c - r, c + r, [(0, WHITE), (0.55, rgb("#e9eaee")), (1, rgb("#b9bcc6"))]))
    ctx.fill_preserve()
    ctx.set_line_width(2.5)
    src(ctx, rgb("#5a5e6c"))
    ctx.stroke()
    circle(ctx, c, c, r - 5)
    ctx.set_line_width(1.2)
    src(ctx, rgb("#4aa8e8"))
    ctx.stroke()
    dark = rgb("#2f3340")
    symbol(ctx, c, dark)
    base = 72 if len(label_lines) == 1 else 66
    font(ctx, 13 if len(label_lines) == 1 else 12)
    for i, line in enumerate(label_lines):
        plain_text(ctx, line, c, base + i * 16, dark)
    return surf


def _house(ctx, c, colour):
    polygon(ctx, [(c, 22), (c + 18, 37), (c + 13, 37), (c + 13, 52), (c - 13, 52), (c - 13, 37), (c - 18, 37)])
    src(ctx, colour)
    ctx.fill()
    rounded_rect(ctx, c - 4, 41, 8, 11, 1)
    src(ctx, WHITE)
    ctx.fill()


def _power(ctx, c, colour):
    ctx.arc(c, 40, 14, -math.pi / 2 + 0.6, 3 * math.pi / 2 - 0.6)
    ctx.set_line_width(4)
    src(ctx, colour)
    ctx.stroke()
    ctx.move_to(c, 21)
    ctx.line_to(c, 38)
    ctx.stroke()


def _back_arrow(ctx, c, colour):
    """A U-turn arrow: back to where the program was started from."""
    ctx.move_to(c + 12, 42)
    ctx.line_to(c + 12, 34)
    ctx.arc_negative(c + 2, 34, 10, 0, math.pi)
    ctx.line_to(c - 8, 38)
    ctx.set_line_width(4)
    src(ctx, colour)
    ctx.stroke()
    polygon(ctx, [(c - 15, 36), (c - 1, 36), (c - 8, 45)])
    ctx.fill()


def _circle_arrow(ctx, c, colour):
    """A circular arrow running clockwise into its own gap: start again."""
    cy, r = 34, 11
    a0, a1 = -math.pi / 2 + 0.35, 3 * math.pi / 2 - 0.55
    ctx.arc(c, cy, r, a0, a1)
    ctx.set_line_width(4)
    src(ctx, colour)
    ctx.stroke()
    px, py = c + r * math.cos(a1), cy + r * math.sin(a1)
    dx, dy = -math.sin(a1), math.cos(a1)  # direction of travel at the end
    nx, ny = -dy, dx
    polygon(ctx, [(px + 7 * dx, py + 7 * dy), (px - 2 * dx + 6 * nx, py - 2 * dy + 6 * ny), (px - 2 * dx - 6 * nx, py - 2 * dy - 6 * ny)])
    ctx.fill()


def hm_returntoloader():
    return _round_button(["Return To", "Loader"], _back_arrow)


def hm_returntowiimenu():
    return _round_button(["Wii Menu"], _house)


def hm_reset():
    return _round_button(["Reset"], _circle_arrow)


def hm_shutdown():
    return _round_button(["Turn Off"], _power)


def _hand(colour, number):
    """A pointing hand, index finger up, with a round numbered badge."""
    surf, ctx = surface(40, 56)
    light = mix(colour, WHITE, 0.55)

    def hand_path():
        # Index finger.
        ctx.move_to(14, 26)
        ctx.line_to(14, 7)
        ctx.curve_to(14, 2.5, 21, 2.5, 21, 7)
        ctx.line_to(21, 22)
        # Curled fingers.
        ctx.curve_to(22, 19, 28, 19, 28, 24)
        ctx.curve_to(29, 21, 35, 22, 34.5, 27)
        ctx.line_to(34.5, 38)
        ctx.curve_to(34.5, 47, 29, 51, 22, 51)
        ctx.line_to(16, 51)
        ctx.curve_to(9, 51, 5, 45, 4.5, 40)
        # Thumb.
        ctx.line_to(3.5, 32)
        ctx.curve_to(3, 27, 9, 26, 10.5, 30)
        ctx.line_to(14, 34)
        ctx.close_path()

    ctx.save()
    ctx.translate(1, 1.5)
    hand_path()
    src(ctx, INK, 0.3)
    ctx.fill()
    ctx.restore()
    hand_path()
    ctx.set_source(vgradient(3, 51, [(0, light), (1, colour)]))
    ctx.fill_preserve()
    ctx.set_line_width(2)
    src(ctx, INK)
    ctx.stroke()
    for x in (21, 28):
        ctx.move_to(x, 24)
        ctx.line_to(x, 30)
    ctx.set_line_width(1.2)
    src(ctx, INK, 0.7)
    ctx.stroke()
    # Badge with the player's number.
    circle(ctx, 24, 40, 8.5)
    fill_stroke(ctx, WHITE, 1.6)
    font(ctx, 12)
    plain_text(ctx, str(number), 24, 44.5, INK)
    return surf


def _sync(colour, number):
    """A disc in the player's colour above "Player N"; the bottom 8 rows stay clear."""
    surf, ctx = surface(52, 88)
    cx, cy, r = 26, 30, 21
    circle(ctx, cx, cy, r + 2)
    src(ctx, mix(colour, WHITE, 0.3))
    ctx.fill()
    circle(ctx, cx, cy, r)
    ctx.set_source(radial(cx, cy, 0, r, [(0, mix(colour, WHITE, 0.35)), (1, colour)], fx=cx - 6, fy=cy - 8))
    ctx.fill()
    font(ctx, 20)
    plain_text(ctx, str(number), cx, cy + 7, WHITE)
    font(ctx, 10.5)
    plain_text(ctx, "Player %d" % number, cx, 72, WHITE)
    return surf


def hm_syncimageb():
    surf, ctx = surface(52, 88)
    font(ctx, 10.5)
    plain_text(ctx, "Balance", 26, 14, WHITE)
    # The board seen from above: rounded slab with two foot pads.
    rounded_rect(ctx, 5, 24, 42, 28, 8)
    ctx.set_source(vgradient(24, 52, [(0, WHITE), (1, rgb("#c8cad2"))]))
    ctx.fill()
    for x in (9, 28):
        rounded_rect(ctx, x, 28, 15, 20, 4)
        src(ctx, rgb("#9ea2ae"))
        ctx.fill()
    plain_text(ctx, "Board", 26, 70, WHITE)
    return surf


# ---------------------------------------------------------------------------

DATA_PICTURES = {
    "crosshair1": crosshair1,
    "crosshair2": crosshair2,
    "crosshair3": crosshair3,
    "crosshair4": crosshair4,
    "crosshair5": crosshair5,
    "target": target,
    "target2": target2,
    "bullet": bullet,
    "background1": background1,
    "background2": background2,
    "background3": background3,
    "button": button,
    "button2": button2,
    "arrow": arrow,
    "mbackground": mbackground,
    "start": start,
    "good1": good1,
    "good2": good2,
    "good3": good3,
    "bad1": bad1,
    "bad2": bad2,
    "bad3": bad3,
    "ship": ship,
    "shot": shot,
    "eship": eship,
    "eshot": eshot,
}

HOMEMENU_PICTURES = {
    "background": hm_background,
    "logo": hm_logo,
    "returntoloader": hm_returntoloader,
    "returntowiimenu": hm_returntowiimenu,
    "reset": hm_reset,
    "shutdown": hm_shutdown,
}
for _n in range(4):
    HOMEMENU_PICTURES["irimage%d" % (_n + 1)] = (lambda n=_n: _hand(PLAYER_COLOURS[n], n + 1))
    HOMEMENU_PICTURES["syncimage%d" % (_n + 1)] = (lambda n=_n: _sync(PLAYER_COLOURS[n], n + 1))
HOMEMENU_PICTURES["syncimageb"] = hm_syncimageb


OPAQUE_DATA = {"background1", "background2", "background3", "mbackground"}


def main(argv):
    only = set(argv[1:])
    for folder, table in ((DATA_DIR, DATA_PICTURES), (HOMEMENU_DIR, HOMEMENU_PICTURES)):
        for name, draw in table.items():
            if only and name not in only:
                continue
            surf = draw()
            # The game's own backgrounds are opaque and stored as RGB; everything
            # else, and all of the home menu, is RGBA.
            save(surf, folder, name, with_alpha=name not in OPAQUE_DATA)
            print("%-16s %4d x %-4d %s" % (name, surf.get_width(), surf.get_height(), os.path.relpath(folder, ROOT)))


if __name__ == "__main__":
    main(sys.argv)
