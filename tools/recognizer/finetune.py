#!/usr/bin/python3
"""Teaches the digit recogniser real pen ink: the network of train.py, read
back from its weights file, trained further on real pen digits beside
MNIST's.

finetune.py DATA_FOLDER BASE_MODEL PEN_RECORDS MODEL_OUT [EPOCHS]

DATA_FOLDER is train.py's (MNIST's IDX files and traced-train.u8);
BASE_MODEL a weights file of train.py; PEN_RECORDS what prepare_pen_digits
writes (a label byte and a 28x28-byte image each): real pen digits of the
writers that train, the forms first-graders write and pairs drawn as one
shape, and (train.sh appends them) the fonts' digits of font_digits.py. Each epoch the network sees all of PEN_RECORDS, as many MNIST
images again (its bitmaps and their tracings) and every one of REJECTS
drawn "not a digit" images, so that it keeps what it knew. MODEL_OUT is a weights file of the same
layout. Deterministic for a given seed and thread count.
"""
import math
import multiprocessing
import os
import struct
import sys

import numpy as np
import torch
import torch.nn as nn
import torch.nn.functional as F

import train

SEED = 20270104
EPOCHS = 6
# The trainer's threads: the same inputs and count give the same weights.
THREADS = int(os.environ.get("HOROMI_TRAIN_THREADS", "4"))
BATCH = 256
MNIST_SHARE = 1.0  # MNIST images an epoch, for each pen record
REJECTS = 16000  # drawn "not a digit" images, every one seen each epoch
PLAIN = 0.5


class FoldedNet(nn.Module):
    """train.Net with its batch normalisation folded into the convolutions,
    as the weights file holds it."""

    def __init__(self, layers):
        super().__init__()
        convs = []
        for weight, bias in layers[:4]:
            c = nn.Conv2d(weight.shape[1], weight.shape[0], weight.shape[2],
                          padding=weight.shape[2] // 2)
            c.weight.data.copy_(weight)
            c.bias.data.copy_(bias)
            convs.append(c)
        self.convs = nn.ModuleList(convs)
        self.f1 = nn.Linear(layers[4][0].shape[1], layers[4][0].shape[0])
        self.f1.weight.data.copy_(layers[4][0][:, :, 0, 0])
        self.f1.bias.data.copy_(layers[4][1])
        self.f2 = nn.Linear(layers[5][0].shape[1], layers[5][0].shape[0])
        self.f2.weight.data.copy_(layers[5][0][:, :, 0, 0])
        self.f2.bias.data.copy_(layers[5][1])
        self.drop = nn.Dropout(0.2)

    def forward(self, x):
        c1, c2, c3, c4 = self.convs
        x = F.max_pool2d(F.relu(c1(x)), 2)
        x = F.relu(c2(x))
        x = F.max_pool2d(F.relu(c3(x)), 2)
        x = F.max_pool2d(F.relu(c4(x)), 2)
        x = self.drop(F.relu(self.f1(torch.flatten(x, 1))))
        return self.f2(x)


def read_model(path):
    raw = open(path, "rb").read()
    if raw[:4] != b"HRD1":
        raise SystemExit(f"{path} is not a weights file of the recogniser")
    (count,) = struct.unpack_from("<I", raw, 4)
    at = 8
    layers = []
    for _ in range(count):
        shape = struct.unpack_from("<4I", raw, at)
        at += 16
        o = shape[0]
        scale = np.frombuffer(raw, "<f4", o, at).astype(np.float64)
        at += 4 * o
        bias = np.frombuffer(raw, "<f4", o, at)
        at += 4 * o
        n = int(np.prod(shape))
        q = np.frombuffer(raw, np.int8, n, at).reshape(shape).astype(np.float64)
        at += n
        layers.append((torch.from_numpy((q * scale[:, None, None, None]).astype(np.float32)),
                       torch.from_numpy(bias.copy())))
    if at != len(raw):
        raise SystemExit(f"{path} is longer than its layers")
    return layers


def export(net, path):
    layers = [(c.weight, c.bias) for c in net.convs]
    layers.append((net.f1.weight[:, :, None, None], net.f1.bias))
    layers.append((net.f2.weight[:, :, None, None], net.f2.bias))
    train.write_weights(path, b"HRD1", layers)


def main():
    data, base, pen, model_out = sys.argv[1:5]
    epochs = int(sys.argv[5]) if len(sys.argv) > 5 else EPOCHS
    torch.manual_seed(SEED)
    torch.set_num_threads(THREADS)
    torch.use_deterministic_algorithms(True)
    gen = torch.Generator().manual_seed(SEED)

    records = np.fromfile(pen, np.uint8).reshape(-1, 1 + 28 * 28)
    pen_y = torch.from_numpy(records[:, 0].astype(np.int64))
    pen_x = torch.from_numpy(records[:, 1:].reshape(-1, 1, 28, 28).astype(np.float32) / 255.0)

    train_x = train.read_idx(f"{data}/train-images-idx3-ubyte", 3)
    train_y = train.read_idx(f"{data}/train-labels-idx1-ubyte", 1).astype(np.int64)
    traced = np.fromfile(f"{data}/traced-train.u8", np.uint8).reshape(-1, len(train_x), 28, 28)
    train.SEED = SEED
    train._digits = train_x
    with multiprocessing.Pool(THREADS) as pool:
        rejects = np.stack(pool.map(train._scribble, range(REJECTS), chunksize=100)).astype(np.float32)
    images = lambda u8: torch.from_numpy(u8.astype(np.float32) / 255.0)[:, None]
    mnist_x = torch.cat([images(train_x), images(traced[0]), images(traced[1])])
    mnist_y = torch.from_numpy(np.concatenate([train_y, train_y, train_y]))
    reject_x = torch.from_numpy(rejects)[:, None]
    reject_y = torch.full((len(rejects),), train.REJECT, dtype=torch.int64)
    check = torch.randperm(len(train_x), generator=gen)[:2000]

    net = FoldedNet(read_model(base))
    per_epoch = len(pen_x) + int(MNIST_SHARE * len(pen_x)) + len(reject_x)
    steps = epochs * math.ceil(per_epoch / BATCH)
    opt = torch.optim.AdamW(net.parameters(), lr=1e-3, weight_decay=1e-4)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=1e-3, total_steps=steps)
    for epoch in range(epochs):
        pick = torch.randperm(len(mnist_x), generator=gen)[:int(MNIST_SHARE * len(pen_x))]
        xs = torch.cat([pen_x, mnist_x[pick], reject_x])
        ys = torch.cat([pen_y, mnist_y[pick], reject_y])
        order = torch.randperm(len(xs), generator=gen)
        net.train()
        total = 0.0
        for start in range(0, len(xs), BATCH):
            idx = order[start:start + BATCH]
            x = train.augment(xs[idx], gen)
            plain = (torch.rand(len(idx), generator=gen) < PLAIN)[:, None, None, None]
            x = torch.where(plain, xs[idx], x)
            total += train.step(net, opt, sched, x, ys[idx])
        net.eval()
        with torch.no_grad():
            wrong = (net(images(traced[0][check.numpy()])).argmax(1)
                     != torch.from_numpy(train_y[check.numpy()])).sum().item()
            pen_wrong = (net(pen_x[:4000]).argmax(1) != pen_y[:4000]).sum().item()
        print(f"epoch {epoch + 1}: loss {total / len(xs):.4f}, traced MNIST errors {wrong}/2000, "
              f"pen errors {pen_wrong}/4000 (trained on)", flush=True)
    export(net, model_out)


if __name__ == "__main__":
    main()
