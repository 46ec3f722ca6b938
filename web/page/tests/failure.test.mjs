import assert from 'node:assert/strict';
import { test } from 'node:test';

import { WordedFailure, failureText } from '../failure.js';

test('what the user reads of a thrown error', (t) => {
    const messages = {
        outOfMemory: 'oom.',
        picturesNotLoaded: 'pics.',
        workStopped: 'stopped.',
        unexpected: 'unexpected.',
    };
    t.mock.method(console, 'error', () => {});
    const rows = [
        ['our own words', new WordedFailure('用紙 A3 はありません.'), '用紙 A3 はありません.'],
        [
            'an allocation the engine refused',
            new RangeError('Array buffer allocation failed'),
            'oom.',
        ],
        [
            "the module's memory that cannot grow",
            new Error('Aborted(Cannot enlarge memory arrays)'),
            'oom.',
        ],
        ['a WebAssembly trap', new Error('RuntimeError: unreachable'), 'unexpected.'],
        [
            'a trap that names memory',
            new Error('RuntimeError: memory access out of bounds'),
            'unexpected.',
        ],
        ['the engine out of memory', new Error('Out of memory'), 'oom.'],
        ['something thrown that is no error', 'x', 'unexpected.'],
    ];
    for (const [name, error, text] of rows) {
        assert.equal(failureText(error, messages), text, name);
    }
});
