#!/usr/bin/python3
"""Synthesises every sound effect of Plinkhaven into data/sound/NAME.s16.

Each sound is mono, signed 16-bit little-endian PCM at 24000 samples a second
(the host's voice rate), with no header, so the program embeds the bytes as
they are. Deterministic: the same script writes the same bytes on any machine
(noise comes from a seeded generator of this script, never from the clock).

Levels: every sound peaks at or below 8191 (a quarter of full scale), so the
four voices of the mixer add up without clipping; the loudest events (hits,
explosions) sit at that ceiling and the small ones (clicks, ticks) below it.

    /usr/bin/python3 data/sound/generate.py            # writes the .s16 files
    /usr/bin/python3 data/sound/generate.py --wav DIR  # also WAV copies to listen to
    /usr/bin/python3 data/sound/generate.py --table    # name, length, peak as Markdown

Standard library only.
"""

import argparse
import math
import os
import random
import struct
import sys
import wave

RATE = 24000
CEILING = 8191  # the mixer's kVoicePeak: 32767 / 4 voices
HERE = os.path.dirname(os.path.abspath(__file__))


def seconds(n):
    return int(round(n * RATE))


def silence(duration):
    return [0.0] * seconds(duration)


def mix(*tracks):
    """Adds tracks sample by sample; the result is as long as the longest."""
    out = [0.0] * max(len(t) for t in tracks)
    for t in tracks:
        for i, v in enumerate(t):
            out[i] += v
    return out


def delayed(track, delay):
    return silence(delay) + track


def then(*tracks):
    out = []
    for t in tracks:
        out += t
    return out


def envelope(n, attack, decay_time, hold=0.0):
    """Linear attack, then exponential decay to about -60 dB after decay_time."""
    a = max(1, seconds(attack))
    h = seconds(hold)
    k = 6.9 / max(1, seconds(decay_time))
    env = []
    for i in range(n):
        if i < a:
            env.append(i / a)
        elif i < a + h:
            env.append(1.0)
        else:
            env.append(math.exp(-k * (i - a - h)))
    return env


def shaped(track, env):
    return [v * e for v, e in zip(track, env)]


def sweep(f0, f1, duration, wave_shape="sine", curve="exp"):
    """A tone gliding from f0 to f1 Hz; shape sine, square (soft) or triangle."""
    n = seconds(duration)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / max(1, n - 1)
        f = f0 * (f1 / f0) ** t if curve == "exp" else f0 + (f1 - f0) * t
        phase += 2 * math.pi * f / RATE
        if wave_shape == "sine":
            v = math.sin(phase)
        elif wave_shape == "square":
            # Three odd harmonics: a square's bite without aliasing.
            v = math.sin(phase) + math.sin(3 * phase) / 3 + math.sin(5 * phase) / 5
        elif wave_shape == "triangle":
            v = 2 / math.pi * math.asin(math.sin(phase))
        else:
            raise ValueError(wave_shape)
        out.append(v)
    return out


def tone(freq, duration, wave_shape="sine"):
    return sweep(freq, freq, duration, wave_shape)


def bell(freq, duration, decay=None):
    """A struck metal sound: a few inharmonic partials that die at different rates."""
    n = seconds(duration)
    decay = decay or duration
    partials = [(1.0, 1.0, 1.0), (2.76, 0.45, 0.5), (5.4, 0.2, 0.3), (8.9, 0.08, 0.2)]
    out = [0.0] * n
    for ratio, gain, life in partials:
        env = envelope(n, 0.002, decay * life)
        for i in range(n):
            out[i] += gain * env[i] * math.sin(2 * math.pi * freq * ratio * i / RATE)
    return out


def noise(duration, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(seconds(duration))]


def lowpass(track, cutoff_start, cutoff_end=None):
    """One-pole low-pass whose cutoff glides (Hz) over the track."""
    cutoff_end = cutoff_end or cutoff_start
    out = []
    y = 0.0
    n = len(track)
    for i, v in enumerate(track):
        t = i / max(1, n - 1)
        fc = cutoff_start * (cutoff_end / cutoff_start) ** t
        a = 1 - math.exp(-2 * math.pi * fc / RATE)
        y += a * (v - y)
        out.append(y)
    return out


def highpass(track, cutoff):
    low = lowpass(track, cutoff)
    return [v - l for v, l in zip(track, low)]


def fade_edges(track, fade_in=0.001, fade_out=0.006):
    """Short ramps at both ends so no sound starts or stops with a click."""
    n = len(track)
    fi, fo = max(1, seconds(fade_in)), max(1, seconds(fade_out))
    out = list(track)
    for i in range(min(fi, n)):
        out[i] *= i / fi
    for i in range(min(fo, n)):
        out[n - 1 - i] *= i / fo
    return out


def normalised(track, level_db):
    """Scales the track so its peak is CEILING at level_db (0 or below) and rounds to 16 bits."""
    peak = max(abs(v) for v in track) or 1.0
    target = CEILING * 10 ** (level_db / 20)
    return [max(-CEILING, min(CEILING, int(round(v / peak * target)))) for v in track]


# ---- The sounds -------------------------------------------------------------


def menu_step(rng):
    # A short wooden tick: a high blip with a little noise on its edge.
    n = seconds(0.05)
    body = shaped(tone(1800, 0.05, "triangle"), envelope(n, 0.001, 0.03))
    edge = shaped(highpass(noise(0.05, rng), 3000), envelope(n, 0.0005, 0.008))
    return mix(body, [0.4 * v for v in edge])


def menu_start(rng):
    # Rising major arpeggio: off we go.
    notes = [523.25, 659.25, 783.99, 1046.5]
    layers = []
    for k, f in enumerate(notes):
        d = 0.32 - k * 0.07
        layers.append(delayed(shaped(tone(f, d, "square"), envelope(seconds(d), 0.003, d * 0.8)), k * 0.07))
    return lowpass(mix(*layers), 5000)


def shot(rng):
    # A gunshot: a noise crack that darkens fast, over a low thump.
    n = seconds(0.2)
    crack = shaped(lowpass(noise(0.2, rng), 9000, 900), envelope(n, 0.0005, 0.09))
    thump = shaped(sweep(160, 55, 0.2), envelope(n, 0.001, 0.12))
    return mix(crack, [0.8 * v for v in thump])


def hit(rng):
    # A bright plink: the target's tin rings.
    return mix(bell(1320, 0.28, 0.22), [0.5 * v for v in delayed(bell(1980, 0.2, 0.15), 0.015)])


def miss(rng):
    # A dull falling buzz: that cost you.
    n = seconds(0.26)
    return lowpass(shaped(sweep(330, 140, 0.26, "square"), envelope(n, 0.004, 0.24, hold=0.05)), 2500)


def end_health(rng):
    # Three falling notes, the last one long: game over.
    notes = [(392.0, 0.18), (311.13, 0.18), (233.08, 0.5)]
    out = []
    for f, d in notes:
        out += lowpass(shaped(tone(f, d, "square"), envelope(seconds(d), 0.005, d * 0.9, hold=d * 0.3)), 2200)
    return out


def end_time(rng):
    # A two-tone alarm bell: time is up.
    return then(bell(988, 0.16, 0.2), bell(784, 0.16, 0.2), bell(988, 0.16, 0.2), bell(784, 0.4, 0.35))


def end_plus(rng):
    # A calm two-note step down: the player chose to stop.
    a = shaped(tone(659.25, 0.14, "triangle"), envelope(seconds(0.14), 0.004, 0.12))
    b = shaped(tone(523.25, 0.24, "triangle"), envelope(seconds(0.24), 0.004, 0.22))
    return then(a, b)


def alley_bad_hit(rng):
    # Wood splinters, then a cheerful ding: a bad one down.
    n = seconds(0.09)
    clack = shaped(lowpass(highpass(noise(0.09, rng), 600), 4000), envelope(n, 0.0005, 0.05))
    clack = mix(clack, [0.6 * v for v in shaped(tone(420, 0.09), envelope(n, 0.0005, 0.06))])
    return mix(clack, [0.8 * v for v in delayed(bell(1568, 0.22, 0.18), 0.03)])


def alley_good_hit(rng):
    # A wobbling low groan: an innocent was hit.
    n = seconds(0.32)
    base = sweep(260, 150, 0.32, "square")
    wobble = [math.sin(2 * math.pi * 14 * i / RATE) for i in range(n)]
    groan = [v * (0.7 + 0.3 * w) for v, w in zip(base, wobble)]
    return lowpass(shaped(groan, envelope(n, 0.005, 0.3, hold=0.08)), 1800)


def alley_escape(rng):
    # A whoosh that falls away: a bad one got off the board.
    n = seconds(0.32)
    air = shaped(lowpass(noise(0.32, rng), 5000, 500), envelope(n, 0.08, 0.22))
    whistle = shaped(sweep(900, 300, 0.32), envelope(n, 0.06, 0.24))
    return mix(air, [0.35 * v for v in whistle])


def ship_gun(rng):
    # A laser pew.
    n = seconds(0.14)
    return shaped(sweep(1700, 380, 0.14, "square"), envelope(n, 0.001, 0.12))


def enemy_down(rng):
    # An explosion: noise that darkens, over a falling boom.
    n = seconds(0.36)
    blast = shaped(lowpass(noise(0.36, rng), 6000, 300), envelope(n, 0.001, 0.3))
    boom = shaped(sweep(120, 40, 0.36), envelope(n, 0.002, 0.28))
    return mix(blast, boom)


def enemy_shot_down(rng):
    # A small bright pop with a rising zap.
    n = seconds(0.12)
    pop = shaped(highpass(noise(0.12, rng), 1500), envelope(n, 0.0005, 0.03))
    zap = shaped(sweep(700, 2200, 0.12, "triangle"), envelope(n, 0.001, 0.1))
    return mix([0.6 * v for v in pop], zap)


def ship_hit(rng):
    # A heavy crunch and a shudder: the ship took a hit.
    n = seconds(0.4)
    crunch = shaped(lowpass(noise(0.4, rng), 2500, 400), envelope(n, 0.001, 0.3))
    shudder = [math.sin(2 * math.pi * 55 * i / RATE) * (0.6 + 0.4 * math.sin(2 * math.pi * 18 * i / RATE))
               for i in range(n)]
    return mix(crunch, shaped(shudder, envelope(n, 0.002, 0.38, hold=0.05)))


def home_open(rng):
    # Two soft notes upward: a page slides in.
    a = shaped(tone(587.33, 0.07), envelope(seconds(0.07), 0.004, 0.07))
    b = shaped(tone(880.0, 0.12), envelope(seconds(0.12), 0.004, 0.11))
    return then(a, b)


def home_close(rng):
    # The same two notes downward.
    a = shaped(tone(880.0, 0.07), envelope(seconds(0.07), 0.004, 0.07))
    b = shaped(tone(587.33, 0.12), envelope(seconds(0.12), 0.004, 0.11))
    return then(a, b)


def home_button(rng):
    # A light tick as the hand comes onto a button.
    n = seconds(0.035)
    return shaped(tone(2400, 0.035), envelope(n, 0.0008, 0.02))


def home_leave(rng):
    # A closing chime: goodbye.
    return mix(bell(784, 0.42, 0.38), [0.6 * v for v in delayed(bell(1175, 0.32, 0.3), 0.09)])


# name, maker, level below the ceiling (dB), when the game plays it. The names are
# the ones the sound log writes.
SOUNDS = [
    ("menu-step", menu_step, -5, "a menu arrow steps a setting"),
    ("menu-start", menu_start, -3, "START begins a game"),
    ("shot", shot, -1, "B fires the crosshair in any game"),
    ("hit", hit, 0, "a target is hit (the score rises)"),
    ("miss", miss, -3, "a target-game shot hits nothing (health falls)"),
    ("end-health", end_health, -2, "a game ends with no health left"),
    ("end-time", end_time, -2, "a game ends at the time limit"),
    ("end-plus", end_plus, -4, "the player ends a game with PLUS"),
    ("alley-bad-hit", alley_bad_hit, 0, "a bad cut-out is shot (the score rises)"),
    ("alley-good-hit", alley_good_hit, -2, "a good cut-out is shot (health falls)"),
    ("alley-escape", alley_escape, -3, "bad cut-outs outlast their wave (health falls)"),
    ("ship-gun", ship_gun, -4, "the space ship fires"),
    ("enemy-down", enemy_down, 0, "an enemy ship is destroyed (ship shot or crosshair)"),
    ("enemy-shot-down", enemy_shot_down, -3, "the crosshair destroys an enemy shot"),
    ("ship-hit", ship_hit, 0, "an enemy shot hits the ship (health falls)"),
    ("home-open", home_open, -4, "the home menu opens"),
    ("home-close", home_close, -4, "the home menu closes"),
    ("home-button", home_button, -6, "a hand comes onto a home-menu button (the remote rumbles)"),
    ("home-leave", home_leave, -3, "a home-menu action leaves the program"),
]


def render(name, maker, level_db):
    # One generator a sound, seeded by its name: changing one sound leaves the others' bytes alone.
    rng = random.Random(name)
    return normalised(fade_edges(maker(rng)), level_db)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=HERE, help="folder for the .s16 files (default: beside this script)")
    parser.add_argument("--wav", metavar="DIR", help="also write NAME.wav files to DIR for listening")
    parser.add_argument("--table", action="store_true", help="print name, length and peak as Markdown, write nothing")
    args = parser.parse_args()

    rows = []
    for name, maker, level_db, when in SOUNDS:
        samples = render(name, maker, level_db)
        data = struct.pack("<%dh" % len(samples), *samples)
        peak = max(abs(v) for v in samples)
        rows.append((name, when, len(samples) / RATE, 20 * math.log10(peak / 32767)))
        if args.table:
            continue
        with open(os.path.join(args.out, name + ".s16"), "wb") as f:
            f.write(data)
        if args.wav:
            os.makedirs(args.wav, exist_ok=True)
            with wave.open(os.path.join(args.wav, name + ".wav"), "wb") as w:
                w.setnchannels(1)
                w.setsampwidth(2)
                w.setframerate(RATE)
                w.writeframes(data)
    if args.table:
        print("| sound | plays when | length | peak |")
        print("|---|---|---:|---:|")
        for name, when, length, peak_db in rows:
            print("| `%s` | %s | %.3f s | %.1f dBFS |" % (name, when, length, peak_db))
    return 0


if __name__ == "__main__":
    sys.exit(main())
