import assert from 'node:assert/strict';
import { test } from 'node:test';

import './answer-rules.mjs';
import { PracticeRun } from '../run.js';
import { kPracticeKey, loadPractice } from '../stored.js';

const kPapers = ['A4', 'B5', 'Letter'];
// 7-2-2 = 3, 9+1+2 = 12, 3+3-2 = 4.
const kProblems = [
    [7, 12, 2, 12, 2, 13],
    [9, 11, 1, 11, 2, 13],
    [3, 11, 3, 12, 2, 13],
];
const answerOf = ([a, o1, b, o2, c]) => a + (o1 === 11 ? b : -b) + (o2 === 11 ? c : -c);

function memory() {
    const items = new Map();
    return {
        getItem: (k) => (items.has(k) ? items.get(k) : null),
        setItem: (k, v) => items.set(k, String(v)),
        removeItem: (k) => items.delete(k),
    };
}

// The core as the worker answers: sheets of the given slots, a reader that
// reads a stroke of n points as the number n (one point: unreadable), and
// marks compared with each problem's answer.
function fakeClient({ refuse = false } = {}) {
    const calls = [];
    const sheetOf = (slots, rows, columns) => ({
        rows,
        columns,
        slots,
        items: new Int32Array([0]),
        areas: slots
            .filter((s) => s.some((v) => v))
            .map((_, i) => ({ left: 0, top: i * 100, right: 300, bottom: i * 100 + 80 })),
    });
    return {
        calls,
        practicePress: async (button, countText) => {
            calls.push(['press', button, countText]);
            if (countText === 'many') {
                return { message: 'too many', countText };
            }
            return {
                countText,
                sheets: Array.from({ length: Number(countText) }, () => sheetOf(kProblems, 10, 2)),
            };
        },
        practiceSheet: async (slots, rows, columns) =>
            refuse ? null : sheetOf(slots, rows, columns),
        read: async (ink) => {
            calls.push(['read', ink.areaWidth, ink.areaHeight, ink.strokes.length]);
            const n = ink.strokes.at(-1).length / 2;
            return n > 1 ? { kind: 'number', number: n } : { kind: 'unreadable' };
        },
        mark: async (sheet, written, elapsedMs) => {
            const marks = sheet.slots.map((slot, i) =>
                written[i].kind === 'number' && written[i].number === answerOf(slot)
                    ? 'right'
                    : 'wrong',
            );
            const right = marks.filter((m) => m === 'right').length;
            return {
                marks,
                right,
                total: marks.length,
                allRight: right === marks.length,
                scoreText: `${marks.length}問中${right}問せいかい`,
                timeText: `${elapsedMs}`,
                missed: sheet.slots.filter((_, i) => marks[i] === 'wrong'),
            };
        },
    };
}

const stroke = (points) => Array.from({ length: points * 2 }, (_, i) => i);

function setup(options) {
    let now = 0;
    const deps = { client: fakeClient(options), storage: memory(), now: () => now };
    return {
        deps,
        tick: (ms) => {
            now += ms;
        },
    };
}

test('run: a press, ink read and marked, and nothing kept once the last sheet is marked', async () => {
    const { deps, tick } = setup();
    const { run, countText } = await PracticeRun.press(deps, {
        button: 4,
        countText: '1',
        paper: 'A4',
    });
    assert.equal(countText, '1');
    assert.equal(run.count, 1);
    run.stopwatch.start();
    assert.equal(run.addStroke(0, stroke(3)), true);
    assert.deepEqual(await run.read(0), { kind: 'number', number: 3 });
    assert.deepEqual(deps.client.calls.at(-1), ['read', 300, 80, 1]);
    run.addStroke(1, stroke(12)); // left unread: marking reads it first
    run.type(2, '5');
    tick(192_000);
    assert.ok(loadPractice(deps.storage, kPapers).practice, 'kept while in progress');
    const marks = await run.mark();
    assert.deepEqual(marks.marks, ['right', 'right', 'wrong']);
    assert.equal(marks.timeText, '192000');
    assert.deepEqual(marks.missed, [kProblems[2]]);
    assert.equal(deps.storage.getItem(kPracticeKey), null);
    run.save(); // the page hidden or left after marking
    assert.equal(deps.storage.getItem(kPracticeKey), null, 'the marked sheet is not kept again');
    assert.equal(run.addStroke(0, stroke(3)), false, 'a marked sheet takes no ink');
    assert.equal(await run.mark(), marks, 'marked once');
});

test('run: a reading that comes back after the area changed is not taken', async () => {
    const { deps } = setup();
    const { run } = await PracticeRun.press(deps, { button: 4, countText: '1', paper: 'A4' });
    run.addStroke(0, stroke(4));
    const reading = run.read(0);
    run.erase(0);
    assert.equal(await reading, null);
    assert.deepEqual(run.sheetAnswers.written(0), { kind: 'empty' });
    assert.equal(await run.read(0), null, 'nothing to read');
});

test('run: sheet k of N, each sheet timed and kept on its own, a reload in between', async () => {
    const { deps, tick } = setup();
    const { run } = await PracticeRun.press(deps, { button: 9, countText: '2', paper: 'B5' });
    run.stopwatch.start();
    run.addStroke(0, stroke(3));
    tick(5000);
    await run.mark();
    assert.equal(run.index, 0, 'the marked sheet stays shown');
    run.save(); // the page hidden or left after marking
    const kept = loadPractice(deps.storage, kPapers).practice;
    assert.equal(kept.sheet, 1, 'a reload comes back to the next sheet');
    assert.ok(kept.answers[0].isBlank());
    assert.equal(run.nextSheet(), true);
    assert.equal(run.index, 1);
    run.stopwatch.start();
    run.addStroke(2, stroke(4));
    tick(3000);
    run.save();

    // Reloaded: the same sheet with the same ink and time.
    const back = await PracticeRun.resume(deps, loadPractice(deps.storage, kPapers).practice);
    assert.equal(back.index, 1);
    assert.equal(back.paper, 'B5');
    assert.deepEqual(back.sheetAnswers.areas[2].strokes, [stroke(4)]);
    assert.equal(back.stopwatch.elapsed(), 3000);
    assert.equal(back.nextSheet(), false, 'not before marking');
    await back.mark();
    assert.equal(deps.storage.getItem(kPracticeKey), null);
});

test('run: もういちど puts the missed problems next, and the sheets after them still follow', async () => {
    const { deps } = setup();
    const { run } = await PracticeRun.press(deps, { button: 4, countText: '2', paper: 'A4' });
    run.type(1, '1');
    run.type(1, '2');
    await run.mark();
    assert.equal(await run.again(), true);
    assert.deepEqual([run.index, run.count, run.button], [1, 3, 4]);
    assert.deepEqual(run.sheet.slots, [kProblems[0], kProblems[2]]);
    assert.equal(run.sheet.rows, 10);
    assert.equal(run.marked, null);
    assert.equal(
        loadPractice(deps.storage, kPapers).practice.sheet,
        1,
        'kept from the missed problems on',
    );
    for (const [area, key] of [
        [0, '3'],
        [1, '4'],
    ]) {
        run.type(area, key);
    }
    const marks = await run.mark();
    assert.equal(marks.allRight, true);
    assert.equal(await run.again(), false, 'nothing missed');
    assert.equal(run.nextSheet(), true, 'the second sheet of the press');
    assert.deepEqual(run.sheet.slots, kProblems);
    assert.equal(run.isLast, true);
});

test('run: おわる keeps a sheet written on until its button opens it again, and nothing else', async () => {
    const { deps } = setup();
    const { run } = await PracticeRun.press(deps, { button: 4, countText: '1', paper: 'A4' });
    assert.equal(run.unmarkedWork, false);
    run.close();
    assert.equal(deps.storage.getItem(kPracticeKey), null, 'a blank sheet');
    const second = (await PracticeRun.press(deps, { button: 4, countText: '1', paper: 'A4' })).run;
    second.addStroke(0, stroke(3));
    assert.equal(second.unmarkedWork, true);
    second.close();
    const kept = loadPractice(deps.storage, kPapers).practice;
    assert.equal(kept.closed, true);
    assert.deepEqual(kept.answers[0].areas[0].strokes, [stroke(3)]);
    const back = await PracticeRun.resume(deps, kept);
    assert.equal(back.closed, true);
    await back.mark();
    assert.equal(back.unmarkedWork, false, 'marked');
    back.close();
    assert.equal(deps.storage.getItem(kPracticeKey), null);
    assert.deepEqual(await PracticeRun.press(deps, { button: 4, countText: 'many', paper: 'A4' }), {
        message: 'too many',
        countText: 'many',
    });
    assert.deepEqual(await PracticeRun.press(deps, { button: 4, countText: '0', paper: 'A4' }), {
        countText: '0',
    });
    assert.equal(deps.storage.getItem(kPracticeKey), null);
});

test('run: a kept sheet the core makes no sheet of is a fresh start', async () => {
    const { deps } = setup();
    const { run } = await PracticeRun.press(deps, { button: 4, countText: '1', paper: 'A4' });
    run.addStroke(0, stroke(3));
    const kept = loadPractice(deps.storage, kPapers).practice;
    const refusing = { ...deps, client: fakeClient({ refuse: true }) };
    assert.equal(await PracticeRun.resume(refusing, kept), null);
    assert.equal(deps.storage.getItem(kPracticeKey), null);
});
