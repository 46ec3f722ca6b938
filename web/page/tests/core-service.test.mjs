// The worker's side against a scripted core: what a press hands the page, in
// order, which failures say that the core may be unusable, and calls taken
// one at a time.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { CoreService } from '../core-service.js';
import { messages, scriptedCore } from './scripted-core.mjs';

// A service over a scripted core, opened with `state` unless that is null;
// `said` holds what it handed the page: progress and saved states.
async function serve(options = {}, state = '') {
    const { core, workbooks } = scriptedCore(options);
    const said = [];
    const service = new CoreService(async () => core);
    if (state !== null) {
        await service.open({ seed: '7', state, messages }, (saved) => said.push({ state: saved }));
    }
    return { service, said, workbooks };
}

const pressRequest = (paper = 'A4') => ({
    button: 0,
    countText: '2',
    answerKeys: true,
    paper,
    chunkPages: 2,
});

test('a press plans, saves the state, and hands over its pages in chunks before its answer', async () => {
    const { service, said } = await serve({ pages: 3 });
    const answer = await service.press(pressRequest(), (progress) => said.push(progress));
    assert.deepEqual(
        said.map((s) => s.kind ?? 'state'),
        ['planned', 'state', 'pressed', 'pages', 'pages'],
    );
    assert.equal(said[0].pages, 4, 'two sheets with their keys');
    assert.equal(said[1].state, 'state of 7 after 1 presses');
    assert.deepEqual(
        said.filter((s) => s.kind === 'pages').map((s) => s.items.length),
        [12, 6],
    );
    assert.deepEqual(answer, { ok: true, message: '', pages: 3, countText: '1' });
});

test('a refused press is an answer, not a failure', async () => {
    const { service } = await serve();
    assert.deepEqual(await service.press(pressRequest('A3')), {
        ok: false,
        message: '用紙 A3 はありません.',
        pages: 0,
        countText: '1',
    });
});

test('failures: worded by the core or by the page, and whether the core may be unusable after them', async (t) => {
    const sheet = { rows: 1, columns: 1, slots: [[1, 11, 1, 11, 1, 13]] };
    const cases = [
        [
            'the core refuses a PDF',
            {},
            '',
            (s) => s.pdf('A4'),
            { failure: '印刷するシートがありません.', broken: false },
        ],
        [
            'a chunk the core cannot read',
            { pages: 3, failAt: 2 },
            '',
            (s) => s.press(pressRequest()),
            { failure: 'oom.', broken: true },
        ],
        [
            'a call before open',
            {},
            null,
            (s) => s.press(pressRequest()),
            { failure: '', broken: true },
        ],
        [
            'a sheet the core makes no marks of',
            {},
            '',
            (s) => s.markPractice({ sheet, written: [{ kind: 'empty' }], elapsedMs: 0 }),
            { failure: 'unexpected.', broken: true },
        ],
        [
            'a page callback that fails',
            {},
            '',
            (s) => s.press(pressRequest(), () => Promise.reject(new RangeError('x'))),
            { failure: 'oom.', broken: true },
        ],
    ];
    for (const [name, options, state, call, expected] of cases) {
        await t.test(name, async () => {
            const { service } = await serve(options, state);
            await assert.rejects(call(service), (error) => {
                assert.deepEqual(error, expected);
                return true;
            });
        });
    }
});

test('calls run one at a time, in the order they came, a failed one not stopping the next', async () => {
    const { service } = await serve();
    const order = [];
    let release;
    const held = new Promise((resolve) => {
        release = resolve;
    });
    const press = service
        .press(pressRequest(), (progress) => (progress.kind === 'planned' ? held : undefined))
        .then(() => order.push('press'));
    const refused = service.pdf('A4').catch(() => order.push('pdf refused'));
    const step = service.stepCount({ text: '9', delta: 1 }).then((text) => order.push(text));
    await new Promise((resolve) => setTimeout(resolve, 10));
    assert.deepEqual(order, [], 'nothing runs while the press waits for the page');
    release();
    await Promise.all([press, refused, step]);
    assert.deepEqual(order, ['press', 'pdf refused', '10']);
});

test('open restores the saved state, and starts afresh from one that does not restore', async () => {
    const good = await serve({}, 'good');
    assert.equal(good.workbooks.length, 1);
    assert.equal(good.workbooks[0].restored, 'good');
    const broken = await serve({}, 'broken');
    assert.equal(broken.workbooks.length, 2);
    assert.equal(broken.workbooks[0].deleted, true);
    assert.equal(broken.workbooks[1].restored, null);
    assert.equal(await broken.service.stepCount({ text: '1', delta: 1 }), '2');
});
