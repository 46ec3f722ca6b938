#!/usr/bin/python3
"""Digits of handwriting and school fonts from Debian's packages, for the
trainer: each font's 0..9 drawn as MNIST draws a digit, to be traced into
pen strokes by prepare_digits like MNIST's bitmaps.

font_digits.py render IMAGES_OUT LABELS_OUT
    IMAGES_OUT: an IDX file of 28x28-byte images, COPIES of each digit of
    each font of FONTS (the copies are bent differently when traced);
    LABELS_OUT: their digits, a byte each.
font_digits.py records TRACED LABELS OUT
    TRACED: what prepare_digits made of IMAGES_OUT, variant by variant;
    OUT: records of a label byte and a 28x28-byte image, as
    prepare_pen_digits writes them.

Needs Debian's python3-pil and the packages of FONTS.
"""
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

# (Debian package, font file): faces that draw digits as hands do, among
# them Japanese school and handwriting faces.
FONTS = [
    ("fonts-klee", "/usr/share/fonts/truetype/klee/KleeOne-Regular.ttf"),
    ("fonts-klee", "/usr/share/fonts/truetype/klee/KleeOne-SemiBold.ttf"),
    ("fonts-seto", "/usr/share/fonts/truetype/seto/setofont.ttf"),
    ("fonts-aoyagi-soseki", "/usr/share/fonts/truetype/aoyagi-soseki/aoyagi-soseki.ttf"),
    ("fonts-kouzan-mouhitsu", "/usr/share/fonts/truetype/kouzan-mouhitsu/kouzan-mouhitsu.ttf"),
    ("fonts-comic-neue", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Regular.otf"),
    ("fonts-comic-neue", "/usr/share/fonts/opentype/comic-neue/ComicNeue-Italic.otf"),
    ("fonts-sil-andika", "/usr/share/fonts/truetype/andika/Andika-Regular.ttf"),
    ("fonts-sil-andika", "/usr/share/fonts/truetype/andika/Andika-Italic.ttf"),
    ("fonts-humor-sans", "/usr/share/fonts/truetype/humor-sans/Humor-Sans.ttf"),
    ("fonts-breip", "/usr/share/fonts/truetype/breip/Breip.ttf"),
    ("fonts-tomsontalks", "/usr/share/fonts/truetype/tomsontalks/TomsonTalks.ttf"),
    ("fonts-dustin", "/usr/share/fonts/truetype/dustin/Domestic_Manners.ttf"),
    ("fonts-urw-base35", "/usr/share/fonts/opentype/urw-base35/Z003-MediumItalic.otf"),
    ("fonts-motoya-l-maruberi", "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf"),
]
COPIES = 20


def mnist_like(image):
    """A gray image (0..1) fitted into a 20x20 box and centred on its centre
    of mass in 28x28, as MNIST's digits are."""
    rows = np.flatnonzero(image.max(1) > 0.05)
    cols = np.flatnonzero(image.max(0) > 0.05)
    crop = image[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]
    h, w = crop.shape
    scale = 20.0 / max(h, w)
    size = (max(1, round(w * scale)), max(1, round(h * scale)))
    small = np.asarray(Image.fromarray((crop * 255).astype(np.uint8)).resize(
        size, Image.LANCZOS), dtype=np.float64) / 255.0
    out = np.zeros((28, 28))
    top, left = (28 - size[1]) // 2, (28 - size[0]) // 2
    out[top:top + size[1], left:left + size[0]] = small
    total = out.sum()
    ys, xs = np.mgrid[0:28, 0:28]
    dy = int(round(14 - (ys * out).sum() / total))
    dx = int(round(14 - (xs * out).sum() / total))
    return np.clip(np.roll(np.roll(out, dy, 0), dx, 1), 0, 1)


def render(images_out, labels_out):
    images, labels = [], []
    for package, path in FONTS:
        try:
            font = ImageFont.truetype(path, 160)
        except OSError:
            raise SystemExit(f"{path} is missing: apt-get install {package}")
        for digit in range(10):
            canvas = Image.new("L", (320, 320), 0)
            ImageDraw.Draw(canvas).text((60, 40), str(digit), fill=255, font=font)
            glyph = mnist_like(np.asarray(canvas, dtype=np.float64) / 255.0)
            for _ in range(COPIES):
                images.append((glyph * 255).round().astype(np.uint8))
                labels.append(digit)
    with open(images_out, "wb") as f:
        f.write(struct.pack(">4I", 0x803, len(images), 28, 28))
        f.write(np.stack(images).tobytes())
    with open(labels_out, "wb") as f:
        f.write(bytes(labels))


def records(traced, labels_path, out):
    labels = np.frombuffer(open(labels_path, "rb").read(), np.uint8)
    images = np.fromfile(traced, np.uint8).reshape(-1, 28 * 28)
    if len(images) % len(labels):
        raise SystemExit(f"{traced} is not whole variants of {labels_path}'s images")
    tiled = np.tile(labels, len(images) // len(labels))
    np.concatenate([tiled[:, None], images], 1).astype(np.uint8).tofile(out)


if __name__ == "__main__":
    if sys.argv[1] == "render":
        render(*sys.argv[2:4])
    else:
        records(*sys.argv[2:5])
