#!/usr/bin/env python3
"""Draws the app's own pictures and synthesises its feedback sounds.

Pictures are described as ImageMagick drawing commands (MVG) written by this script and
rendered/encoded by ImageMagick's `convert`; sounds are written with Python's standard
library only. The output is committed under assets/; run this again after changing it:

    python3 tools/make-assets/make_assets.py            # writes into assets/
    python3 tools/make-assets/make_assets.py --out DIR  # somewhere else

Everything is drawn from simple shapes, so the output is the same on every run.
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

W, H = 480, 300  # module, tip, hub and topic pictures
JPEG_QUALITY = "78"

BRAND_NAVY = "#002A42"
BRAND_ORANGE = "#FF8A3D"
BRAND_TEAL = "#2A9D8F"
BRAND_MIST = "#D4E0E8"

# Two gradient colours per module key, for model test 1; model test 2 swaps the ends.
MODULE_COLOURS = {
    "horen": ("#0B4F6C", "#2A9D8F"),
    "lesen": ("#1D3557", "#457B9D"),
    "schreiben": ("#5B2A86", "#9A4C95"),
    "sprechen": ("#C8553D", "#FF8A3D"),
    "sprachbausteine": ("#264653", "#E9C46A"),
}
TIP_KEYS = {"hoeren": "horen", "lesen": "lesen", "sprachbausteine": "sprachbausteine",
            "schreiben": "schreiben", "sprechen": "sprechen"}
TEILS = {"horen": 3, "lesen": 3, "schreiben": 1, "sprechen": 3, "sprachbausteine": 2}


def convert_bin():
    # Prefer the system's ImageMagick over wrappers earlier on PATH.
    for candidate in ("/usr/bin/convert", shutil.which("convert")):
        if candidate and os.path.exists(candidate):
            return candidate
    sys.exit("ImageMagick's convert is needed (apt-get install imagemagick)")


CONVERT = None


def render(path, mvg, size=(W, H), colours=("#002A42", "#1A3F54"), angle=135, fmt_args=()):
    """Gradient background, then the drawing, then encode by the file's extension."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # The drawing goes inline: the usual ImageMagick policy refuses "@file" arguments.
    args = [CONVERT, "-size", "%dx%d" % size, "-define", "gradient:angle=%d" % angle,
            "gradient:%s-%s" % colours, "-draw", mvg, "-strip"]
    args += list(fmt_args)
    if path.endswith(".jpg"):
        args += ["-sampling-factor", "4:2:0", "-quality", JPEG_QUALITY]
    elif path.endswith(".png"):
        args += ["-define", "png:exclude-chunks=date,time"]
    args.append(path)
    subprocess.run(args, check=True)


class Mvg:
    """A few drawing helpers that write MVG text."""

    def __init__(self):
        self.lines = ["stroke-linecap round", "stroke-linejoin round"]

    def raw(self, s):
        self.lines.append(s)
        return self

    def fill(self, colour, stroke="none", width=0):
        self.lines += ["fill '%s'" % colour, "stroke '%s'" % stroke, "stroke-width %g" % width]
        return self

    def circle(self, cx, cy, r):
        return self.raw("circle %g,%g %g,%g" % (cx, cy, cx + r, cy))

    def rrect(self, x0, y0, x1, y1, r):
        return self.raw("roundrectangle %g,%g %g,%g %g,%g" % (x0, y0, x1, y1, r, r))

    def poly(self, pts):
        return self.raw("polygon " + " ".join("%g,%g" % p for p in pts))

    def line(self, x0, y0, x1, y1):
        return self.raw("line %g,%g %g,%g" % (x0, y0, x1, y1))

    def arc(self, cx, cy, rx, ry, a0, a1):
        return self.raw("ellipse %g,%g %g,%g %g,%g" % (cx, cy, rx, ry, a0, a1))

    def path(self, d):
        return self.raw("path '%s'" % d)

    def text(self):
        return "\n".join(self.lines) + "\n"


WHITE = "rgba(255,255,255,0.95)"
SOFT = "rgba(255,255,255,0.16)"
SOFTER = "rgba(255,255,255,0.08)"


def backdrop(m, seed):
    """Large soft circles, placed from the seed, behind the motif."""
    for i in range(3):
        a = (seed * 37 + i * 113) % 360
        cx = W * (0.15 + 0.7 * ((seed * 7 + i * 5) % 10) / 10)
        cy = H * (0.2 + 0.6 * ((seed * 3 + i * 7) % 10) / 10)
        r = 60 + ((seed + i * 17) % 5) * 22
        m.fill(SOFTER if i % 2 else SOFT).circle(cx + 20 * math.cos(math.radians(a)),
                                                cy + 20 * math.sin(math.radians(a)), r)


def part_marks(m, teil, total):
    """Pills at the bottom left: the part's own one filled."""
    for i in range(total):
        x = 28 + i * 34
        m.fill(BRAND_ORANGE if i + 1 == teil else "rgba(255,255,255,0.35)").rrect(x, H - 34, x + 24, H - 24, 5)


def motif(m, key, cx, cy, s=1.0):
    """The module's sign, centred on cx,cy; s scales it."""
    def S(v):
        return v * s
    if key == "horen":  # headphones and sound waves
        m.fill("none", WHITE, S(12)).arc(cx, cy, S(62), S(62), 180, 360)
        m.fill(WHITE).rrect(cx - S(78), cy - S(6), cx - S(46), cy + S(58), S(12))
        m.rrect(cx + S(46), cy - S(6), cx + S(78), cy + S(58), S(12))
        m.fill("none", "rgba(255,255,255,0.6)", S(6)).arc(cx + S(80), cy + S(26), S(40), S(40), -40, 40)
        m.arc(cx - S(80), cy + S(26), S(40), S(40), 140, 220)
    elif key == "lesen":  # open book
        m.fill(WHITE).poly([(cx - S(90), cy - S(50)), (cx - S(6), cy - S(36)), (cx - S(6), cy + S(56)),
                            (cx - S(90), cy + S(42))])
        m.poly([(cx + S(90), cy - S(50)), (cx + S(6), cy - S(36)), (cx + S(6), cy + S(56)),
                (cx + S(90), cy + S(42))])
        m.fill("none", "rgba(0,42,66,0.35)", S(4))
        for i in range(4):
            y = cy - S(24) + i * S(16)
            m.line(cx - S(76), y - S(2), cx - S(20), y + S(6))
            m.line(cx + S(20), y + S(6), cx + S(76), y - S(2))
    elif key == "schreiben":  # sheet and pencil
        m.fill(WHITE).rrect(cx - S(70), cy - S(70), cx + S(30), cy + S(66), S(8))
        m.fill("none", "rgba(0,42,66,0.35)", S(4))
        for i in range(5):
            y = cy - S(44) + i * S(22)
            m.line(cx - S(54), y, cx + S(14 - (i == 4) * 30), y)
        m.fill(BRAND_ORANGE).poly([(cx + S(20), cy + S(40)), (cx + S(80), cy - S(50)), (cx + S(98), cy - S(38)),
                                   (cx + S(38), cy + S(52))])
        m.fill(WHITE).poly([(cx + S(20), cy + S(40)), (cx + S(38), cy + S(52)), (cx + S(14), cy + S(62))])
    elif key == "sprechen":  # two speech bubbles
        m.fill(WHITE).rrect(cx - S(90), cy - S(60), cx + S(20), cy + S(10), S(22))
        m.poly([(cx - S(60), cy + S(6)), (cx - S(70), cy + S(34)), (cx - S(36), cy + S(8))])
        m.fill("rgba(255,255,255,0.7)").rrect(cx - S(10), cy - S(10), cx + S(90), cy + S(52), S(20))
        m.poly([(cx + S(60), cy + S(48)), (cx + S(72), cy + S(74)), (cx + S(40), cy + S(50))])
        m.fill("rgba(0,42,66,0.55)")
        for i in range(3):
            m.circle(cx - S(60) + i * S(25), cy - S(25), S(6))
    elif key == "sprachbausteine":  # blocks with one gap to fill
        for r in range(2):
            for c in range(3):
                x = cx - S(90) + c * S(62)
                y = cy - S(52) + r * S(58)
                if r == 1 and c == 1:
                    m.fill("none", BRAND_ORANGE, S(5)).rrect(x, y, x + S(52), y + S(46), S(10))
                else:
                    m.fill(WHITE).rrect(x, y, x + S(52), y + S(46), S(10))
    elif key == "enrich":  # sparkle
        m.fill(WHITE).poly(star(cx, cy, S(70), S(22), 4))
        m.fill("rgba(255,255,255,0.7)").poly(star(cx + S(70), cy - S(50), S(26), S(8), 4))
        m.poly(star(cx - S(70), cy + S(46), S(20), S(6), 4))


def star(cx, cy, r_out, r_in, points):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.pi * i / points - math.pi / 2
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def module_picture(out, key, mt, teil):
    c0, c1 = MODULE_COLOURS[key]
    if mt == 2:
        c0, c1 = c1, c0
    m = Mvg()
    backdrop(m, teil * 11 + mt * 5 + len(key))
    motif(m, key, W * (0.5 if mt == 1 else 0.62), H * 0.46, 1.0)
    part_marks(m, teil, TEILS[key])
    render(os.path.join(out, "images/modules/%s_mt%d_teil%d.jpg" % (key, mt, teil)), m.text(), colours=(c0, c1),
           angle=135 if mt == 1 else 45)


def tip_picture(out, tip_key, teil):
    key = TIP_KEYS[tip_key]
    c0, c1 = MODULE_COLOURS[key]
    m = Mvg()
    backdrop(m, teil * 3 + len(key) * 2)
    # light bulb on the left, the module's sign on the right
    m.fill("rgba(255,220,120,0.95)").circle(W * 0.28, H * 0.42, 52)
    m.fill(WHITE).rrect(W * 0.28 - 24, H * 0.42 + 44, W * 0.28 + 24, H * 0.42 + 72, 6)
    m.fill("none", "rgba(255,220,120,0.6)", 5)
    for a in range(-150, -20, 32):
        r0, r1 = 66, 86
        x, y = W * 0.28, H * 0.42
        m.line(x + r0 * math.cos(math.radians(a)), y + r0 * math.sin(math.radians(a)),
               x + r1 * math.cos(math.radians(a)), y + r1 * math.sin(math.radians(a)))
    motif(m, key, W * 0.68, H * 0.46, 0.75)
    part_marks(m, teil, TEILS[key])
    render(os.path.join(out, "images/prep_tips/prep_tip_%s_teil%d.jpg" % (tip_key, teil)), m.text(),
           colours=(c1, c0), angle=90)


def ueben_picture(out, name, key, colours):
    m = Mvg()
    backdrop(m, len(name) * 7)
    motif(m, key, W * 0.5, H * 0.5, 1.15)
    render(os.path.join(out, "images/ueben/ueben_%s.jpg" % name), m.text(), colours=colours)


def simple_picture(out, rel, colours, draw, seed):
    m = Mvg()
    backdrop(m, seed)
    draw(m)
    render(os.path.join(out, rel), m.text(), colours=colours)


def draw_grammar(m):  # two blocks joined by an arrow
    m.fill(WHITE).rrect(110, 110, 200, 190, 14).rrect(280, 110, 370, 190, 14)
    m.fill("none", BRAND_ORANGE, 10).line(212, 150, 262, 150)
    m.fill(BRAND_ORANGE).poly([(262, 134), (276, 150), (262, 166)])


def draw_vocab(m):  # a fanned stack of cards
    for i, (dx, rot) in enumerate([(-40, -12), (0, 0), (40, 12)]):
        m.raw("push graphic-context").raw("translate %g,%g" % (W / 2 + dx, H / 2)).raw("rotate %g" % rot)
        m.fill(WHITE if i == 1 else "rgba(255,255,255,0.7)").rrect(-55, -75, 55, 75, 12)
        m.raw("pop graphic-context")
    m.fill(BRAND_ORANGE).rrect(W / 2 - 30, H / 2 - 10, W / 2 + 30, H / 2 + 2, 4)


def draw_calendar(m):
    m.fill(WHITE).rrect(170, 70, 310, 230, 16)
    m.fill(BRAND_ORANGE).rrect(170, 70, 310, 112, 16).raw("rectangle 170,96 310,112")
    m.fill("rgba(0,42,66,0.45)")
    for r in range(3):
        for c in range(4):
            m.circle(194 + c * 31, 140 + r * 28, 7)
    m.fill(BRAND_TEAL).circle(194 + 2 * 31, 140 + 28, 11)


def draw_quiz(m):  # three answers, one ticked
    for i in range(3):
        y = 80 + i * 52
        m.fill(WHITE).rrect(130, y, 350, y + 38, 10)
        m.fill("none", BRAND_TEAL if i == 1 else "rgba(0,42,66,0.4)", 5).rrect(142, y + 9, 162, y + 29, 4)
    m.fill("none", BRAND_TEAL, 6).path("M 145,151 L 152,159 L 168,138")


def draw_create(m):
    m.fill(WHITE).circle(W / 2, H / 2, 70)
    m.fill("none", BRAND_NAVY, 14).line(W / 2 - 34, H / 2, W / 2 + 34, H / 2).line(W / 2, H / 2 - 34, W / 2, H / 2 + 34)


def draw_join(m):
    m.fill(WHITE).rrect(260, 70, 350, 230, 10)
    m.fill("none", WHITE, 14).line(120, 150, 230, 150)
    m.fill(WHITE).poly([(220, 120), (256, 150), (220, 180)])
    m.fill(BRAND_ORANGE).circle(330, 155, 7)


def draw_avatar(m, cx=W / 2, cy=H / 2, s=1.0, eyes_open=1.0, lift=0.0):
    m.fill("rgba(255,255,255,0.9)").arc(cx, cy + 110 * s - lift, 92 * s, 70 * s, 180, 360)
    m.fill("#F4C7A1").circle(cx, cy - 20 * s - lift, 58 * s)
    m.fill("#3D1F0A").arc(cx, cy - 38 * s - lift, 64 * s, 48 * s, 180, 360)
    eh = max(1.5, 9 * s * eyes_open)
    m.fill(BRAND_NAVY).raw("ellipse %g,%g %g,%g 0,360" % (cx - 20 * s, cy - 18 * s - lift, 6 * s, eh))
    m.raw("ellipse %g,%g %g,%g 0,360" % (cx + 20 * s, cy - 18 * s - lift, 6 * s, eh))
    m.fill("none", "#C8553D", 4 * s).arc(cx, cy - 4 * s - lift, 18 * s, 12 * s, 20, 160)


def draw_dice(m):
    m.raw("push graphic-context").raw("translate %g,%g" % (W / 2, H / 2)).raw("rotate -12")
    m.fill(WHITE).rrect(-70, -70, 70, 70, 22)
    m.fill(BRAND_NAVY)
    for x, y in [(-35, -35), (35, -35), (0, 0), (-35, 35), (35, 35)]:
        m.circle(x, y, 11)
    m.raw("pop graphic-context")


def draw_choose(m):
    for i in range(3):
        y = 78 + i * 54
        m.fill(WHITE if i != 1 else BRAND_ORANGE).rrect(140, y, 340, y + 40, 20)
        m.fill(BRAND_NAVY if i != 1 else WHITE).circle(166, y + 20, 8)


def topic_picture(out, n):
    hue = (n * 47) % 360
    c0 = hsl(hue, 0.55, 0.32)
    c1 = hsl((hue + 40) % 360, 0.6, 0.52)
    m = Mvg()
    kind = n % 6
    if kind == 0:
        for i in range(7):
            m.fill(SOFT if i % 2 else SOFTER).circle(40 + i * 70, 60 + (i % 3) * 90, 36 + (i % 2) * 20)
    elif kind == 1:
        for i in range(-2, 10):
            m.fill(SOFTER).poly([(i * 60, H), (i * 60 + 30, H), (i * 60 + 150, 0), (i * 60 + 120, 0)])
    elif kind == 2:
        for i in range(8):
            x = 30 + i * 62
            m.fill(SOFT).poly([(x, H - 20), (x + 28, H - 80 - (i % 3) * 30), (x + 56, H - 20)])
    elif kind == 3:
        for r in range(4):
            m.fill("none", SOFT, 8).arc(W * 0.8, H * 0.2, 60 + r * 50, 60 + r * 50, 0, 360)
    elif kind == 4:
        for r in range(5):
            for c in range(8):
                m.fill(SOFTER if (r + c) % 2 else SOFT).circle(30 + c * 60, 30 + r * 60, 8)
    else:
        for i in range(5):
            m.fill("none", SOFT, 10).path("M 0,%d C 120,%d 240,%d 480,%d" % (60 + i * 50, 10 + i * 50, 110 + i * 50, 60 + i * 50))
    # bubble with the topic's number in dots (tens as bars, units as dots)
    m.fill(WHITE).rrect(W / 2 - 110, H / 2 - 60, W / 2 + 110, H / 2 + 40, 26)
    m.poly([(W / 2 - 40, H / 2 + 36), (W / 2 - 62, H / 2 + 74), (W / 2 - 6, H / 2 + 38)])
    tens, units = divmod(n, 10)
    for i in range(tens):
        m.fill(c0).rrect(W / 2 - 90 + i * 28, H / 2 - 40, W / 2 - 72 + i * 28, H / 2 + 16, 6)
    for i in range(units):
        m.fill(BRAND_ORANGE).circle(W / 2 + 10 + (i % 5) * 20, H / 2 - 26 + (i // 5) * 30, 7)
    render(os.path.join(out, "images/modules/sprechen_vessa_topic_b1_t2_%03d.jpg" % n), m.text(),
           colours=(c0, c1), angle=(n * 30) % 360)


def hsl(h, s, l):
    c = (1 - abs(2 * l - 1)) * s
    x = c * (1 - abs((h / 60) % 2 - 1))
    m = l - c / 2
    r, g, b = [(c, x, 0), (x, c, 0), (0, c, x), (0, x, c), (x, 0, c), (c, 0, x)][int(h // 60) % 6]
    return "#%02X%02X%02X" % (round((r + m) * 255), round((g + m) * 255), round((b + m) * 255))


def logo(out, rel, size, rounded):
    s = size / 512.0
    m = Mvg()
    # mask the gradient square into a rounded tile or a disc by painting the corners white-transparent
    # an "S" of two open rings: the upper one orange, the lower one white
    m.fill("none", BRAND_ORANGE, 44 * s).arc(256 * s, 178 * s, 80 * s, 80 * s, 90, 325)
    m.fill("none", WHITE, 44 * s).arc(256 * s, 338 * s, 80 * s, 80 * s, -90, 145)
    m.fill(BRAND_ORANGE).circle(366 * s, 104 * s, 24 * s)
    tmp = os.path.join(out, rel)
    render(tmp, m.text(), size=(size, size), colours=(BRAND_NAVY, "#3E6C86"))
    # cut the tile shape out with an alpha mask
    shape = ("roundrectangle 0,0 %d,%d %d,%d" % (size - 1, size - 1, size * 0.22, size * 0.22)
             if rounded else "circle %d,%d %d,0" % (size / 2, size / 2, size / 2))
    subprocess.run([CONVERT, tmp, "(", "-size", "%dx%d" % (size, size), "xc:none", "-fill", "white", "-draw", shape,
                    ")", "-compose", "DstIn", "-composite", "-strip", "-define", "png:exclude-chunks=date,time",
                    "PNG32:" + tmp], check=True)


def examiner_still(out):
    m = Mvg()
    draw_avatar(m, W / 2, H / 2 + 10, 1.1)
    render(os.path.join(out, "images/examiners/examiner_01.jpg"), m.text(), colours=("#1A3F54", "#8BB4CC"))


def examiner_animated(out):
    """A small looping idle animation: slow breathing and a blink."""
    frames = []
    tmpdir = tempfile.mkdtemp()
    try:
        n = 12
        for i in range(n):
            lift = 3 * math.sin(2 * math.pi * i / n)
            eyes = 0.1 if i in (8, 9) else 1.0
            m = Mvg()
            draw_avatar(m, 100, 104, 0.66, eyes, lift)
            p = os.path.join(tmpdir, "f%02d.png" % i)
            render(p, m.text(), size=(200, 200), colours=("#1A3F54", "#2A9D8F"))
            frames.append(p)
        dest = os.path.join(out, "images/examiners/vessa_idle.gif")
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        subprocess.run([CONVERT, "-delay", "10", "-loop", "0"] + frames +
                       ["+dither", "-colors", "32", "-layers", "Optimize", dest], check=True)
    finally:
        shutil.rmtree(tmpdir)


# ----- sounds -------------------------------------------------------------------------

RATE = 22050


def tone(freq, seconds, volume=0.5, harmonics=(1.0, 0.3, 0.12), attack=0.008, decay=6.0):
    n = int(RATE * seconds)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-decay * t)
        v = sum(a * math.sin(2 * math.pi * freq * (k + 1) * t) for k, a in enumerate(harmonics))
        out.append(volume * env * v / sum(harmonics))
    # short fade-out so no click remains
    fade = min(n, int(RATE * 0.01))
    for i in range(fade):
        out[n - 1 - i] *= i / fade
    return out


def mix_sequence(notes):
    """notes: (start seconds, samples)."""
    length = max(int(start * RATE) + len(s) for start, s in notes)
    buf = [0.0] * length
    for start, s in notes:
        o = int(start * RATE)
        for i, v in enumerate(s):
            buf[o + i] += v
    return buf


def write_wav(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    peak = max(1e-9, max(abs(v) for v in samples))
    scale = min(1.0, 0.9 / peak)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(v * scale * 32767)) for v in samples))


def sounds(out):
    write_wav(os.path.join(out, "sounds/success.wav"),
              mix_sequence([(0.0, tone(659.25, 0.12)), (0.09, tone(987.77, 0.24, decay=9))]))
    write_wav(os.path.join(out, "sounds/failure.wav"),
              mix_sequence([(0.0, tone(233.08, 0.16, harmonics=(1.0, 0.5, 0.35, 0.2), decay=5)),
                            (0.13, tone(174.61, 0.26, harmonics=(1.0, 0.5, 0.35, 0.2), decay=7))]))
    write_wav(os.path.join(out, "sounds/complete.wav"),
              mix_sequence([(0.0, tone(523.25, 0.14)), (0.1, tone(659.25, 0.14)), (0.2, tone(783.99, 0.14)),
                            (0.3, tone(1046.5, 0.42, decay=5))]))


# ----- everything ---------------------------------------------------------------------

def main():
    global CONVERT
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "assets"))
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    CONVERT = convert_bin()

    sounds(out)
    logo(out, "images/logo.png", 256, True)
    logo(out, "images/sorvani_logo.png", 512, False)
    for mt in (1, 2):
        for key, n in TEILS.items():
            for teil in range(1, n + 1):
                module_picture(out, key, mt, teil)
    for tip_key, key in TIP_KEYS.items():
        for teil in range(1, TEILS[key] + 1):
            tip_picture(out, tip_key, teil)
    for name, key in [("hoeren", "horen"), ("lesen", "lesen"), ("sprachbausteine", "sprachbausteine"),
                      ("schreiben", "schreiben"), ("sprechen", "sprechen"), ("enrich", "enrich")]:
        ueben_picture(out, name, key, MODULE_COLOURS.get(key, ("#1A3F54", BRAND_TEAL)))
    simple_picture(out, "images/enrich/enrich_card_grammatik.jpg", (BRAND_NAVY, BRAND_TEAL), draw_grammar, 3)
    simple_picture(out, "images/enrich/enrich_card_wortschatz.jpg", ("#5B2A86", BRAND_ORANGE), draw_vocab, 4)
    simple_picture(out, "images/enrich/grammar_daily_heute.jpg", ("#0B4F6C", "#8BB4CC"), draw_calendar, 5)
    simple_picture(out, "images/enrich/grammar_daily_qcm.jpg", (BRAND_NAVY, "#457B9D"), draw_quiz, 6)
    simple_picture(out, "images/modules/sprechen_hub_create.jpg", ("#C8553D", BRAND_ORANGE), draw_create, 7)
    simple_picture(out, "images/modules/sprechen_hub_join.jpg", (BRAND_NAVY, BRAND_TEAL), draw_join, 8)
    simple_picture(out, "images/modules/sprechen_hub_vessa.jpg", ("#1A3F54", "#9A4C95"), draw_avatar, 9)
    simple_picture(out, "images/modules/sprechen_vessa_mode_random.jpg", ("#264653", BRAND_TEAL), draw_dice, 10)
    simple_picture(out, "images/modules/sprechen_vessa_mode_choose.jpg", ("#5B2A86", "#C8553D"), draw_choose, 11)
    for n in range(1, 61):
        topic_picture(out, n)
    examiner_still(out)
    examiner_animated(out)


if __name__ == "__main__":
    main()
