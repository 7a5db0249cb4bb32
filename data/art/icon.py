"""The desktop icon: the game's bullseye on a round red badge with a crosshair,
drawn with the same palette and helpers as the game's pictures.

Run with /usr/bin/python3 (pycairo); writes data/icons/plinkhaven.png (128 x 128, RGBA).
"""
import math
import os

import generate as g


def draw_icon(size=128):
    surf, ctx = g.surface(size, size)
    ctx.scale(size / 128.0, size / 128.0)
    # Badge.
    g.circle(ctx, 64, 64, 60)
    ctx.set_source(g.radial(56, 52, 4, 64, [(0, g.RED_LIGHT), (0.6, g.RED), (1, g.RED_DARK)]))
    ctx.fill_preserve()
    g.src(ctx, g.INK)
    ctx.set_line_width(4)
    ctx.stroke()
    # Bullseye rings.
    for radius, colour in ((44, g.CREAM), (34, g.RED), (24, g.CREAM), (14, g.RED), (6, g.GOLD)):
        g.circle(ctx, 64, 64, radius)
        g.fill_stroke(ctx, colour, line=2.5)
    # Crosshair over it.
    g.src(ctx, g.INK)
    ctx.set_line_width(5)
    for a in range(4):
        angle = a * math.pi / 2
        ctx.move_to(64 + 18 * math.cos(angle), 64 + 18 * math.sin(angle))
        ctx.line_to(64 + 58 * math.cos(angle), 64 + 58 * math.sin(angle))
    ctx.stroke()
    g.src(ctx, g.GOLD_LIGHT)
    ctx.set_line_width(2)
    for a in range(4):
        angle = a * math.pi / 2
        ctx.move_to(64 + 19 * math.cos(angle), 64 + 19 * math.sin(angle))
        ctx.line_to(64 + 57 * math.cos(angle), 64 + 57 * math.sin(angle))
    ctx.stroke()
    return surf


if __name__ == "__main__":
    surface = draw_icon()
    g.write_png(os.path.join(g.DATA_DIR, "icons", "plinkhaven.png"), g.surface_rgba(surface))
