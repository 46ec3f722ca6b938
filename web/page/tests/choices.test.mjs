import assert from 'node:assert/strict';
import { test } from 'node:test';

import { readChoices } from '../choices.js';

test('stored choices: what reads as a choice is kept, the rest is the default', () => {
    const defaults = { paper: 'A4', answerKeys: false, preview: false };
    const isPaper = (key) => ['A4', 'B5', 'Letter'].includes(key);
    const rows = [
        ['nothing stored', null, defaults],
        ['not JSON', '}{"', defaults],
        ['null', 'null', defaults],
        ['a bare word', '"A5"', defaults],
        [
            'everything',
            '{"paper":"B5","answerKeys":true,"preview":true}',
            { paper: 'B5', answerKeys: true, preview: true },
        ],
        [
            'an unknown paper',
            '{"paper":"A3","answerKeys":true,"preview":true}',
            { paper: 'A4', answerKeys: true, preview: true },
        ],
        ['a paper that is no text', '{"paper":["B5"]}', defaults],
        [
            'boxes that are no yes or no',
            '{"paper":"Letter","answerKeys":"yes","preview":1}',
            { ...defaults, paper: 'Letter' },
        ],
    ];
    for (const [name, text, expected] of rows) {
        assert.deepEqual(readChoices(text, defaults, isPaper), expected, name);
    }
});

test('stored choices: the practice box is read where the page has it', () => {
    const defaults = { paper: 'A4', answerKeys: false, preview: false, practice: false };
    const isPaper = (key) => key === 'A4';
    assert.deepEqual(readChoices('{"practice":true}', defaults, isPaper), {
        ...defaults,
        practice: true,
    });
    assert.deepEqual(readChoices('{"practice":"yes"}', defaults, isPaper), defaults);
    assert.deepEqual(
        readChoices('{"paper":"A4","answerKeys":true,"preview":false}', defaults, isPaper),
        { ...defaults, answerKeys: true },
        'kept before the box was there',
    );
});
