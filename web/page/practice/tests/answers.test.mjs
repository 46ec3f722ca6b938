import assert from 'node:assert/strict';
import { test } from 'node:test';

import { kMaxNameStrokes, SheetAnswers, Written } from '../answers.js';
import { kTestRules } from './answer-rules.mjs';

const seven = [0, 0, 40, 0, 20, 60];

test('answers: a reading counts only for the strokes it was asked for', () => {
    const a = new SheetAnswers(3);
    a.addStroke(0, seven);
    const asked = a.toRead(0);
    assert.deepEqual(a.unread(), [0]);
    assert.deepEqual(
        a.written(0),
        { kind: Written.unreadable },
        'ink not read yet is not a number',
    );
    a.addStroke(0, [50, 0, 50, 60]); // the child goes on writing
    assert.equal(a.setReading(0, asked.revision, { kind: Written.number, number: 7 }), false);
    const again = a.toRead(0);
    assert.equal(again.strokes.length, 2);
    assert.equal(a.setReading(0, again.revision, { kind: Written.number, number: 71 }), true);
    assert.deepEqual(a.written(0), { kind: Written.number, number: 71 });
    assert.deepEqual(a.unread(), []);

    a.erase(0);
    assert.equal(a.setReading(0, again.revision, { kind: Written.number, number: 71 }), false);
    assert.deepEqual(a.writtenAll(), [
        { kind: Written.empty },
        { kind: Written.empty },
        { kind: Written.empty },
    ]);
    assert.equal(a.toRead(0), null);
});

test('answers: typed digits, and ink and typing replacing each other', () => {
    const a = new SheetAnswers(2);
    const keys = (area, list) => list.map((k) => a.type(area, k));
    assert.deepEqual(keys(0, ['1', '2', '3', 'a', 'Enter']), [true, true, true, false, false]);
    assert.deepEqual(
        a.written(0),
        { kind: Written.number, number: 12 },
        'a third digit is not taken',
    );
    keys(0, ['Backspace']);
    assert.deepEqual(a.written(0), { kind: Written.number, number: 1 });
    keys(0, ['Backspace', 'Backspace']);
    assert.deepEqual(a.written(0), { kind: Written.empty });
    assert.equal(a.toRead(0), null, 'typed digits need no reading');

    keys(1, ['8']);
    a.addStroke(1, seven);
    assert.equal(a.areas[1].typed, '');
    assert.deepEqual(a.unread(), [1]);
    keys(1, ['0']);
    assert.deepEqual(a.areas[1].strokes, []);
    assert.deepEqual(a.written(1), { kind: Written.number, number: 0 });
    keys(1, ['Delete']);
    assert.ok(a.isBlank());
});

test('answers: an area takes no more ink than it keeps', () => {
    const a = new SheetAnswers(1);
    for (let i = 0; i < kTestRules.maxStrokes; ++i) {
        assert.equal(a.addStroke(0, [i, i]), true);
    }
    assert.equal(a.addStroke(0, [1, 1]), false);
    const b = new SheetAnswers(1);
    assert.equal(b.addStroke(0, new Array(kTestRules.maxPoints * 2 + 2).fill(1)), false);
    assert.ok(b.isBlank());
});

test('answers: the name takes ink of its own, never read, and ぜんぶけす leaves it', () => {
    const a = new SheetAnswers(2);
    assert.equal(a.addNameStroke([1, 1, 40, 2]), true);
    assert.equal(a.isBlank(), false, 'a name alone is worth keeping');
    assert.deepEqual(a.unread(), []);
    assert.deepEqual(a.writtenAll(), [{ kind: 'empty' }, { kind: 'empty' }]);
    a.addStroke(0, [0, 0, 5, 5]);
    a.eraseAll();
    assert.deepEqual(a.name, [[1, 1, 40, 2]]);
    a.eraseName();
    assert.ok(a.isBlank());
    for (let i = 0; i < kMaxNameStrokes; ++i) {
        assert.equal(a.addNameStroke([i, i]), true);
    }
    assert.equal(a.addNameStroke([1, 1]), false, 'no more than a name keeps');
});

test('answers: kept and read back as they were', () => {
    const a = new SheetAnswers(4);
    a.addStroke(0, seven);
    a.setReading(0, a.toRead(0).revision, { kind: Written.number, number: 7 });
    a.addStroke(1, [1, 2, 3, 4]);
    a.setReading(1, a.toRead(1).revision, { kind: Written.unreadable });
    a.type(2, '5');
    a.addStroke(3, seven); // not read yet
    const kept = JSON.parse(JSON.stringify(a.toStored()));
    const back = SheetAnswers.fromStored(kept, 4);
    assert.deepEqual(back.writtenAll(), a.writtenAll());
    assert.deepEqual(back.unread(), [3]);
    assert.deepEqual(
        back.areas.map((x) => x.strokes),
        a.areas.map((x) => x.strokes),
    );
});

const broken = [
    ['not a list', () => ({})],
    ['another count of areas', (k) => k.slice(1)],
    [
        'an area that is not an object',
        (k) => {
            k[0] = 7;
            return k;
        },
    ],
    [
        'a stroke of odd length',
        (k) => {
            k[0].strokes[0].push(3);
            return k;
        },
    ],
    [
        'a coordinate that is not whole',
        (k) => {
            k[0].strokes[0][0] = 0.5;
            return k;
        },
    ],
    [
        'a coordinate that is text',
        (k) => {
            k[0].strokes[0][0] = '1';
            return k;
        },
    ],
    [
        'an empty stroke',
        (k) => {
            k[0].strokes.push([]);
            return k;
        },
    ],
    [
        'three typed digits',
        (k) => {
            k[1].typed = '123';
            return k;
        },
    ],
    [
        'typed digits beside ink',
        (k) => {
            k[0].typed = '1';
            return k;
        },
    ],
    [
        'a reading of three digits',
        (k) => {
            k[0].reading = { kind: 'number', number: 100 };
            return k;
        },
    ],
    [
        'a reading of nothing written',
        (k) => {
            k[2].reading = { kind: 'unreadable' };
            return k;
        },
    ],
    [
        'a reading of another kind',
        (k) => {
            k[0].reading = { kind: 'guess' };
            return k;
        },
    ],
    [
        'too many strokes',
        (k) => {
            k[0].strokes = new Array(kTestRules.maxStrokes + 1).fill([1, 1]);
            return k;
        },
    ],
];

for (const [name, breakKept] of broken) {
    test(`answers: kept answers with ${name} are not read`, () => {
        const a = new SheetAnswers(3);
        a.addStroke(0, seven);
        a.setReading(0, a.toRead(0).revision, { kind: Written.number, number: 7 });
        a.type(1, '4');
        const kept = JSON.parse(JSON.stringify(a.toStored()));
        assert.ok(
            SheetAnswers.fromStored(JSON.parse(JSON.stringify(kept)), 3),
            'the unbroken answers read',
        );
        assert.equal(SheetAnswers.fromStored(breakKept(kept), 3), null);
    });
}
