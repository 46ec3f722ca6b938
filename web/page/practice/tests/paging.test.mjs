import assert from 'node:assert/strict';
import { test } from 'node:test';

import { kMinArea, partOf, planParts, shownSize } from '../paging.js';

// A sheet of rows x columns problems on a page of 9600 x 13700 units: a
// header at the top, each problem a glyph row with its answer area after it.
function sheet(rows, columns, { areaWidth = 600, pitch = (13700 - 2400) / rows } = {}) {
    const items = [{ left: 2400, top: 800, width: 500, height: 170 }];
    const areas = [];
    for (let r = 1; r <= rows; ++r) {
        const top = Math.round(800 + r * pitch);
        for (let c = 0; c < columns; ++c) {
            const left = 800 + c * (8000 / columns);
            items.push({ left, top, width: 1200, height: 200 });
            areas.push({ left: left + 1300, top: top - 100, right: left + 1300 + areaWidth, bottom: top + Math.round(pitch) - 130 });
        }
    }
    return { pageWidth: 9600, pageHeight: 13700, items, areas };
}

const rooms = { small: { width: 1000, height: 640 }, wide: { width: 1260, height: 680 } };

const cases = [
    { name: 'a sheet that fits whole', sheet: sheet(4, 2, { areaWidth: 1200, pitch: 1200 }), room: rooms.small, parts: 1 },
    { name: '20 problems', sheet: sheet(10, 2, { areaWidth: 1200 }), room: rooms.small },
    { name: '45 problems', sheet: sheet(15, 3, { areaWidth: 800 }), room: rooms.small },
    { name: '80 problems', sheet: sheet(20, 4), room: rooms.small },
    { name: '80 problems on a wider screen', sheet: sheet(20, 4), room: rooms.wide },
];

for (const c of cases) {
    test(`paging: ${c.name} shows every area big enough and nothing cut off`, () => {
        const plan = planParts(c.sheet, c.room);
        assert.equal(plan.fits, true);
        if (c.parts) {
            assert.equal(plan.parts.length, c.parts);
        }
        assert.ok(plan.width * plan.scale <= c.room.width + 1e-9, 'cut off at the side');
        for (const part of plan.parts) {
            assert.ok((part.bottom - part.top) * plan.scale <= c.room.height + 1e-9, 'cut off below');
            for (const i of part.areas) {
                const a = c.sheet.areas[i];
                assert.ok(a.top >= part.top && a.bottom <= part.bottom, `area ${i + 1} cut by its part`);
                assert.ok(a.left >= plan.left && a.right <= plan.left + plan.width, `area ${i + 1} cut at the side`);
                const size = shownSize(plan, a);
                assert.ok(size.width >= kMinArea.width && size.height >= kMinArea.height, `area ${i + 1}: ${JSON.stringify(size)}`);
            }
        }
        // Every area in one part, in reading order; the header in the first.
        assert.deepEqual(plan.parts.flatMap((p) => p.areas), c.sheet.areas.map((_, i) => i));
        assert.ok(plan.parts[0].top <= c.sheet.items[0].top);
        // Parts of rows of nearly even count.
        const rowsPerPart = plan.parts.map((p) => new Set(p.areas.map((i) => c.sheet.areas[i].top)).size);
        assert.ok(Math.max(...rowsPerPart) - Math.min(...rowsPerPart) <= 1, `rows per part: ${rowsPerPart}`);
    });
}

test('paging: as few parts as reach the size, and the part of an area', () => {
    const s = sheet(20, 4);
    const plan = planParts(s, rooms.small);
    const fewer = planParts(s, rooms.small, { width: 1, height: 1 });
    assert.ok(fewer.parts.length < plan.parts.length);
    assert.equal(partOf(plan, 0), 0);
    assert.equal(partOf(plan, s.areas.length - 1), plan.parts.length - 1);
    assert.equal(partOf(plan, s.areas.length), -1);
});

test('paging: areas too narrow for any size still show whole, as big as the room allows', () => {
    const s = sheet(10, 4, { areaWidth: 100 });
    const plan = planParts(s, rooms.small);
    assert.equal(plan.fits, false);
    assert.ok(Math.abs(plan.width * plan.scale - rooms.small.width) < 1e-9);
    assert.deepEqual(plan.parts.flatMap((p) => p.areas).length, s.areas.length);
});

test('paging: a sheet with nothing to answer has no parts', () => {
    assert.deepEqual(planParts({ pageWidth: 100, pageHeight: 100, items: [], areas: [] }, rooms.small).parts, []);
});
