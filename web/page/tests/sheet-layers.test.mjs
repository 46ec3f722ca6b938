import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Millimetres, sheetLayers, splitPages } from '../sheet-layers.js';

// n millimetres of the sheet, as the layers' CSS gives them: ems of 10 mm.
const mm = (/** @type {string} */ n) => `${(Number(n) / 10).toFixed(4)}em`;

test("millimetres of device pixels, at the paper's resolution", () => {
    const rows = [
        [1200, 1200, mm('25.400')],
        [1200, 167, mm('3.535')],
        [1200, 0, mm('0.000')],
        [600, 600, mm('25.400')],
    ];
    for (const [resolution, pixels, text] of rows) {
        assert.equal(
            new Millimetres(resolution).text(pixels),
            text,
            `${pixels} px at ${resolution} dpi`,
        );
    }
});

test('a chunk splits into its pages, and a page cut short is refused', () => {
    const chunk = Int32Array.from([1, 5, 0, 0, 10, 10, 0, 2, 6, 1, 1, 20, 20, 7, 2, 2, 20, 20]);
    const pages = splitPages(chunk);
    assert.deepEqual(
        pages.map((page) => [...page]),
        [[1, 5, 0, 0, 10, 10], [0], [2, 6, 1, 1, 20, 20, 7, 2, 2, 20, 20]],
    );
    assert.equal(pages[0].buffer, chunk.buffer, 'views of the chunk, not copies');
    assert.throws(() => splitPages(Int32Array.from([2, 5, 0, 0, 10, 10])), RangeError);
});

test("a sheet's layers: one per picture and size, in the order each first appears, placed from the area", () => {
    const paper = { area: { left: 120, top: 240, width: 0, height: 0 } };
    const items = Int32Array.from([
        4,
        3,
        0,
        0,
        120,
        120,
        5,
        120,
        0,
        120,
        120,
        3,
        240,
        120,
        120,
        120,
        3,
        0,
        0,
        240,
        240, // the same picture at another size
    ]);
    assert.deepEqual(sheetLayers(items, paper, new Millimetres(1200)), [
        {
            picture: 3,
            width: 120,
            height: 120,
            places: [`${mm('2.540')} ${mm('5.080')}`, `${mm('7.620')} ${mm('7.620')}`],
        },
        { picture: 5, width: 120, height: 120, places: [`${mm('5.080')} ${mm('5.080')}`] },
        { picture: 3, width: 240, height: 240, places: [`${mm('2.540')} ${mm('5.080')}`] },
    ]);
});
