#!/usr/bin/python3
"""Composes whole-screen mock-ups from the committed pictures, for looking at them.

    /usr/bin/python3 data/art/mockup.py OUTDIR

Writes sheet.png (every picture on a checkerboard, enlarged), menu.png (the
front menu with plates, arrows, start button, target and text as the game lays
them out), targets-N.png (target games over each background), alley.png (the
three-by-three grid of cut-outs), space.png (the hovering formation over a
scrolled background), homemenu.png (the overlay) and seam-N.png (each
background's bottom edge against its top edge). It only reads the PNGs: run
generate.py first. Needs pycairo and DejaVu Sans Bold, the menu font.
"""

import math
import os
import sys

import cairo

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(ROOT, "data")
HOME = os.path.join(ROOT, "homemenu")


def load(folder, name):
    return cairo.ImageSurface.create_from_png(os.path.join(folder, name + ".png"))


def blit(ctx, pic, x, y, frame=None, frame_size=None, mirror=False, rotation_deg=0.0):
    """Draws a whole picture or one frame of a grid with its top-left at (x, y)."""
    if frame_size is None:
        fw, fh = pic.get_width(), pic.get_height()
        fx = fy = 0
    else:
        fw, fh = frame_size
        cols = pic.get_width() // fw
        fx, fy = (frame % cols) * fw, (frame // cols) * fh
    ctx.save()
    ctx.translate(x + fw / 2, y + fh / 2)
    ctx.rotate(math.radians(rotation_deg))
    if mirror:
        ctx.scale(-1, 1)
    ctx.translate(-fw / 2, -fh / 2)
    ctx.rectangle(0, 0, fw, fh)
    ctx.clip()
    ctx.set_source_surface(pic, -fx, -fy)
    ctx.paint()
    ctx.restore()


def screen():
    surf = cairo.ImageSurface(cairo.FORMAT_RGB24, 640, 480)
    return surf, cairo.Context(surf)


def menu_text(ctx, lines):
    """Prints like the game's canvas at (80, 0): 20-pixel line pitch, baseline 18."""
    ctx.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(18)
    for line_no, text, colour in lines:
        ctx.set_source_rgb(*colour)
        ctx.move_to(80, 18 + 20 * line_no)
        ctx.show_text(text)


def mock_menu(out, labels, lit_row=None, preview=None):
    surf, ctx = screen()
    blit(ctx, load(DATA, "mbackground"), 0, 0)
    if preview:
        blit(ctx, load(DATA, preview), 0, 0)
    target = load(DATA, "target")
    blit(ctx, target, 280, 5, 3, (80, 80))
    start = load(DATA, "start")
    blit(ctx, start, 320 - start.get_width() // 2, 35)
    button, button2, arrow = load(DATA, "button"), load(DATA, "button2"), load(DATA, "arrow")
    bw, aw = button.get_width(), arrow.get_width()
    bx = 320 - bw // 2
    for i in range(6):
        blit(ctx, button2 if i == lit_row else button, bx, 90 + 60 * i)
    for i in range(6):
        blit(ctx, arrow, bx - 2 * aw, 90 + 60 * i)
    for i in range(6):
        blit(ctx, arrow, bx + bw + aw, 90 + 60 * i, mirror=True)
    lines = [(0, " " * 13 + "Plinkhaven", (0, 0, 1))]
    for i, label in enumerate(labels):
        lines.append((5 + 3 * i, " " * 16 + label, (0, 0, 0)))
    lines.append((23, "Score: 12" + " " * 25 + "High Score: 34", (0, 1, 0)))
    menu_text(ctx, lines)
    cross = load(DATA, "crosshair1")
    blit(ctx, cross, bx - 2 * aw + 4, 90 + 60 * 2 + 6)
    surf.write_to_png(out)


def mock_targets(out, background, still):
    surf, ctx = screen()
    blit(ctx, load(DATA, background), 0, 0)
    places = [(40, 30), (300, 100), (520, 300), (150, 330), (420, 20)]
    for k, (x, y) in enumerate(places):
        if still:
            blit(ctx, load(DATA, "target2"), x, y)
        else:
            blit(ctx, load(DATA, "target"), x, y, k * 3, (80, 80))
    bullet = load(DATA, "bullet")
    for x in (500, 520, 540):
        blit(ctx, bullet, x, 0)
    for k in range(5):
        blit(ctx, load(DATA, "crosshair%d" % (k + 1)), 80 + k * 110, 220, rotation_deg=10 * k)
    surf.write_to_png(out)


def mock_alley(out, background):
    surf, ctx = screen()
    blit(ctx, load(DATA, background), 0, 0)
    names = ["good1", "bad1", "good2", "bad2", "good3", "bad3", "bad1", "good1", "bad3"]
    cells = [(x, y) for x in (80, 270, 460) for y in (50, 190, 330)]
    for name, (x, y) in zip(names, cells):
        blit(ctx, load(DATA, name), x, y)
    blit(ctx, load(DATA, "crosshair2"), 300, 250)
    surf.write_to_png(out)


def mock_space(out, background):
    surf, ctx = screen()
    bg = load(DATA, background)
    blit(ctx, bg, 0, 130)
    blit(ctx, bg, 0, 130 - 480)
    eship = load(DATA, "eship")
    w = eship.get_width()
    for j in range(30):
        if j <= 9:
            x, y = 495 - w * j, 80
        elif j <= 19:
            x, y = 95 + w * (j - 9), 150
        else:
            x, y = 535 - w * (j - 19), 220
        rot = 0
        if j in (4, 17):
            rot = 2 * 24.5  # diving, drawn turned
        blit(ctx, eship, x, y + (60 if rot else 0), rotation_deg=rot)
    ship = load(DATA, "ship")
    blit(ctx, ship, 300, 402)
    shot, eshot = load(DATA, "shot"), load(DATA, "eshot")
    for k in range(4):
        blit(ctx, shot, 321, 380 - 40 * k, k, (4, 12))
        blit(ctx, eshot, 200 + 60 * k, 300 + 20 * k, 0, (4, 12))
    for x in (500, 520, 540):
        blit(ctx, load(DATA, "bullet"), x, 0)
    blit(ctx, load(DATA, "crosshair3"), 180, 260)
    surf.write_to_png(out)


def mock_homemenu(out):
    surf = cairo.ImageSurface(cairo.FORMAT_RGB24, 640, 548)
    ctx = cairo.Context(surf)
    ctx.set_source_rgb(0.3, 0.1, 0.1)  # the game's frame showing above and below
    ctx.paint()
    ctx.translate(0, 37)
    blit(ctx, load(HOME, "background"), 0, 0)
    blit(ctx, load(HOME, "logo"), 0, 0)
    for name, x in (("returntoloader", 10), ("returntowiimenu", 190), ("reset", 360), ("shutdown", 525)):
        blit(ctx, load(HOME, name), x, 200)
    for k in range(4):
        blit(ctx, load(HOME, "syncimage%d" % (k + 1)), 100 + 100 * k, 400)
    blit(ctx, load(HOME, "syncimageb"), 500, 400)
    for k in range(4):
        blit(ctx, load(HOME, "irimage%d" % (k + 1)), 120 + 130 * k, 120 + 40 * (k % 2), rotation_deg=-15 + 10 * k)
    surf.write_to_png(out)


def mock_seam(out, background):
    """Bottom 60 rows of the picture above its own top 60 rows."""
    bg = load(DATA, background)
    surf = cairo.ImageSurface(cairo.FORMAT_RGB24, 640, 120)
    ctx = cairo.Context(surf)
    blit(ctx, bg, 0, 60 - 480)
    blit(ctx, bg, 0, 60)
    surf.write_to_png(out)


def sheet(out):
    names = sorted(n[:-4] for n in os.listdir(DATA) if n.endswith(".png") and not n.startswith("background") and n != "mbackground.png")
    home = sorted(n[:-4] for n in os.listdir(HOME) if n.endswith(".png") and n not in ("background.png", "logo.png"))
    items = [(DATA, n) for n in names] + [(HOME, n) for n in home]
    scale = 2
    width = 1400
    x = y = 10
    row_h = 0
    placed = []
    for folder, name in items:
        pic = load(folder, name)
        w, h = pic.get_width() * scale, pic.get_height() * scale
        if x + w > width:
            x = 10
            y += row_h + 30
            row_h = 0
        placed.append((folder, name, pic, x, y))
        x += w + 20
        row_h = max(row_h, h)
    surf = cairo.ImageSurface(cairo.FORMAT_RGB24, width, y + row_h + 40)
    ctx = cairo.Context(surf)
    for cy in range(0, surf.get_height(), 16):
        for cx in range(0, width, 16):
            v = 0.85 if (cx // 16 + cy // 16) % 2 else 0.65
            ctx.set_source_rgb(v, v, v)
            ctx.rectangle(cx, cy, 16, 16)
            ctx.fill()
    ctx.select_font_face("DejaVu Sans")
    ctx.set_font_size(11)
    for folder, name, pic, px, py in placed:
        ctx.save()
        ctx.translate(px, py + 14)
        ctx.scale(scale, scale)
        ctx.set_source_surface(pic, 0, 0)
        ctx.get_source().set_filter(cairo.FILTER_NEAREST)
        ctx.paint()
        ctx.restore()
        ctx.set_source_rgb(0, 0, 0)
        ctx.move_to(px, py + 10)
        ctx.show_text("%s %dx%d" % (name, pic.get_width(), pic.get_height()))
    surf.write_to_png(out)


def main(argv):
    outdir = argv[1] if len(argv) > 1 else "/tmp/art-mock"
    os.makedirs(outdir, exist_ok=True)
    sheet(os.path.join(outdir, "sheet.png"))
    labels = ["Horizontal Moving Targets", "Crosshair 1", "No Background", "Animation On", "Rumble On", "Unlimited Time"]
    mock_menu(os.path.join(outdir, "menu.png"), labels, lit_row=2)
    mock_menu(os.path.join(outdir, "menu-preview.png"), labels, lit_row=2, preview="background2")
    for k in (1, 2, 3):
        mock_targets(os.path.join(outdir, "targets-%d.png" % k), "background%d" % k, still=(k == 2))
        mock_seam(os.path.join(outdir, "seam-%d.png" % k), "background%d" % k)
    mock_alley(os.path.join(outdir, "alley.png"), "background3")
    mock_alley(os.path.join(outdir, "alley-1.png"), "background1")
    mock_space(os.path.join(outdir, "space.png"), "background2")
    mock_space(os.path.join(outdir, "space-3.png"), "background3")
    mock_homemenu(os.path.join(outdir, "homemenu.png"))


if __name__ == "__main__":
    main(sys.argv)
