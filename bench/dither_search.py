#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Measures floyd's cell search against a slow reference search, on photos and on pictures of
text, pixel art and a logo made here.

Every picture is scaled to 256x192 as mirva scales it (area average, centred on black). The
error of a screen is the README's: the mean CIE76 Delta E between picture and screen, both
blurred by a Gaussian of sigma 1 pixel, in CIELAB. The reference is the slow search of
dither_quality's mode reference (every pair of every cell dithered, then every cell looked at
twice more with every pair refined inside it); the ratio is a mode's error over the
reference's.

Mode plain is Floyd-Steinberg with each cell's pair chosen by its mixtures alone, as floyd was
before it searched.

Legibility, for text and pixel art, which the blurred error does not weigh, is measured twice.
Edge agreement: the picture's edges (a step in lightness of over 20 L* between neighbouring
pixels) and the screen's are compared, and it is the share of the picture's edges the screen
also has at that place (within one pixel) times the share of the screen's edges that are the
picture's there. Strokes kept: the picture's strokes are its pixels darker than half way from
its darkest lightness to its median one (the ink of text, the outlines of pixel art), the
screen's are its pixels darker than the same lightness, and it is the share of the pixels of
either that are both (intersection over union); dots scattered over paper and frayed or
thickened strokes both lower it.

Usage: dither_search.py DITHER_QUALITY_PROGRAM [OUTPUT_FOLDER]
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from scipy import ndimage
from skimage import color

import dither_quality as quality

MODES = ["floyd", "atkinson", "ordered", "plain", "reference"]
LEGIBLE = ["text", "pixel art", "logo"]
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def text_picture():
    """A page of text, dark grey on cream, in four sizes, antialiased."""
    picture = Image.new("RGB", (256, 192), (238, 230, 210))
    draw = ImageDraw.Draw(picture)
    y = 4
    for size in (9, 11, 13, 16):
        font = ImageFont.truetype(FONT, size)
        for line in ("The quick brown fox jumps over", "the lazy dog, 0123456789."):
            draw.text((4, y), line, fill=(40, 40, 60), font=font)
            y += size + 4
    draw.text((4, y + 4), "Small print: ink on paper", fill=(150, 30, 30),
              font=ImageFont.truetype(FONT, 10))
    return np.asarray(picture)


def pixel_art_picture():
    """Game tiles and sprites in colours of their own, doubled, on a framed background."""
    rng = np.random.default_rng(7)
    palette = np.array([(24, 20, 37), (234, 212, 170), (228, 166, 114), (184, 111, 80),
                        (62, 137, 72), (38, 92, 66), (0, 149, 233), (44, 232, 245),
                        (255, 0, 68), (254, 231, 97)], dtype=np.uint8)
    small = np.zeros((96, 128), dtype=np.uint8)
    small[:, :] = 5
    small[::8, :] = 4
    small[:, ::8] = 4
    small[:2, :] = small[-2:, :] = small[:, :2] = small[:, -2:] = 0
    for _ in range(14):
        top, left = rng.integers(4, 80), rng.integers(4, 112)
        sprite = rng.integers(0, 10, size=(6, 6))
        sprite = np.hstack([sprite, sprite[:, ::-1]])  # Mirrored, as sprites often are.
        small[top:top + 6, left:left + 12] = sprite
        small[top - 1, left:left + 12] = 0
        small[top + 6, left:left + 12] = 0
    return np.kron(palette[small], np.ones((2, 2, 1), dtype=np.uint8))


def logo_picture():
    """A logo: a shaded disc and a word in orange and teal on white."""
    picture = Image.new("RGB", (256, 192), (255, 255, 255))
    draw = ImageDraw.Draw(picture)
    for radius in range(60, 0, -2):
        shade = int(255 * radius / 60)
        draw.ellipse((68 - radius, 80 - radius, 68 + radius, 80 + radius),
                     fill=(255, 140 + shade // 4, 40 + shade // 3))
    draw.text((120, 52), "mirva", fill=(0, 128, 128), font=ImageFont.truetype(BOLD, 40))
    draw.text((124, 104), "ZX screens", fill=(60, 60, 60), font=ImageFont.truetype(FONT, 16))
    draw.rectangle((8, 160, 248, 172), fill=(0, 128, 128))
    return np.asarray(picture)


MADE = {"text": text_picture, "pixel art": pixel_art_picture, "logo": logo_picture}


def edges(rgb):
    lightness = color.rgb2lab(rgb.astype(np.float64) / 255.0)[..., 0]
    across = np.abs(np.diff(lightness, axis=1)) > 20
    down = np.abs(np.diff(lightness, axis=0)) > 20
    found = np.zeros(lightness.shape, dtype=bool)
    found[:, :-1] |= across
    found[:-1, :] |= down
    return found


def edge_agreement(source, screen):
    wanted, shown = edges(source), edges(screen)
    near_wanted = ndimage.binary_dilation(wanted, iterations=1)
    near_shown = ndimage.binary_dilation(shown, iterations=1)
    kept = (wanted & near_shown).sum() / max(wanted.sum(), 1)
    true = (shown & near_wanted).sum() / max(shown.sum(), 1)
    return kept * true


def strokes_kept(source, screen):
    wanted_lightness = color.rgb2lab(source.astype(np.float64) / 255.0)[..., 0]
    shown_lightness = color.rgb2lab(screen.astype(np.float64) / 255.0)[..., 0]
    level = (wanted_lightness.min() + np.median(wanted_lightness)) / 2
    wanted, shown = wanted_lightness < level, shown_lightness < level
    return (wanted & shown).sum() / max((wanted | shown).sum(), 1)


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    program = os.path.realpath(sys.argv[1])
    pictures = [(name, quality.scaled_photo) for name in quality.PHOTOS]
    pictures += [(name, None) for name in MADE]
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        work = sys.argv[2] if len(sys.argv) == 3 else scratch
        os.makedirs(work, exist_ok=True)
        for name, scale in pictures:
            source = scale(name) if scale else MADE[name]()
            prefix = os.path.join(work, name.replace(" ", "-"))
            quality.write_ppm(prefix + ".ppm", source)
            seconds = {}
            for mode in MODES:
                begun = os.times()
                subprocess.run([program, prefix + ".ppm", prefix, mode], check=True)
                ended = os.times()
                seconds[mode] = ended.children_user - begun.children_user
            errors = {m: quality.delta_e(source, quality.read_rgb(f"{prefix}-{m}.ppm"))
                      for m in MODES}
            agreement = {m: edge_agreement(source, quality.read_rgb(f"{prefix}-{m}.ppm"))
                         for m in MODES}
            kept = {m: strokes_kept(source, quality.read_rgb(f"{prefix}-{m}.ppm")) for m in MODES}
            rows.append((name, errors, agreement, kept, seconds))
    print("| picture | " + " | ".join(MODES) + " | floyd / reference | best other / "
          "reference | reference seconds |")
    print("|---|" + "---:|" * (len(MODES) + 3))
    for name, errors, _, _, seconds in rows:
        others = min(errors["atkinson"], errors["ordered"])
        print(f"| {name} | " + " | ".join(f"{errors[m]:.2f}" for m in MODES) +
              f" | {errors['floyd'] / errors['reference']:.2f} | "
              f"{others / errors['reference']:.2f} | {seconds['reference']:.1f} |")
    photos = [r for r in rows if r[0] in quality.PHOTOS]
    print("| mean of the photos | " + " | ".join(
        f"{np.mean([r[1][m] for r in photos]):.2f}" for m in MODES) + " | " +
        f"{np.mean([r[1]['floyd'] / r[1]['reference'] for r in photos]):.2f} | | |")
    print()
    print("| picture | legibility | " + " | ".join(MODES) + " |")
    print("|---|---|" + "---:|" * len(MODES))
    for name, _, agreement, kept, _ in rows:
        if name in LEGIBLE:
            for measure, values in (("edge agreement", agreement), ("strokes kept", kept)):
                print(f"| {name} | {measure} | " +
                      " | ".join(f"{values[m]:.2f}" for m in MODES) + " |")


if __name__ == "__main__":
    main()
