#!/usr/bin/python3
"""Trains the digit recogniser of handwriting/ and writes its weights.

train.py DATA_FOLDER MODEL_OUT HELDOUT_OUT [EPOCHS]

DATA_FOLDER holds MNIST's IDX files (fetch_mnist.sh) and, drawn by the
recogniser's own preparation (prepare_digits), traced-train.u8: the 60,000
training digits traced into pen strokes, plain and in TRACED - 1 bent
variants, so that the network learns ink as the page's strokes give it as
well as MNIST's pen on paper; and traced-t10k.u8: MNIST's test digits
traced plainly. The network learns from MNIST's training set only: each
epoch it sees the bitmaps, the plain tracings and one of the bent variants
in turn, each batch bent further by augment() but for a part (PLAIN) seen as
drawn. MNIST's 10,000 test digits, by other writers, train nothing: every
fifth of them is written to HELDOUT_OUT (gzip: 2,000 label bytes, then
2,000 images of 28x28 bytes) for the tests, and the same 2,000, as bitmaps
and traced, are only counted here to show progress.

The network sees 28x28 images prepared like MNIST (the digit in a 20x20
box, centred on its centre of mass), values 0..1, and tells eleven classes:
the ten digits and "not a digit", learnt from scribbles, crossed-out
digits, signs and touching pairs drawn here. Training is deterministic for
a given seed and thread count.

MODEL_OUT layout (little-endian): "HRD1", uint32 layer count, then per
layer uint32 out, in, kernel height, kernel width; out float32 scales; out
float32 biases; out*in*kh*kw int8 weights (weight = scale * int8). Batch
normalisation is folded into the convolutions before quantising.
"""
import gzip
import hashlib
import math
import multiprocessing
import struct
import sys

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

SEED = 20261219
HELDOUT_EVERY = 5  # of MNIST's test digits, the ones kept for the tests
TRACED = 6  # tracings of each training digit in traced-train.u8
REJECTS = 24000  # drawn "not a digit" images
EPOCHS = 20
THREADS = 4
# Of each batch, the part the network sees as drawn, without augment()'s
# bending: a page's ink is read as it was written, and a network that only
# ever saw bent ink reads plain digits less well.
PLAIN = 0.7
BATCH = 256
# Output channels of the four convolutions, then the width of the first
# fully connected layer.
WIDTHS = (16, 32, 32, 64, 64)
REJECT = 10  # class index of "not a digit"


class Net(nn.Module):
    def __init__(self, widths=WIDTHS):
        super().__init__()
        self.widths = widths
        w1, w2, w3, w4, w5 = widths
        self.c1 = nn.Conv2d(1, w1, 5, padding=2, bias=False)
        self.b1 = nn.BatchNorm2d(w1)
        self.c2 = nn.Conv2d(w1, w2, 3, padding=1, bias=False)
        self.b2 = nn.BatchNorm2d(w2)
        self.c3 = nn.Conv2d(w2, w3, 3, padding=1, bias=False)
        self.b3 = nn.BatchNorm2d(w3)
        self.c4 = nn.Conv2d(w3, w4, 3, padding=1, bias=False)
        self.b4 = nn.BatchNorm2d(w4)
        self.f1 = nn.Linear(w4 * 3 * 3, w5)
        self.f2 = nn.Linear(w5, 11)
        self.drop = nn.Dropout(0.3)

    def forward(self, x):
        x = F.max_pool2d(F.relu(self.b1(self.c1(x))), 2)  # 14x14
        x = F.relu(self.b2(self.c2(x)))
        x = F.max_pool2d(F.relu(self.b3(self.c3(x))), 2)  # 7x7
        x = F.max_pool2d(F.relu(self.b4(self.c4(x))), 2)  # 3x3
        x = self.drop(F.relu(self.f1(torch.flatten(x, 1))))
        return self.f2(x)


# --- drawing -------------------------------------------------------------

SUPER = 4  # supersampling of the drawn images


def draw_strokes(strokes, width, rng):
    """Draws polylines (lists of (x, y) in any unit) like the recogniser's
    preparation does: fitted into a 20x20 box keeping the aspect ratio, pen
    `width` in box pixels, centred on the centre of mass in 28x28."""
    points = np.concatenate([np.asarray(s, dtype=np.float64) for s in strokes])
    low = points.min(0)
    extent = max(float((points.max(0) - low).max()), 1e-6)
    scale = 20.0 * SUPER / extent
    size = 28 * SUPER
    offset = (size - (points.max(0) - low) * scale) / 2.0
    grid = (np.mgrid[0:size, 0:size][::-1].transpose(1, 2, 0) + 0.5).reshape(-1, 2)
    ink = np.zeros(size * size, dtype=bool)
    radius = width * SUPER / 2.0
    for stroke in strokes:
        p = (np.asarray(stroke, dtype=np.float64) - low) * scale + offset
        if len(p) == 1:
            p = np.vstack([p, p])
        for a, b in zip(p[:-1], p[1:]):
            d = b - a
            length2 = float(d @ d)
            t = np.zeros(len(grid)) if length2 == 0 else np.clip(((grid - a) @ d) / length2, 0, 1)
            nearest = a + t[:, None] * d
            ink |= ((grid - nearest) ** 2).sum(1) <= radius * radius
    image = ink.reshape(28, SUPER, 28, SUPER).mean((1, 3))
    return centre(image)


def centre(image):
    """Shifts a 28x28 image so that its centre of mass is the middle."""
    total = image.sum()
    if total <= 0:
        return image
    ys, xs = np.mgrid[0:28, 0:28]
    dy = int(round(14.0 - (ys * image).sum() / total))
    dx = int(round(14.0 - (xs * image).sum() / total))
    out = np.zeros_like(image)
    src = image[max(0, -dy):28 - max(0, dy), max(0, -dx):28 - max(0, dx)]
    out[max(0, dy):max(0, dy) + src.shape[0], max(0, dx):max(0, dx) + src.shape[1]] = src
    return out


def normalise_bitmap(image):
    """A gray bitmap (any size, 0..1) fitted into the 20x20 box and centred."""
    rows = np.flatnonzero(image.max(1) > 0.05)
    cols = np.flatnonzero(image.max(0) > 0.05)
    if len(rows) == 0:
        return np.zeros((28, 28))
    crop = image[rows[0]:rows[-1] + 1, cols[0]:cols[-1] + 1]
    h, w = crop.shape
    scale = 20.0 / max(h, w)
    nh, nw = max(1, round(h * scale)), max(1, round(w * scale))
    t = torch.from_numpy(crop[None, None].astype(np.float32))
    small = F.interpolate(t, size=(nh, nw), mode="area" if scale < 1 else "bilinear",
                          align_corners=None if scale < 1 else False)[0, 0].numpy()
    out = np.zeros((28, 28))
    top, left = (28 - nh) // 2, (28 - nw) // 2
    out[top:top + nh, left:left + nw] = small
    return centre(np.clip(out, 0, 1))


def zigzag(rng, passes, slant):
    points = []
    for i in range(passes + 1):
        x = 0.0 if i % 2 == 0 else 1.0
        y = i / passes + rng.uniform(-0.08, 0.08)
        points.append((x + rng.uniform(-0.1, 0.1) + slant * y, y))
    return points


def scribble(rng, digits):
    """One "not a digit" image, of a kind chosen at random."""
    kind = rng.randint(9)
    width = rng.uniform(1.6, 3.2)
    if kind == 0:  # a tangle: a random smooth walk
        n = rng.randint(12, 40)
        steps = rng.normal(0, 1, (n, 2)).cumsum(0)
        return draw_strokes([steps], width, rng)
    if kind == 1:  # crossing out: a dense zigzag
        aspect = rng.uniform(0.3, 1.5)
        z = np.asarray(zigzag(rng, rng.randint(4, 12), rng.uniform(-0.4, 0.4)))
        z[:, 1] *= aspect
        return draw_strokes([z], width, rng)
    if kind == 2:  # a digit crossed out
        image = digits[rng.randint(len(digits))] / 255.0
        over = draw_strokes([zigzag(rng, rng.randint(3, 8), rng.uniform(-0.3, 0.3))],
                            rng.uniform(2.0, 3.5), rng)
        return normalise_bitmap(np.maximum(image, over))
    if kind == 3:  # several loops around wandering centres
        turns = rng.uniform(2.5, 5)
        t = np.linspace(0, turns * 2 * math.pi, int(turns * 24))
        r = 1 + rng.uniform(-0.4, 0.4, len(t)).cumsum() * 0.05
        cx = np.linspace(0, rng.uniform(-1.5, 1.5), len(t))
        return draw_strokes([np.stack([cx + r * np.cos(t), r * np.sin(t) * rng.uniform(0.6, 1.2)], 1)],
                            width, rng)
    if kind == 4:  # two digits touching or overlapping, read as one shape
        a = digits[rng.randint(len(digits))] / 255.0
        b = digits[rng.randint(len(digits))] / 255.0
        shift = rng.randint(8, 20)
        both = np.zeros((28, 28 + shift))
        both[:, :28] = a
        both[:, shift:shift + 28] = np.maximum(both[:, shift:shift + 28], b)
        return normalise_bitmap(both)
    if kind == 5:  # signs: minus, plus, times, equals
        sign = rng.randint(4)
        j = lambda: rng.uniform(-0.08, 0.08)
        if sign == 0:
            strokes = [[(0, j()), (1, j())]]
        elif sign == 1:
            strokes = [[(0, 0.5 + j()), (1, 0.5 + j())], [(0.5 + j(), 0), (0.5 + j(), 1)]]
        elif sign == 2:
            strokes = [[(0, 0), (1 + j(), 1 + j())], [(1 + j(), 0), (j(), 1)]]
        else:
            strokes = [[(0, j()), (1, j())], [(0, 0.5 + j()), (1, 0.5 + j())]]
        return draw_strokes(strokes, width, rng)
    if kind == 6:  # a filled blob
        h = rng.uniform(0.4, 1.0)
        strokes = [[(0, y), (1, y + rng.uniform(-0.05, 0.05))] for y in np.linspace(0, h, 12)]
        return draw_strokes(strokes, 3.5, rng)
    if kind == 7:  # scattered dots
        return draw_strokes([[tuple(p)] for p in rng.uniform(0, 1, (rng.randint(3, 9), 2))],
                            rng.uniform(2.5, 4), rng)
    # many short straight strokes at random angles
    strokes = []
    for _ in range(rng.randint(4, 9)):
        a = rng.uniform(0, 1, 2)
        strokes.append([tuple(a), tuple(a + rng.normal(0, 0.4, 2))])
    return draw_strokes(strokes, width, rng)


# --- augmentation --------------------------------------------------------

def augment(x, gen):
    """Finger ink: rotations, shears, scale, small shifts, thinner or bolder
    strokes."""
    n = x.shape[0]
    u = lambda lo, hi: torch.rand(n, generator=gen) * (hi - lo) + lo
    angle = u(-0.26, 0.26)
    shear = u(-0.3, 0.3)
    sx = u(0.8, 1.15)
    sy = sx * u(0.9, 1.1)
    cos, sin = torch.cos(angle), torch.sin(angle)
    theta = torch.zeros(n, 2, 3)
    theta[:, 0, 0] = cos / sx
    theta[:, 0, 1] = (-sin + shear) / sx
    theta[:, 1, 0] = sin / sy
    theta[:, 1, 1] = cos / sy
    theta[:, 0, 2] = u(-0.14, 0.14)
    theta[:, 1, 2] = u(-0.14, 0.14)
    grid = F.affine_grid(theta, x.shape, align_corners=False)
    # A smooth wobble, as no two children draw one line alike.
    wobble = F.interpolate(torch.randn(n, 2, 4, 4, generator=gen) * 0.03, size=(28, 28),
                           mode="bicubic", align_corners=False)
    grid = grid + wobble.permute(0, 2, 3, 1)
    x = F.grid_sample(x, grid, align_corners=False, padding_mode="zeros")
    pick = torch.rand(n, generator=gen)
    bold = F.max_pool2d(x, 3, 1, 1)
    thin = -F.max_pool2d(-x, 3, 1, 1)
    x = torch.where((pick < 0.25)[:, None, None, None], 0.5 * x + 0.5 * bold, x)
    x = torch.where((pick > 0.85)[:, None, None, None], thin, x)
    # Hard-edged ink as a pen with no pressure draws it.
    hard = (torch.rand(n, generator=gen) < 0.2)[:, None, None, None]
    x = torch.where(hard, (x > 0.35).float(), x)
    return x.clamp(0, 1)


# --- export --------------------------------------------------------------

def fold(conv, bn):
    scale = bn.weight / torch.sqrt(bn.running_var + bn.eps)
    return conv.weight * scale[:, None, None, None], bn.bias - bn.running_mean * scale


def write_weights(path, magic, layers):
    """Writes (weight, bias) layers as the recogniser reads them: magic,
    uint32 layer count, then per layer the weight's shape as uint32s, out
    float32 scales, out float32 biases and the weights as int8 (weight =
    scale * int8, one scale a row)."""
    out = bytearray(magic)
    out += struct.pack("<I", len(layers))
    with torch.no_grad():
        for weight, bias in layers:
            w = weight.detach().double().numpy()
            o = w.shape[0]
            peak = np.abs(w.reshape(o, -1)).max(1)
            scale = np.where(peak > 0, peak / 127.0, 1.0)
            rows = scale.reshape((-1,) + (1,) * (w.ndim - 1))
            q = np.clip(np.rint(w / rows), -127, 127).astype(np.int8)
            out += struct.pack(f"<{w.ndim}I", *w.shape)
            out += scale.astype("<f4").tobytes()
            out += bias.detach().numpy().astype("<f4").tobytes()
            out += q.tobytes()
    with open(path, "wb") as f:
        f.write(out)


def export(net, path):
    net.eval()
    layers = []
    for conv, bn in ((net.c1, net.b1), (net.c2, net.b2), (net.c3, net.b3), (net.c4, net.b4)):
        layers.append(fold(conv, bn))
    layers.append((net.f1.weight[:, :, None, None], net.f1.bias))
    layers.append((net.f2.weight[:, :, None, None], net.f2.bias))
    write_weights(path, b"HRD1", layers)


def step(net, opt, sched, x, y):
    """One optimiser step on a batch; its summed loss."""
    loss = F.cross_entropy(net(x), y)
    opt.zero_grad()
    loss.backward()
    opt.step()
    sched.step()
    return loss.item() * len(y)


def quantised_copy(net):
    """The network as the C++ side runs it: folded, int8 weights."""
    q = Net(net.widths)
    q.load_state_dict(net.state_dict())
    q.eval()
    with torch.no_grad():
        for conv, bn in ((q.c1, q.b1), (q.c2, q.b2), (q.c3, q.b3), (q.c4, q.b4)):
            w, b = fold(conv, bn)
            conv.weight.copy_(w)
            bn.reset_parameters()
            bn.running_mean.zero_()
            bn.running_var.fill_(1.0)
            bn.eps = 0.0
            bn.bias.copy_(b)
        for m in (q.c1, q.c2, q.c3, q.c4, q.f1, q.f2):
            w = m.weight
            peak = w.abs().reshape(w.shape[0], -1).max(1).values.clamp_min(1e-12) / 127.0
            shape = (-1,) + (1,) * (w.dim() - 1)
            w.copy_(torch.round(w / peak.view(shape)).clamp(-127, 127) * peak.view(shape))
    return q


_digits = None


def read_idx(path, dimensions):
    """The items of an IDX file of unsigned bytes (MNIST's layout)."""
    raw = np.fromfile(path, np.uint8)
    header = 4 + 4 * dimensions
    if len(raw) < header or tuple(raw[:4]) != (0, 0, 8, dimensions):
        raise SystemExit(f"{path} is not an IDX file of bytes")
    shape = [int.from_bytes(raw[4 + 4 * i:8 + 4 * i].tobytes(), "big") for i in range(dimensions)]
    if len(raw) != header + int(np.prod(shape)):
        raise SystemExit(f"{path} is not as long as its header says")
    return raw[header:].reshape(shape)


def _scribble(index):
    return scribble(np.random.RandomState(SEED + 1 + index), _digits)


def main():
    data, model_out, heldout_out = sys.argv[1:4]
    torch.manual_seed(SEED)
    torch.set_num_threads(THREADS)
    torch.use_deterministic_algorithms(True)
    rng = np.random.RandomState(SEED)
    gen = torch.Generator().manual_seed(SEED)

    train_x = read_idx(f"{data}/train-images-idx3-ubyte", 3)
    train_y = read_idx(f"{data}/train-labels-idx1-ubyte", 1).astype(np.int64)
    test_x = read_idx(f"{data}/t10k-images-idx3-ubyte", 3)[::HELDOUT_EVERY]
    test_y = read_idx(f"{data}/t10k-labels-idx1-ubyte", 1)[::HELDOUT_EVERY]
    if len(train_x) != 60000 or len(test_x) != 2000:
        raise SystemExit("MNIST's files do not hold 60,000 and 10,000 digits")
    trained = {hashlib.sha1(i.tobytes()).digest() for i in train_x}
    if any(hashlib.sha1(i.tobytes()).digest() in trained for i in test_x):
        raise SystemExit("a held-out digit is also a training digit")
    # No name and no time in the gzip header: the same digits, the same bytes.
    with open(heldout_out, "wb") as raw, \
            gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as f:
        f.write(test_y.tobytes())
        f.write(test_x.tobytes())

    traced = np.fromfile(f"{data}/traced-train.u8", np.uint8).reshape(-1, 28, 28)
    if len(traced) != TRACED * len(train_x):
        raise SystemExit("traced-train.u8 does not hold the training digits' tracings")
    traced = traced.reshape(TRACED, len(train_x), 28, 28)
    traced_test = np.fromfile(f"{data}/traced-t10k.u8", np.uint8).reshape(-1, 28, 28)
    if len(traced_test) != HELDOUT_EVERY * len(test_x):
        raise SystemExit("traced-t10k.u8 does not hold MNIST's test digits")
    traced_test = traced_test[::HELDOUT_EVERY]
    print("drawing not-a-digit images", flush=True)
    global _digits
    _digits = train_x
    with multiprocessing.Pool(12) as pool:
        rejects = np.stack(pool.map(_scribble, range(REJECTS), chunksize=100)).astype(np.float32)

    images = lambda u8: torch.from_numpy(u8.astype(np.float32) / 255.0)[:, None]
    # The epoch's bent variant is put in place of the previous one.
    xs = torch.cat([images(train_x), images(traced[0]), images(traced[1]),
                    torch.from_numpy(rejects)[:, None]])
    ys = torch.from_numpy(np.concatenate([train_y, train_y, train_y,
                                          np.full(len(rejects), REJECT)]))
    bent = slice(2 * len(train_x), 3 * len(train_x))
    check_x = images(test_x)
    check_traced = images(traced_test)
    check_y = torch.from_numpy(test_y.astype(np.int64))

    net = Net()
    epochs = int(sys.argv[4]) if len(sys.argv) > 4 else EPOCHS
    opt = torch.optim.AdamW(net.parameters(), lr=3e-3, weight_decay=1e-4)
    steps = epochs * math.ceil(len(xs) / BATCH)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=3e-3, total_steps=steps)
    for epoch in range(epochs):
        xs[bent] = images(traced[1 + epoch % (TRACED - 1)])
        net.train()
        order = torch.randperm(len(xs), generator=gen)
        total = 0.0
        for start in range(0, len(xs), BATCH):
            idx = order[start:start + BATCH]
            x = augment(xs[idx], gen)
            plain = (torch.rand(len(idx), generator=gen) < PLAIN)[:, None, None, None]
            x = torch.where(plain, xs[idx], x)
            total += step(net, opt, sched, x, ys[idx])
        net.eval()
        with torch.no_grad():
            wrong = (net(check_x).argmax(1) != check_y).sum().item()
            wrong_traced = (net(check_traced).argmax(1) != check_y).sum().item()
        print(f"epoch {epoch + 1}: loss {total / len(xs):.4f}, held-out errors "
              f"{wrong}/{len(check_y)}, traced {wrong_traced}/{len(check_y)}", flush=True)
    q = quantised_copy(net)
    with torch.no_grad():
        wrong = (q(check_x).argmax(1) != check_y).sum().item()
        wrong_traced = (q(check_traced).argmax(1) != check_y).sum().item()
    print(f"int8 weights: held-out errors {wrong}/{len(check_y)}, "
          f"traced {wrong_traced}/{len(check_y)}")
    export(net, model_out)


if __name__ == "__main__":
    main()
