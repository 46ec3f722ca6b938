#!/usr/bin/env python3
"""Debian's zbar, a decoder of its own, reads every QR code of a result we
make as a tablet shows it to a webcam: at 30 % of its size, blurred, under a
glare that washes out part of it.

    qr_read_test.py HOROMI-QR-IMAGES

Prints each code's QR version and modules a side, the figures of a 20- and
an 80-problem sheet.
"""

import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter
from pyzbar import pyzbar


def glare(image):
    """A soft bright patch over the upper left of the code, as a lamp on
    a tablet's glass gives: up to 55 % white."""
    width, height = image.size
    patch = Image.new("L", image.size, 0)
    ImageDraw.Draw(patch).ellipse(
        (width * 0.05, height * 0.05, width * 0.6, height * 0.5), fill=140)
    patch = patch.filter(ImageFilter.GaussianBlur(width / 12))
    return ImageChops.add(image, patch)


def shown(path):
    """The picture as the camera sees it."""
    image = Image.open(path).convert("L")
    small = image.resize((round(image.width * 0.3), round(image.height * 0.3)),
                         Image.BILINEAR)
    return glare(small.filter(ImageFilter.GaussianBlur(0.8)))


def main():
    tool = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([tool, folder], check=True)
        rows = [line.split("\t") for line in
                Path(folder, "codes.tsv").read_text().splitlines()]
        assert len(rows) >= 36, rows
        for name, code, version, size in rows:
            found = [s.data.decode("ascii") for s in
                     pyzbar.decode(shown(Path(folder, name + ".pgm")),
                                   symbols=[pyzbar.ZBarSymbol.QRCODE])]
            print(f"{name}: {len(code)} letters, version {version}, {size} modules")
            if found != [code]:
                failures.append(f"{name}: read {found!r}, want {code!r}")
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    print(f"zbar read all {len(rows)} codes")


if __name__ == "__main__":
    main()
