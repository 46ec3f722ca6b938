import assert from 'node:assert/strict';
import { test } from 'node:test';

import './answer-rules.mjs';
import { SheetAnswers } from '../answers.js';
import {
    askToPersist,
    clearPractice,
    kPracticeKey,
    loadPractice,
    savePractice,
} from '../stored.js';

const kPapers = ['A4', 'B5', 'Letter'];
const seven = [7, 12, 2, 12, 2, 13];
const nine = [9, 11, 1, 11, 2, 13];
const blank = [0, 0, 0, 0, 0, 0];

// localStorage's interface over a Map, and one that refuses everything.
function memory() {
    const items = new Map();
    return {
        items,
        getItem: (k) => (items.has(k) ? items.get(k) : null),
        setItem: (k, v) => items.set(k, String(v)),
        removeItem: (k) => items.delete(k),
    };
}
const refusing = {
    getItem: () => {
        throw new Error('SecurityError');
    },
    setItem: () => {
        throw new Error('QuotaExceededError');
    },
    removeItem: () => {
        throw new Error('SecurityError');
    },
};

function practice() {
    const first = new SheetAnswers(2);
    first.addStroke(0, [0, 0, 30, 40]);
    first.setReading(0, first.toRead(0).revision, { kind: 'number', number: 3 });
    first.addNameStroke([5, 5, 60, 8]);
    return {
        paper: 'B5',
        button: 21,
        sheet: 0,
        sheets: [
            { rows: 10, columns: 2, slots: [seven, nine] },
            { rows: 10, columns: 2, slots: [nine, blank, seven] },
        ],
        answers: [first, new SheetAnswers(2)],
        elapsedMs: [12345.6, 0],
    };
}

test('stored: a practice comes back with its sheets, ink, readings and time', () => {
    const storage = memory();
    assert.deepEqual(loadPractice(storage, kPapers), {}, 'nothing kept yet');
    assert.equal(savePractice(storage, practice()), true);
    const { practice: back } = loadPractice(storage, kPapers);
    assert.equal(back.paper, 'B5');
    assert.equal(back.button, 21);
    assert.deepEqual(back.sheets, practice().sheets);
    assert.deepEqual(back.elapsedMs, [12345, 0]);
    assert.deepEqual(back.answers[0].written(0), { kind: 'number', number: 3 });
    assert.deepEqual(back.answers[0].areas[0].strokes, [[0, 0, 30, 40]]);
    assert.deepEqual(back.answers[0].name, [[5, 5, 60, 8]]);
    assert.ok(back.answers[1].isBlank());
    clearPractice(storage);
    assert.deepEqual(loadPractice(storage, kPapers), {});
});

test('stored: a sheet with only its name written is kept, and one kept before names were is read', () => {
    const storage = memory();
    const named = practice();
    named.answers = [new SheetAnswers(2), new SheetAnswers(2)];
    named.answers[0].addNameStroke([1, 2, 3, 4]);
    savePractice(storage, named);
    assert.deepEqual(loadPractice(storage, kPapers).practice.answers[0].name, [[1, 2, 3, 4]]);
    const kept = JSON.parse(storage.getItem(kPracticeKey));
    delete kept.names;
    storage.setItem(kPracticeKey, JSON.stringify(kept));
    assert.deepEqual(loadPractice(storage, kPapers).practice.answers[0].name, []);
});

test('stored: a browser without storage keeps nothing and breaks nothing', () => {
    assert.equal(savePractice(refusing, practice()), false);
    assert.deepEqual(loadPractice(refusing, kPapers), {});
    clearPractice(refusing);
});

const broken = [
    ['text that is not JSON', () => '{"v":1,'],
    ['null', () => 'null'],
    ['another version', (k) => ({ ...k, v: 2 })],
    ['a paper there is not', (k) => ({ ...k, paper: 'A3' })],
    ['no sheets', (k) => ({ ...k, sheets: [], answers: [], elapsedMs: [] })],
    ['a sheet past the last', (k) => ({ ...k, sheet: 2 })],
    ['a button that is text', (k) => ({ ...k, button: '21' })],
    ['answers for fewer sheets', (k) => ({ ...k, answers: k.answers.slice(1) })],
    ['a time below zero', (k) => ({ ...k, elapsedMs: [-1, 0] })],
    [
        'a grid of no rows',
        (k) => {
            k.sheets[0].rows = 0;
            return k;
        },
    ],
    [
        'more slots than the grid',
        (k) => {
            k.sheets[0].columns = 1;
            k.sheets[0].rows = 1;
            return k;
        },
    ],
    [
        'a slot of five numbers',
        (k) => {
            k.sheets[0].slots[0] = [7, 12, 2, 12, 2];
            return k;
        },
    ],
    [
        'a number past 99 in a slot',
        (k) => {
            k.sheets[0].slots[0][0] = 100;
            return k;
        },
    ],
    [
        'a sheet of blank slots',
        (k) => {
            k.sheets[1].slots = [blank];
            k.answers[1] = null;
            return k;
        },
    ],
    [
        'ink for another count of problems',
        (k) => {
            k.sheets[0].slots.push(seven);
            return k;
        },
    ],
    [
        'broken ink',
        (k) => {
            k.answers[0][0].strokes[0] = [1, 'x'];
            return k;
        },
    ],
    ['names for fewer sheets', (k) => ({ ...k, names: k.names.slice(1) })],
    [
        'a broken name',
        (k) => {
            k.names[0][0] = [1, 2, 3];
            return k;
        },
    ],
];

for (const [name, breakKept] of broken) {
    test(`stored: ${name} is a fresh start, and is removed`, () => {
        const storage = memory();
        savePractice(storage, practice());
        const kept = JSON.parse(storage.getItem(kPracticeKey));
        const changed = breakKept(kept);
        storage.setItem(
            kPracticeKey,
            typeof changed === 'string' ? changed : JSON.stringify(changed),
        );
        assert.deepEqual(loadPractice(storage, kPapers), { broken: true });
        assert.equal(storage.getItem(kPracticeKey), null);
    });
}

test('stored: persistent storage is asked for where the browser has it', async () => {
    const asked = [];
    const manager = (persisted, grant) => ({
        persisted: async () => persisted,
        persist: async () => {
            asked.push('persist');
            if (grant instanceof Error) throw grant;
            return grant;
        },
    });
    assert.equal(await askToPersist(manager(false, true)), true);
    assert.equal(await askToPersist(manager(true, false)), true);
    assert.equal(await askToPersist(manager(false, false)), false);
    assert.equal(await askToPersist(manager(false, new Error('denied'))), false);
    assert.equal(await askToPersist(undefined), false);
    assert.equal(await askToPersist({}), false);
    assert.deepEqual(asked, ['persist', 'persist', 'persist']);
});
