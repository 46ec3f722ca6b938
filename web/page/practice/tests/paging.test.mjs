import assert from 'node:assert/strict';
import { test } from 'node:test';

import { headerOf, kAimArea, kMinArea, nextArea, partOf, planParts, shownSize } from '../paging.js';

// A sheet of rows x columns problems on a page of 9600 x 13700 units: a
// header (なまえ and its parentheses) at the top, each problem a glyph row
// with its answer area after it.
function sheet(rows, columns, { areaWidth = 600, pitch = (13700 - 2400) / rows } = {}) {
    const items = [
        { left: 300, top: 300, width: 900, height: 300 },
        { left: 1250, top: 280, width: 110, height: 350 },
        { left: 9000, top: 280, width: 110, height: 350 },
    ];
    const areas = [];
    for (let r = 1; r <= rows; ++r) {
        const top = Math.round(800 + r * pitch);
        for (let c = 0; c < columns; ++c) {
            const left = 800 + c * (8000 / columns);
            items.push({ left, top, width: 1200, height: 200 });
            areas.push({
                left: left + 1300,
                top: top - 100,
                right: left + 1300 + areaWidth,
                bottom: top + Math.round(pitch) - 130,
            });
        }
    }
    return { pageWidth: 9600, pageHeight: 13700, items, areas };
}

const rooms = {
    phone: { width: 500, height: 800 },
    upright: { width: 768, height: 900 },
    small: { width: 1000, height: 640 },
    wide: { width: 1260, height: 680 },
};

const cases = [
    {
        name: 'a sheet that fits whole',
        sheet: sheet(4, 2, { areaWidth: 1200, pitch: 1000 }),
        room: { width: 1000, height: 900 },
        parts: 1,
    },
    { name: '20 problems', sheet: sheet(10, 2, { areaWidth: 1200 }), room: rooms.small },
    { name: '45 problems', sheet: sheet(15, 3, { areaWidth: 800 }), room: rooms.small },
    { name: '60 problems upright', sheet: sheet(20, 3, { areaWidth: 800 }), room: rooms.upright },
    { name: '80 problems', sheet: sheet(20, 4), room: rooms.small },
    { name: '80 problems on a wider screen', sheet: sheet(20, 4), room: rooms.wide },
    { name: '80 problems on a phone', sheet: sheet(20, 4), room: rooms.phone },
];

for (const c of cases) {
    test(`paging: ${c.name} shows every area big enough and nothing cut off`, () => {
        const plan = planParts(c.sheet, c.room);
        assert.equal(plan.fits, true);
        if (c.parts) {
            assert.equal(plan.parts.length, c.parts);
        }
        for (const part of plan.parts) {
            assert.ok(
                (part.right - part.left) * plan.scale <= c.room.width + 1e-9,
                'cut off at the side',
            );
            assert.ok(
                (part.bottom - part.top) * plan.scale <= c.room.height + 1e-9,
                'cut off below',
            );
            for (const i of part.areas) {
                const a = c.sheet.areas[i];
                assert.ok(
                    a.top >= part.top && a.bottom <= part.bottom,
                    `area ${i + 1} cut by its part`,
                );
                assert.ok(
                    a.left >= part.left && a.right <= part.right,
                    `area ${i + 1} cut at the side`,
                );
                const size = shownSize(plan, a);
                assert.ok(
                    size.width >= kMinArea.width && size.height >= kMinArea.height,
                    `area ${i + 1}: ${JSON.stringify(size)}`,
                );
            }
        }
        // Every area in exactly one part; the header in the first.
        assert.deepEqual(
            plan.parts.flatMap((p) => p.areas).sort((a, b) => a - b),
            c.sheet.areas.map((_, i) => i),
        );
        assert.ok(
            plan.parts[0].top <= c.sheet.items[0].top &&
                plan.parts[0].left <= c.sheet.items[0].left,
        );
        // Parts of rows of nearly even count.
        const rowsPerPart = plan.parts.map(
            (p) => new Set(p.areas.map((i) => c.sheet.areas[i].top)).size,
        );
        assert.ok(
            Math.max(...rowsPerPart) - Math.min(...rowsPerPart) <= 1,
            `rows per part: ${rowsPerPart}`,
        );
    });
}

test('paging: areas grow with the room until they reach the aim, then parts are as few as keep them so', () => {
    const rising = [
        { width: 500, height: 600 },
        { width: 768, height: 650 },
        { width: 1024, height: 680 },
        { width: 1280, height: 720 },
        { width: 1366, height: 900 },
    ];
    for (const [rows, columns] of [
        [10, 2],
        [15, 3],
        [20, 3],
        [20, 4],
    ]) {
        const s = sheet(rows, columns);
        const aimScale = Math.max(
            kAimArea.width / 600,
            kAimArea.height / Math.min(...s.areas.map((a) => a.bottom - a.top)),
        );
        let last = 0;
        let lastParts = Infinity;
        for (const room of rising) {
            const plan = planParts(s, room);
            const grown = Math.min(plan.scale, aimScale);
            assert.ok(
                grown >= last - 1e-9,
                `${rows}x${columns} in ${room.width}x${room.height}: ${plan.scale} after ${last}`,
            );
            if (plan.scale >= aimScale) {
                assert.ok(
                    plan.parts.length <= lastParts,
                    `${rows}x${columns} in ${room.width}x${room.height}: more parts`,
                );
                lastParts = plan.parts.length;
            }
            last = grown;
        }
    }
});

test('paging: a narrow room shows fewer columns at a time, their parts in order down each column', () => {
    const s = sheet(20, 4);
    const plan = planParts(s, rooms.phone);
    const columnsOf = (part) => new Set(part.areas.map((i) => s.areas[i].left));
    assert.ok(
        plan.parts.every((p) => columnsOf(p).size < 4),
        'all four columns in one part',
    );
    // つぎへ and Enter go down a column's parts first.
    const first = plan.parts[0];
    const below = plan.parts[1];
    assert.deepEqual([...columnsOf(below)], [...columnsOf(first)]);
    const last = first.areas[first.areas.length - 1];
    assert.equal(nextArea(plan, last), below.areas[0]);
    assert.equal(
        nextArea(plan, plan.parts.at(-1).areas.at(-1)),
        plan.parts.at(-1).areas.at(-1),
        'the last stays',
    );
    assert.equal(partOf(plan, 0), 0);
    assert.equal(partOf(plan, s.areas.length), -1);
});

test('paging: areas too small for any split still show whole, as big as the room allows', () => {
    const s = sheet(10, 4, { areaWidth: 100 });
    const plan = planParts(s, { width: 300, height: 200 });
    assert.equal(plan.fits, false);
    assert.deepEqual(plan.parts.flatMap((p) => p.areas).length, s.areas.length);
});

test("paging: the name is written between the header's parentheses", () => {
    assert.deepEqual(headerOf(sheet(10, 2)).name, {
        left: 1360,
        top: 280,
        right: 9000,
        bottom: 630,
    });
    const noName = sheet(10, 2);
    noName.items.splice(1, 2);
    assert.equal(headerOf(noName).name, null);
});

test('paging: a sheet with nothing to answer has no parts', () => {
    assert.deepEqual(
        planParts({ pageWidth: 100, pageHeight: 100, items: [], areas: [] }, rooms.small).parts,
        [],
    );
});
