import assert from 'node:assert/strict';
import { test } from 'node:test';

import { isPracticeLink, linkName, linkTable, parsePracticeLink, practiceLink } from '../link.js';

// Spoken names as the window's table gives them, and two that would share a link.
const kButtons = [
    { index: 0, spoken: 'たし算とたし算 20問' },
    { index: 17, spoken: 'ひき算とひき算 80問' },
    { index: 21, spoken: '混合 20問' },
    { index: 25, spoken: '混合 80問' },
    { index: 40, spoken: '9+1+2 の 20問' },
    { index: 41, spoken: '12-2-2 の 45問' },
    { index: 50, spoken: 'ああ 20問' },
    { index: 51, spoken: 'ああ の 20問' },
];
const table = linkTable(kButtons);

test('link: each button has a link of its own that opens it', () => {
    assert.equal(linkName('混合 20問'), '混合-20');
    assert.equal(practiceLink('混合 20問'), '#practice/混合-20');
    assert.equal(practiceLink('9+1+2 の 20問', 3), '#practice/9+1+2-20/3');
    for (const { index, spoken } of kButtons.slice(0, 6)) {
        for (const count of [1, 2, 30]) {
            const link = practiceLink(spoken, count);
            assert.deepEqual(parsePracticeLink(link, table), { button: index, count }, link);
            // As a browser gives it back, percent-encoded.
            const encoded = `#practice/${encodeURIComponent(link.slice('#practice/'.length))}`;
            assert.deepEqual(parsePracticeLink(encoded, table), { button: index, count }, encoded);
        }
    }
});

const unknown = [
    ['no hash', ''],
    ['another hash', '#print'],
    ['no name', '#practice/'],
    ['a name of no button', '#practice/混合-25'],
    ['a name two buttons would share', '#practice/ああ-20'],
    ['a count of none', '#practice/混合-20/0'],
    ['a count of four digits', '#practice/混合-20/1000'],
    ['a count that is not a number', '#practice/混合-20/abc'],
    ['a broken percent sign', '#practice/%E6%B7'],
    ['a link cut short', '#practice/混'],
];

for (const [name, hash] of unknown) {
    test(`link: ${name} opens nothing`, () => {
        assert.equal(parsePracticeLink(hash, table), null);
    });
}

test('link: a link that names no button is still a practice link', () => {
    assert.equal(isPracticeLink('#practice/nothing'), true);
    assert.equal(isPracticeLink('#other'), false);
    assert.equal(isPracticeLink(undefined), false);
});
