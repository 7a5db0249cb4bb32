"""The desktop icon: the game's bullseye on a round red badge with a crosshair,
drawn with the same palette and helpers as the game's pictures.

Run with /usr/bin/python3 (pycairo, numpy); writes data/icons/plinkhaven-N.png
(RGBA) for every size a desktop asks for, and the browser page's icons into
platform/backends/web/page/ (the tab's icon, the phone's home-screen icons and a
"maskable" one that a phone may crop to its own shape). A desktop shows the small sizes in
menus and task bars, so they are not the large picture scaled down: they have
fewer rings, thicker lines and shapes on whole pixels, and stay readable.
"""
import math
import os

import generate as g

SIZES = (16, 32, 48, 64, 128, 256)
# The page's own: the tab's icon, Apple's home-screen size, and the two an
# installed web app must offer.
WEB_SIZES = (32, 180, 192, 512)
WEB_DIR = os.path.join(g.ROOT, "platform", "web", "page")
# Behind a maskable icon: the page's own background, so the badge sits on it
# the way it sits on the page.
MASK_BACKGROUND = g.rgb("#17161c")


def _badge(ctx, radius, outline):
    g.circle(ctx, 64, 64, radius)
    ctx.set_source(g.radial(56, 52, 4, radius, [(0, g.RED_LIGHT), (0.6, g.RED), (1, g.RED_DARK)]))
    ctx.fill_preserve()
    g.src(ctx, g.INK)
    ctx.set_line_width(outline)
    ctx.stroke()


def _crosshair(ctx, inner, outer, ink_width, core_width):
    for colour, width, trim in ((g.INK, ink_width, 0), (g.GOLD_LIGHT, core_width, 1)):
        if width <= 0:
            continue
        g.src(ctx, colour)
        ctx.set_line_width(width)
        for a in range(4):
            angle = a * math.pi / 2
            ctx.move_to(64 + (inner + trim) * math.cos(angle), 64 + (inner + trim) * math.sin(angle))
            ctx.line_to(64 + (outer - trim) * math.cos(angle), 64 + (outer - trim) * math.sin(angle))
        ctx.stroke()


def _full(ctx):
    """128 px and up: every ring of the game's target."""
    _badge(ctx, 60, 4)
    for radius, colour in ((44, g.CREAM), (34, g.RED), (24, g.CREAM), (14, g.RED), (6, g.GOLD)):
        g.circle(ctx, 64, 64, radius)
        g.fill_stroke(ctx, colour, line=2.5)
    _crosshair(ctx, 18, 58, 5, 2)


def _medium(ctx):
    """32 to 64 px: three rings and a plain ink crosshair, no line under a pixel wide at 32."""
    _badge(ctx, 60, 8)
    for radius, colour in ((42, g.CREAM), (26, g.RED), (10, g.GOLD)):
        g.circle(ctx, 64, 64, radius)
        g.fill_stroke(ctx, colour, line=6)
    _crosshair(ctx, 16, 60, 10, 0)


def _small(ctx):
    """16 px: a cream ring, a gold centre and four ink ticks, each at least a pixel wide."""
    g.circle(ctx, 64, 64, 60)
    g.src(ctx, g.RED)
    ctx.fill_preserve()
    g.src(ctx, g.INK)
    ctx.set_line_width(12)
    ctx.stroke()
    g.circle(ctx, 64, 64, 36)
    g.fill_stroke(ctx, g.CREAM, line=12)
    g.circle(ctx, 64, 64, 14)
    g.fill_stroke(ctx, g.GOLD, line=10)
    g.src(ctx, g.INK)
    ctx.set_line_width(16)
    ctx.set_line_cap(0)  # butt: the ticks end on pixel edges
    for a in range(4):
        angle = a * math.pi / 2
        ctx.move_to(64 + 40 * math.cos(angle), 64 + 40 * math.sin(angle))
        ctx.line_to(64 + 64 * math.cos(angle), 64 + 64 * math.sin(angle))
    ctx.stroke()


def draw_icon(size=128):
    """The icon at `size` pixels; drawing units are those of the 128 px icon."""
    surf, ctx = g.surface(size, size)
    ctx.scale(size / 128.0, size / 128.0)
    if size <= 16:
        _small(ctx)
    elif size <= 64:
        _medium(ctx)
    else:
        _full(ctx)
    return surf


def draw_maskable(size=512):
    """The icon for launchers that cut every icon to their own shape (circle,
    squircle): a full-bleed background and the badge inside the central circle
    of 80 % that every such shape keeps."""
    surf, ctx = g.surface(size, size)
    g.src(ctx, MASK_BACKGROUND)
    ctx.paint()
    scale = size / 128.0 * 0.72
    ctx.translate(size / 2.0, size / 2.0)
    ctx.scale(scale, scale)
    ctx.translate(-64, -64)
    _full(ctx)
    return surf


def icon_path(size):
    return os.path.join(g.DATA_DIR, "icons", "plinkhaven-%d.png" % size)


if __name__ == "__main__":
    os.makedirs(os.path.join(g.DATA_DIR, "icons"), exist_ok=True)
    for size in SIZES:
        g.write_png(icon_path(size), g.surface_rgba(draw_icon(size)))
    for size in WEB_SIZES:
        g.write_png(os.path.join(WEB_DIR, "icon-%d.png" % size), g.surface_rgba(draw_icon(size)))
    g.write_png(os.path.join(WEB_DIR, "icon-maskable-512.png"), g.surface_rgba(draw_maskable(512)))
