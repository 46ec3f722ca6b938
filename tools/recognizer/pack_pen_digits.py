#!/usr/bin/python3
"""Packs real pen digits for the recogniser's tests, benchmark and trainer.

pack_pen_digits.py JSON_IN PACKED_OUT

JSON_IN holds pen digits as {"digits": {"0": [sample, ...], ...}}, each
sample a list of strokes, each stroke a list of [x, y] points (y down),
two samples per writer in writer order. PACKED_OUT (gzip, little-endian):
"PEN1", uint16 sample count, then per sample uint8 digit, uint8 writer,
uint8 stroke count, per stroke uint16 point count, then the points as
uint16 x, uint16 y. Samples come digit by digit, in writer order.
"""
import gzip
import json
import struct
import sys


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        digits = json.load(f)["digits"]
    out = bytearray(b"PEN1")
    samples = [(int(d), i // 2, s) for d in sorted(digits) for i, s in enumerate(digits[d])]
    out += struct.pack("<H", len(samples))
    for digit, writer, strokes in samples:
        out += struct.pack("<BBB", digit, writer, len(strokes))
        for stroke in strokes:
            out += struct.pack("<H", len(stroke))
            for x, y in stroke:
                out += struct.pack("<HH", int(x), int(y))
    # mtime 0: the same input packs to the same bytes.
    with open(target, "wb") as f:
        f.write(gzip.compress(bytes(out), 9, mtime=0))


if __name__ == "__main__":
    main()
