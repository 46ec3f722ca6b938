import assert from 'node:assert/strict';
import { test } from 'node:test';

import './answer-rules.mjs';
import { PracticeRun } from '../run.js';
import { loadPractice } from '../stored.js';
import { kSeatKey, keptSeat, resultRequest } from '../show-teacher.js';

const kPapers = ['A4'];
// 7-2-2 = 3, 9+1+2 = 12.
const kProblems = [
    [7, 12, 2, 12, 2, 13],
    [9, 11, 1, 11, 2, 13],
];

function memory(items = new Map()) {
    return {
        getItem: (k) => (items.has(k) ? items.get(k) : null),
        setItem: (k, v) => items.set(k, String(v)),
        removeItem: (k) => items.delete(k),
    };
}

test('show-teacher: the seat kept is 1 to 45, anything else none', () => {
    const cases = [
        ['12', 12],
        ['1', 1],
        ['45', 45],
        ['46', 0],
        ['0', 0],
        ['07', 7],
        ['3x', 0],
        [' 3', 0],
        ['1e1', 0],
        ['', 0],
        [null, 0],
    ];
    for (const [text, seat] of cases) {
        const items = new Map(text === null ? [] : [[kSeatKey, text]]);
        assert.equal(keptSeat(memory(items)), seat, String(text));
    }
    const refusing = {
        getItem: () => {
            throw new Error('no storage');
        },
    };
    assert.equal(keptSeat(/** @type {any} */ (refusing)), 0);
});

test("show-teacher: a code holds the press's button, none for もういちど's sheet, after a reload too", async () => {
    const sheetOf = (slots) => ({
        rows: 10,
        columns: 2,
        slots,
        items: new Int32Array(0),
        areas: slots.map((_, i) => ({ left: 0, top: i * 100, right: 300, bottom: i * 100 + 80 })),
    });
    const client = {
        practicePress: async () => ({ countText: '1', sheets: [sheetOf(kProblems)] }),
        practiceSheet: async (slots) => sheetOf(slots),
        read: async () => ({ kind: 'unreadable' }),
        mark: async () => ({
            marks: ['right', 'wrong'],
            right: 1,
            total: 2,
            allRight: false,
            scoreText: '',
            timeText: '',
            missed: [kProblems[1]],
        }),
    };
    let now = 0;
    const deps = { client, storage: memory(), now: () => now };
    const { run } = await PracticeRun.press(deps, { button: 9, countText: '1', paper: 'A4' });
    run.stopwatch.start();
    run.type(0, '3');
    now += 61_500;
    await run.mark();
    const day = new Date(2025, 5, 12, 23, 59);
    assert.deepEqual(resultRequest(run, day), {
        sheet: { rows: 10, columns: 2, slots: kProblems },
        written: [{ kind: 'number', number: 3 }, { kind: 'empty' }],
        button: 9,
        elapsedMs: 61_500,
        date: { year: 2025, month: 6, day: 12 },
    });
    assert.equal(await run.again(), true);
    assert.equal(resultRequest(run, day).button, 63, 'no button made the missed problems');
    const back = await PracticeRun.resume(deps, loadPractice(deps.storage, kPapers).practice);
    assert.deepEqual(back.sheet.slots, [kProblems[1]]);
    assert.equal(resultRequest(back, day).button, 63, 'nor after a reload');
});
