"""Strokes of handwritten digits for the practice view's browser tests.

Two sources, both as lists of strokes, each stroke a list of (x, y) in a
unit box (0..1 across and down):

- digits_drawn(d): a digit as the tests draw it, from a few pen moves;
- traced(image): an MNIST image (28 x 28 bytes, 0 paper, 255 ink) thinned
  to a line one pixel wide and followed from its ends, as a pen would have
  drawn it. The images are the digits the recogniser's training held out.

fit(strokes, left, top, width, height) places strokes in a box on screen.
"""

import math

SIDE = 28


def _arc(cx, cy, rx, ry, start, end, steps=18):
    """Points of an ellipse's arc, angles in degrees (0 right, 90 down)."""
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + ry * math.sin(math.radians(start + (end - start) * i / steps)))
            for i in range(steps + 1)]


def _line(*points, steps=8):
    out = []
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        for i in range(steps):
            out.append((x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps))
    out.append(points[-1])
    return out


_DRAWN = {
    0: [_arc(0.5, 0.5, 0.3, 0.45, -90, 275, 30)],
    1: [_line((0.38, 0.2), (0.55, 0.05), (0.55, 0.95))],
    2: [_arc(0.5, 0.3, 0.28, 0.25, 190, 370) + _line((0.78, 0.32), (0.22, 0.95), (0.82, 0.95))],
    3: [_arc(0.5, 0.28, 0.27, 0.23, 200, 450) + _arc(0.5, 0.72, 0.3, 0.24, 270, 520)[1:]],
    4: [_line((0.6, 0.05), (0.15, 0.65), (0.85, 0.65)), _line((0.62, 0.3), (0.62, 0.97))],
    5: [_line((0.78, 0.06), (0.3, 0.06), (0.26, 0.45)) + _arc(0.5, 0.68, 0.3, 0.27, 230, 500)[1:]],
    6: [_line((0.7, 0.05), (0.35, 0.45)) + _arc(0.5, 0.7, 0.27, 0.25, 200, 560)[1:]],
    7: [_line((0.15, 0.08), (0.85, 0.08), (0.4, 0.97))],
    8: [_arc(0.5, 0.27, 0.24, 0.22, 90, 450) + _arc(0.5, 0.72, 0.28, 0.24, -90, 270)[1:]],
    9: [_arc(0.5, 0.3, 0.27, 0.24, 0, 360) + _line((0.77, 0.3), (0.72, 0.97))[1:]],
}


def digits_drawn(digit):
    return [list(stroke) for stroke in _DRAWN[digit]]


def number_drawn(number):
    """One or two digits side by side, in a box twice as wide as high
    (one digit stands in its middle)."""
    text = str(number)
    if len(text) == 1:
        return [[(0.25 + x * 0.5, y) for x, y in s] for s in digits_drawn(number)]
    out = []
    for i, ch in enumerate(text):
        out += [[(i * 0.5 + x * 0.42 + 0.04, y) for x, y in s] for s in digits_drawn(int(ch))]
    return out


def scribble():
    """A crossing-out: zigzags over the whole box."""
    return [_line((0.05, 0.1), (0.95, 0.3), (0.05, 0.5), (0.95, 0.7), (0.05, 0.9), steps=6),
            _line((0.1, 0.95), (0.9, 0.05), steps=6)]


# ---- tracing an image ----

def _neighbours(on, x, y):
    """The eight neighbours p2..p9 clockwise from the one above."""
    offsets = [(0, -1), (1, -1), (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1)]
    return [on.get((x + dx, y + dy), False) for dx, dy in offsets]


def _thin(on):
    """Thins the ink to lines one pixel wide (Zhang and Suen's two passes)."""
    changed = True
    while changed:
        changed = False
        for step in (0, 1):
            remove = []
            for (x, y), ink in on.items():
                if not ink:
                    continue
                p = _neighbours(on, x, y)
                count = sum(p)
                turns = sum(1 for i in range(8) if not p[i] and p[(i + 1) % 8])
                if step == 0:
                    a, b = p[0] and p[2] and p[4], p[2] and p[4] and p[6]
                else:
                    a, b = p[0] and p[2] and p[6], p[0] and p[4] and p[6]
                if 2 <= count <= 6 and turns == 1 and not a and not b:
                    remove.append((x, y))
            for point in remove:
                on[point] = False
            changed = changed or bool(remove)
    return {point for point, ink in on.items() if ink}


def traced(image, threshold=128):
    """An image's ink as strokes, followed from its line ends (a loop from
    its topmost pixel), in the unit box of the image."""
    on = {(i % SIDE, i // SIDE): image[i] >= threshold for i in range(SIDE * SIDE)}
    line = _thin(on)

    def around(p):
        return [(p[0] + dx, p[1] + dy) for dy in (-1, 0, 1) for dx in (-1, 0, 1)
                if (dx or dy) and (p[0] + dx, p[1] + dy) in line]

    seen = set()  # edges walked, as frozensets of two pixels
    strokes = []
    while True:
        open_points = [p for p in line if any(frozenset((p, q)) not in seen for q in around(p))]
        if not open_points:
            break
        ends = [p for p in open_points if len(around(p)) == 1]
        start = min(ends or open_points, key=lambda p: (p[1], p[0]))
        stroke = [start]
        at, heading = start, None
        while True:
            choices = [q for q in around(at) if frozenset((at, q)) not in seen]
            if not choices:
                break
            # Straight on where the line forks, and the four-way steps first.
            def cost(q):
                step = (q[0] - at[0], q[1] - at[1])
                turn = 0 if heading is None else abs(math.atan2(
                    heading[0] * step[1] - heading[1] * step[0], heading[0] * step[0] + heading[1] * step[1]))
                return (turn, abs(step[0]) + abs(step[1]))
            q = min(choices, key=cost)
            seen.add(frozenset((at, q)))
            heading = (q[0] - at[0], q[1] - at[1])
            at = q
            stroke.append(at)
        if len(stroke) > 3:  # not a spur the thinning left
            strokes.append([((x + 0.5) / SIDE, (y + 0.5) / SIDE) for x, y in stroke])
    return strokes


def fit(strokes, left, top, width, height, margin=0.15):
    """Strokes of a unit box placed in a box on screen: the ink's own
    extent scaled evenly to the box less a margin, and centred."""
    xs = [x for s in strokes for x, _ in s]
    ys = [y for s in strokes for _, y in s]
    if not xs:
        return []
    ink_w, ink_h = max(xs) - min(xs), max(ys) - min(ys)
    room_w, room_h = width * (1 - 2 * margin), height * (1 - 2 * margin)
    scale = min(room_w / max(ink_w, 1e-6), room_h / max(ink_h, 1e-6))
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    return [[(left + width / 2 + (x - cx) * scale, top + height / 2 + (y - cy) * scale) for x, y in s]
            for s in strokes]


def heldout_digits(path, count, seed):
    """count of the recogniser's held-out MNIST digits (its tests' file: the
    labels of 2,000 digits, then their 28 x 28 images), picked by seed:
    [(label, image bytes)]."""
    import gzip
    import random
    with gzip.open(path, "rb") as f:
        data = f.read()
    total = len(data) // (1 + SIDE * SIDE)
    picks = sorted(random.Random(seed).sample(range(total), count))
    return [(data[i], data[total + i * SIDE * SIDE:total + (i + 1) * SIDE * SIDE]) for i in picks]
