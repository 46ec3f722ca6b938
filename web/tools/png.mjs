// The little of PNG the site's icons need: reading 8-bit RGBA without
// interlacing (the repository's own icons) and writing RGBA.
import { deflateSync, inflateSync } from 'node:zlib';

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) {
        c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    }
    return c >>> 0;
});
function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) {
        c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    }
    return (c ^ 0xffffffff) >>> 0;
}

export function readPng(file) {
    if (!file.subarray(0, 8).equals(kSignature)) {
        throw new Error('not a PNG');
    }
    let width = 0;
    let height = 0;
    const data = [];
    for (let at = 8; at < file.length;) {
        const length = file.readUInt32BE(at);
        const type = file.toString('latin1', at + 4, at + 8);
        const body = file.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            if (body[8] !== 8 || body[9] !== 6 || body[12] !== 0) {
                throw new Error('only 8-bit RGBA PNGs without interlacing are read');
            }
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * 4;
    const pixels = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = pixels.subarray(y * stride, (y + 1) * stride);
        const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
        for (let x = 0; x < stride; ++x) {
            const a = x >= 4 ? out[x - 4] : 0;
            const b = up[x];
            const c = x >= 4 ? up[x - 4] : 0;
            let predictor = 0;
            if (filter === 1) predictor = a;
            else if (filter === 2) predictor = b;
            else if (filter === 3) predictor = (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a);
                const pb = Math.abs(p - b);
                const pc = Math.abs(p - c);
                predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out[x] = (line[x] + predictor) & 0xff;
        }
    }
    return { width, height, pixels };
}

function chunk(type, body) {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
}

export function writePng({ width, height, pixels }) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 6, 0, 0, 0], 8);
    const stride = width * 4;
    const raw = Buffer.alloc((stride + 1) * height);
    for (let y = 0; y < height; ++y) {
        pixels.copy(raw, y * (stride + 1) + 1, y * stride, (y + 1) * stride);
    }
    return Buffer.concat([kSignature, chunk('IHDR', header), chunk('IDAT', deflateSync(raw, { level: 9 })),
        chunk('IEND', Buffer.alloc(0))]);
}

// Each target pixel is the average of the source area it covers, weighted by
// alpha so that transparent pixels lend no colour to the edges.
export function resize(image, size) {
    const { width, height, pixels } = image;
    const out = Buffer.alloc(size * size * 4);
    const sx = width / size;
    const sy = height / size;
    for (let ty = 0; ty < size; ++ty) {
        for (let tx = 0; tx < size; ++tx) {
            const sum = [0, 0, 0, 0];
            let area = 0;
            for (let y = Math.floor(ty * sy); y < Math.ceil((ty + 1) * sy); ++y) {
                const wy = Math.min(y + 1, (ty + 1) * sy) - Math.max(y, ty * sy);
                for (let x = Math.floor(tx * sx); x < Math.ceil((tx + 1) * sx); ++x) {
                    const w = wy * (Math.min(x + 1, (tx + 1) * sx) - Math.max(x, tx * sx));
                    const at = (y * width + x) * 4;
                    const alpha = pixels[at + 3] * w;
                    sum[0] += pixels[at] * alpha;
                    sum[1] += pixels[at + 1] * alpha;
                    sum[2] += pixels[at + 2] * alpha;
                    sum[3] += alpha;
                    area += w;
                }
            }
            const at = (ty * size + tx) * 4;
            for (let c = 0; c < 3; ++c) {
                out[at + c] = sum[3] > 0 ? Math.round(sum[c] / sum[3]) : 0;
            }
            out[at + 3] = Math.round(sum[3] / area);
        }
    }
    return { width: size, height: size, pixels: out };
}
