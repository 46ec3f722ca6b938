#!/usr/bin/python3
"""Trains the recogniser's path network: which way the pen went.

train_paths.py PATHS MODEL_OUT [EPOCHS]

PATHS is what prepare_pen_digits writes as PATHS_OUT: a label byte (0..9)
and kPathPoints x kPathValues float32 (the pen's path as penPath() gives
it) each, for real pen digits of the writers that train and the forms
first-graders write. MODEL_OUT layout (little-endian): "HRP1", uint32 layer
count (2), then per layer uint32 out, in; out float32 scales; out float32
biases; out*in int8 weights (weight = scale * int8). Deterministic for a
given seed and thread count.
"""
import math
import os
import sys

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

import train

SEED = 20270104
POINTS = 32
VALUES = 5
HIDDEN = 128
EPOCHS = 30
THREADS = int(os.environ.get("HOROMI_TRAIN_THREADS", "4"))
BATCH = 256


class PathNet(nn.Module):
    def __init__(self):
        super().__init__()
        self.f1 = nn.Linear(POINTS * VALUES, HIDDEN)
        self.f2 = nn.Linear(HIDDEN, 10)
        self.drop = nn.Dropout(0.2)

    def forward(self, x):
        return self.f2(self.drop(F.relu(self.f1(x))))


def main():
    source, model_out = sys.argv[1:3]
    epochs = int(sys.argv[3]) if len(sys.argv) > 3 else EPOCHS
    torch.manual_seed(SEED)
    torch.set_num_threads(THREADS)
    torch.use_deterministic_algorithms(True)
    gen = torch.Generator().manual_seed(SEED)
    record = 1 + 4 * POINTS * VALUES
    raw = np.fromfile(source, np.uint8)
    if len(raw) % record:
        raise SystemExit(f"{source} does not hold whole paths")
    raw = raw.reshape(-1, record)
    ys = torch.from_numpy(raw[:, 0].astype(np.int64))
    xs = torch.from_numpy(raw[:, 1:].copy().view("<f4").astype(np.float32))
    net = PathNet()
    opt = torch.optim.AdamW(net.parameters(), lr=2e-3, weight_decay=1e-4)
    steps = epochs * math.ceil(len(xs) / BATCH)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=2e-3, total_steps=steps)
    for epoch in range(epochs):
        net.train()
        order = torch.randperm(len(xs), generator=gen)
        total = 0.0
        for start in range(0, len(xs), BATCH):
            idx = order[start:start + BATCH]
            # A little noise on every value, as no two pens sample alike.
            x = xs[idx] + 0.02 * torch.randn(len(idx), xs.shape[1], generator=gen)
            total += train.step(net, opt, sched, x, ys[idx])
        if (epoch + 1) % 10 == 0:
            net.eval()
            with torch.no_grad():
                wrong = (net(xs).argmax(1) != ys).sum().item()
            print(f"epoch {epoch + 1}: loss {total / len(xs):.4f}, errors {wrong}/{len(xs)} "
                  "(trained on)", flush=True)
    train.write_weights(model_out, b"HRP1", [(net.f1.weight, net.f1.bias),
                                             (net.f2.weight, net.f2.bias)])


if __name__ == "__main__":
    main()
