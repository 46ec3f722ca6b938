// The worker's side against a scripted core: what a press sends, in order,
// and which failures say that the core may be unusable.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { CoreService } from '../core-service.js';

const messages = { outOfMemory: 'oom.', picturesNotLoaded: 'pics.', workStopped: 'stopped.', unexpected: 'unexpected.' };

// A core whose workbook made `pages` pages of one item each; pageItems fails
// from page `failAt` on.
function scriptedCore({ pages = 3, failAt = Infinity, goodState = 'good' } = {}) {
    const workbooks = [];
    class Workbook {
        constructor(seed) {
            this.seed = seed;
            this.restored = null;
            workbooks.push(this);
        }
        restoreState(state) {
            this.restored = state;
            return state === goodState;
        }
        saveState() {
            return `state of ${this.seed}`;
        }
        press(button, countText, answerKeys, paper) {
            return paper === 'A4'
                ? { ok: true, message: '', pages, countText: '1' }
                : { ok: false, message: `用紙 ${paper} はありません.`, pages: 0, countText: '1' };
        }
        pageItems(first, count) {
            if (first >= failAt) {
                return { items: new Int32Array(0), message: 'oom.' };
            }
            return { items: Int32Array.from({ length: count * 6 }, (_, i) => (i % 6 === 0 ? 1 : first)), message: '' };
        }
        pdf() {
            return { bytes: new Uint8Array(0), message: '印刷するシートがありません.' };
        }
        markPractice() {
            return null;  // a sheet it makes no marks of
        }
        delete() {
            this.deleted = true;
        }
    }
    const core = {
        Workbook,
        plannedPages: (text, answerKeys) => (Number(text) || 0) * (answerKeys ? 2 : 1),
        stepCountText: (text, delta) => String(Number(text) + delta),
    };
    return { core, workbooks };
}

async function serve(options, ...calls) {
    const { core, workbooks } = scriptedCore(options);
    const sent = [];
    const service = new CoreService(async () => core, (message, transfer) => sent.push({ message, transfer }));
    for (const call of calls) {
        await service.handle(call);
    }
    return { sent, workbooks };
}

const open = (state = '') => ({ id: 1, method: 'open', args: { seed: '7', state, messages } });
const press = (paper = 'A4') => ({
    id: 2, method: 'press', args: { button: 0, countText: '2', answerKeys: true, paper, chunkPages: 2 },
});

test('a press plans, saves the state, and sends its pages in chunks before its answer', async () => {
    const { sent } = await serve({ pages: 3 }, open(), press());
    const kinds = sent.map(({ message }) => message.progress?.kind ?? Object.keys(message).filter((k) => k !== 'id')[0]);
    assert.deepEqual(kinds, ['result', 'planned', 'state', 'pressed', 'pages', 'pages', 'result']);
    assert.equal(sent[1].message.progress.pages, 4, 'two sheets with their keys');
    assert.equal(sent[2].message.state, 'state of 7');
    const chunks = sent.filter(({ message }) => message.progress?.kind === 'pages');
    assert.deepEqual(chunks.map(({ message }) => message.progress.items.length), [12, 6]);
    assert.ok(chunks.every(({ message, transfer }) => transfer[0] === message.progress.items.buffer),
        'each chunk handed over, not copied');
});

test('a refused press is an answer, not a failure', async () => {
    const { sent } = await serve({}, open(), press('A3'));
    const last = sent.at(-1).message;
    assert.deepEqual(last, { id: 2, result: { ok: false, message: '用紙 A3 はありません.', pages: 0, countText: '1' } });
});

test('failures: worded by the core or by the page, and whether the core may be unusable after them', async (t) => {
    const cases = [
        ['the core refuses a PDF', {}, [open(), { id: 3, method: 'pdf', args: { paper: 'A4' } }],
            { error: '印刷するシートがありません.', broken: false }],
        ['a chunk the core cannot read', { pages: 3, failAt: 2 }, [open(), press()], { error: 'oom.', broken: true }],
        ['a call before open', {}, [press()], { error: '', broken: true }],
        ['a sheet the core makes no marks of', {}, [open(), { id: 5, method: 'markPractice',
            args: { sheet: { rows: 1, columns: 1, slots: [[1, 11, 1, 11, 1, 13]] }, written: [{ kind: 'empty' }], elapsedMs: 0 } }],
        { error: 'unexpected.', broken: true }],
        ['a method there is none of', {}, [open(), { id: 4, method: 'toString', args: {} }], { error: 'stopped.', broken: true }],
    ];
    for (const [name, options, calls, expected] of cases) {
        await t.test(name, async () => {
            const { sent } = await serve(options, ...calls);
            const { id, ...last } = sent.at(-1).message;
            assert.deepEqual(last, expected);
            assert.equal(id, calls.at(-1).id);
        });
    }
});

test('open restores the saved state, and starts afresh from one that does not restore', async () => {
    const good = await serve({}, open('good'));
    assert.equal(good.workbooks.length, 1);
    assert.equal(good.workbooks[0].restored, 'good');
    const broken = await serve({}, open('broken'));
    assert.equal(broken.workbooks.length, 2);
    assert.equal(broken.workbooks[0].deleted, true);
    assert.equal(broken.workbooks[1].restored, null);
    assert.deepEqual(broken.sent.at(-1).message, { id: 1, result: null });
});
