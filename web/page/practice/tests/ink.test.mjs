import assert from 'node:assert/strict';
import { test } from 'node:test';

import { InkCapture, kPenGraceMs } from '../ink.js';

// Two areas side by side on screen, at two page units per CSS pixel.
const kAreas = [
    { left: 100, top: 100, right: 200, bottom: 160 },
    { left: 300, top: 100, right: 400, bottom: 160 },
];

function capture() {
    const log = [];
    const ink = new InkCapture({
        locate: (x, y) =>
            kAreas.findIndex((a) => x >= a.left && x < a.right && y >= a.top && y < a.bottom),
        toArea: (area, x, y) => [(x - kAreas[area].left) * 2, (y - kAreas[area].top) * 2],
        onStart: (s) => log.push(['start', s.area, s.pointerType]),
        onEnd: (s) => log.push(['end', s.area, s.points.join(' ')]),
        onDrop: (s) => log.push(['drop', s.area]),
    });
    return { ink, log };
}

// A pointer event as the browser gives it; `coalesced` lists the positions
// the browser folded into one move.
function ev(kind, pointerType, id, x, y, t, { button = 0, coalesced } = {}) {
    const event = {
        kind,
        pointerType,
        pointerId: id,
        clientX: x,
        clientY: y,
        timeStamp: t,
        button,
    };
    if (coalesced) {
        event.getCoalescedEvents = () =>
            coalesced.map(([cx, cy]) => ({ clientX: cx, clientY: cy }));
    }
    return event;
}

function run(events) {
    const { ink, log } = capture();
    const taken = events.map((e) => ink[e.kind](e));
    return { log, taken };
}

const cases = [
    {
        name: 'a mouse stroke, its coalesced moves kept, in area coordinates',
        events: [
            ev('down', 'mouse', 1, 110, 110, 0),
            ev('move', 'mouse', 1, 130, 120, 10, {
                coalesced: [
                    [120, 115],
                    [130, 120],
                ],
            }),
            ev('up', 'mouse', 1, 130, 120, 20),
        ],
        log: [
            ['start', 0, 'mouse'],
            ['end', 0, '20 20 40 30 60 40'],
        ],
    },
    {
        name: 'a stroke keeps its area when it runs out of it',
        events: [
            ev('down', 'touch', 5, 190, 150, 0),
            ev('move', 'touch', 5, 250, 170, 10),
            ev('up', 'touch', 5, 250, 170, 20),
        ],
        log: [
            ['start', 0, 'touch'],
            ['end', 0, '180 100 300 140'],
        ],
    },
    {
        name: 'moves too small to count add no point',
        events: [
            ev('down', 'pen', 2, 110, 110, 0),
            ev('move', 'pen', 2, 110.4, 110.4, 5),
            ev('up', 'pen', 2, 110.4, 110.4, 9),
        ],
        log: [
            ['start', 0, 'pen'],
            ['end', 0, '20 20'],
        ],
    },
    {
        name: 'a right button and a press outside the areas write nothing',
        events: [
            ev('down', 'mouse', 1, 110, 110, 0, { button: 2 }),
            ev('up', 'mouse', 1, 110, 110, 5),
            ev('down', 'mouse', 1, 250, 110, 10),
            ev('up', 'mouse', 1, 250, 110, 15),
        ],
        log: [],
        taken: [false, false, false, false],
    },
    {
        name: 'a palm resting while the pen writes writes nothing',
        events: [
            ev('down', 'pen', 2, 310, 110, 0),
            ev('down', 'touch', 7, 150, 150, 5),
            ev('move', 'touch', 7, 160, 150, 8),
            ev('move', 'pen', 2, 330, 120, 10),
            ev('up', 'touch', 7, 160, 150, 12),
            ev('up', 'pen', 2, 330, 120, 20),
        ],
        log: [
            ['start', 1, 'pen'],
            ['end', 1, '20 20 60 40'],
        ],
        taken: [true, true, true, true, false, true],
    },
    {
        name: 'a palm that lands first is dropped when the pen comes down',
        events: [
            ev('down', 'touch', 7, 150, 150, 0),
            ev('move', 'touch', 7, 160, 150, 5),
            ev('down', 'pen', 2, 310, 110, 10),
            ev('up', 'pen', 2, 310, 110, 20),
            ev('up', 'touch', 7, 160, 150, 25),
        ],
        log: [
            ['start', 0, 'touch'],
            ['drop', 0],
            ['start', 1, 'pen'],
            ['end', 1, '20 20'],
        ],
    },
    {
        name: 'a touch just after the pen lifts is a palm, a later one writes',
        events: [
            ev('down', 'pen', 2, 110, 110, 0),
            ev('up', 'pen', 2, 110, 110, 10),
            ev('down', 'touch', 7, 150, 150, 10 + kPenGraceMs - 1),
            ev('up', 'touch', 7, 150, 150, 10 + kPenGraceMs),
            ev('down', 'touch', 8, 150, 150, 10 + kPenGraceMs + 1),
            ev('up', 'touch', 8, 150, 150, 10 + kPenGraceMs + 2),
        ],
        log: [
            ['start', 0, 'pen'],
            ['end', 0, '20 20'],
            ['start', 0, 'touch'],
            ['end', 0, '100 100'],
        ],
    },
    {
        name: 'a pen hovering keeps touches from writing',
        events: [
            ev('move', 'pen', 2, 320, 120, 0),
            ev('down', 'touch', 7, 150, 150, 100),
            ev('up', 'touch', 7, 150, 150, 110),
        ],
        log: [],
    },
    {
        name: 'a second finger writes nothing while the first writes',
        events: [
            ev('down', 'touch', 7, 110, 110, 0),
            ev('down', 'touch', 8, 310, 110, 5),
            ev('move', 'touch', 8, 330, 130, 8),
            ev('up', 'touch', 8, 330, 130, 9),
            ev('up', 'touch', 7, 110, 110, 10),
        ],
        log: [
            ['start', 0, 'touch'],
            ['end', 0, '20 20'],
        ],
    },
    {
        name: 'a stroke the browser cancels keeps what was written',
        events: [
            ev('down', 'touch', 7, 110, 110, 0),
            ev('move', 'touch', 7, 120, 110, 5),
            ev('cancel', 'touch', 7, 0, 0, 8),
        ],
        log: [
            ['start', 0, 'touch'],
            ['end', 0, '20 20 40 20'],
        ],
    },
];

for (const c of cases) {
    test(`ink: ${c.name}`, () => {
        const { log, taken } = run(c.events);
        assert.deepEqual(log, c.log);
        if (c.taken) {
            assert.deepEqual(taken, c.taken);
        }
    });
}

test('ink: new points are handed on as they come, for drawing in the same frame', () => {
    const moved = [];
    const ink = new InkCapture({
        locate: () => 0,
        toArea: (_, x, y) => [x, y],
        onMove: (s, from) => moved.push(s.points.slice(from).join(' ')),
    });
    ink.down(ev('down', 'pen', 1, 0, 0, 0));
    ink.move(
        ev('move', 'pen', 1, 20, 0, 1, {
            coalesced: [
                [10, 0],
                [20, 0],
            ],
        }),
    );
    ink.move(ev('move', 'pen', 1, 20, 1, 2)); // too small a step: nothing new
    ink.move(ev('move', 'pen', 1, 30, 5, 3, { coalesced: [] })); // an empty list stands for the event itself
    assert.deepEqual(moved, ['10 0 20 0', '30 5']);
});
