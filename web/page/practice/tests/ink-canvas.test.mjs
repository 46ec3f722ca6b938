import assert from 'node:assert/strict';
import { test } from 'node:test';

import { AreaInk } from '../ink-canvas.js';

// A canvas whose context notes what is drawn; giving it another size blanks
// it, as a real canvas is.
function fakeCanvas() {
    const log = [];
    const context = {
        setTransform() {},
        save() {},
        restore() {},
        clearRect: () => log.push('clear'),
        beginPath() {},
        arc() {},
        fill: () => log.push('dot'),
        moveTo() {},
        lineTo() {},
        stroke: () => log.push('line'),
    };
    let width = 300;
    let height = 150;
    const canvas = {
        getContext: () => context,
        get width() {
            return width;
        },
        set width(v) {
            width = v;
            log.push('blank');
        },
        get height() {
            return height;
        },
        set height(v) {
            height = v;
            log.push('blank');
        },
    };
    return { canvas, log };
}

test('a canvas given another size draws its strokes again, and only then', () => {
    const { canvas, log } = fakeCanvas();
    const ink = new AreaInk(/** @type {any} */ (canvas), 100, 80);
    ink.resize(1, 1);
    const stroke = [10, 10, 20, 20];
    ink.extend(stroke, 0);
    stroke.push(30, 30);
    ink.extend(stroke, 4); // the same stroke growing: drawn again once
    ink.extend([50, 50], 0);
    log.length = 0;
    ink.resize(1, 1);
    assert.deepEqual(log, [], 'the same size keeps the canvas as it is');
    ink.resize(2, 1);
    assert.deepEqual(
        log.filter((l) => l !== 'blank'),
        ['clear', 'line', 'dot'],
        'both strokes drawn again after the canvas was blanked',
    );
    ink.clear();
    log.length = 0;
    ink.resize(3, 1);
    assert.deepEqual(
        log.filter((l) => l !== 'blank'),
        ['clear'],
        'nothing drawn again once cleared',
    );
});
