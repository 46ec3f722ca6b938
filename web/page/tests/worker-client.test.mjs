// The worker client against a scripted worker: each call its own answer and
// progress, cancelling, and a fresh worker from the saved state whenever the
// old one is given up.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { WordedFailure } from '../failure.js';
import { isCancelled } from '../cancellation.js';
import { CoreWorker } from '../worker-client.js';

const messages = { outOfMemory: 'oom.', picturesNotLoaded: 'pics.', workStopped: 'stopped.', unexpected: 'unexpected.' };

// A worker that keeps what it was sent and says what the test tells it to.
class ScriptedWorker extends EventTarget {
    sent = [];
    terminated = false;
    postMessage(message) {
        this.sent.push(message);
    }
    terminate() {
        this.terminated = true;
    }
    say(data) {
        this.dispatchEvent(new MessageEvent('message', { data }));
    }
    die() {
        const event = new Event('error', { cancelable: true });
        this.dispatchEvent(event);
        return event.defaultPrevented;
    }
    call(method) {
        return this.sent.find((message) => message.method === method);
    }
}

function client() {
    const workers = [];
    const core = new CoreWorker(() => {
        const worker = new ScriptedWorker();
        workers.push(worker);
        return worker;
    }, { seed: '42', messages });
    return { core, workers };
}

async function opened() {
    const made = client();
    const ready = made.core.ready();
    made.workers[0].say({ id: made.workers[0].call('open').id, result: null });
    await ready;
    return made;
}

test('a worker opens with the seed, the words and no state, once', async () => {
    const { core, workers } = await opened();
    await core.ready();
    assert.equal(workers.length, 1);
    assert.deepEqual(workers[0].call('open').args, { seed: '42', messages, state: '' });
});

test('each call gets its own answer and progress, whatever order they come in', async () => {
    const { core, workers } = await opened();
    const worker = workers[0];
    const progress = [];
    const press = core.press({ button: 3 }, { onProgress: (p) => progress.push(p) });
    const step = core.stepCount('9', 1);
    const [pressCall, stepCall] = worker.sent.slice(1);
    assert.notEqual(pressCall.id, stepCall.id);
    assert.deepEqual(stepCall.args, { text: '9', delta: 1 });
    worker.say({ id: stepCall.id, result: '10' });
    worker.say({ id: pressCall.id, progress: { kind: 'planned', pages: 2 } });
    worker.say({ id: stepCall.id, progress: { kind: 'stray' } });
    worker.say({ id: pressCall.id, result: { ok: true } });
    assert.equal(await step, '10');
    assert.deepEqual(await press, { ok: true });
    assert.deepEqual(progress, [{ kind: 'planned', pages: 2 }]);
});

test('a failure the core worded rejects its call only; the worker stays', async () => {
    const { core, workers } = await opened();
    const pdf = core.pdf('A4');
    workers[0].say({ id: workers[0].call('pdf').id, error: '印刷するシートがありません.', broken: false });
    await assert.rejects(pdf, (error) => error instanceof WordedFailure && error.message === '印刷するシートがありません.');
    assert.equal(workers[0].terminated, false);
    assert.equal(workers.length, 1);
});

test('cancelling ends the worker and its waiting calls; a fresh one opens from the saved state', async () => {
    const { core, workers } = await opened();
    const controller = new AbortController();
    const press = core.press({ button: 0 }, { signal: controller.signal });
    const step = core.stepCount('1', 1);
    workers[0].say({ id: workers[0].call('press').id, state: 'after the press' });
    controller.abort();
    await assert.rejects(press, isCancelled);
    await assert.rejects(step, isCancelled);
    assert.equal(workers[0].terminated, true);
    assert.equal(workers.length, 2, 'a fresh worker, ready for the next press');
    assert.equal(workers[1].call('open').args.state, 'after the press');
    workers[0].say({ id: workers[0].call('press').id, result: { ok: true } });  // ignored
    const next = core.stepCount('5', -1);
    workers[1].say({ id: workers[1].call('open').id, result: null });
    workers[1].say({ id: workers[1].call('stepCount').id, result: '4' });
    assert.equal(await next, '4');
});

test('a signal aborted before the call sends nothing', async () => {
    const { core, workers } = await opened();
    await assert.rejects(core.pdf('A4', { signal: AbortSignal.abort() }), isCancelled);
    assert.equal(workers[0].sent.length, 1);
});

test('after a failure that may leave the core unusable, and after a page that cannot take a progress, a fresh worker starts', async (t) => {
    const cases = [
        ['the worker says its core is broken', (worker, id) => worker.say({ id, error: 'oom.', broken: true }), 'oom.'],
        ['the page cannot take a progress', (worker, id) => worker.say({ id, progress: { kind: 'pages' } }), 'no room'],
    ];
    for (const [name, fail, message] of cases) {
        await t.test(name, async () => {
            const { core, workers } = await opened();
            const press = core.press({ button: 1 }, {
                onProgress: () => {
                    throw new RangeError('no room');
                },
            });
            fail(workers[0], workers[0].call('press').id);
            await assert.rejects(press, (error) => error.message === message);
            assert.equal(workers[0].terminated, true);
            assert.equal(workers.length, 2);
        });
    }
});

test('a worker that dies fails its calls as stopped work; one that never opened is tried again at the next call', async () => {
    const { core, workers } = client();
    const ready = core.ready();
    assert.equal(workers[0].die(), true, 'the browser is not left to report it');
    await assert.rejects(ready, (error) => error.message === 'stopped.');
    assert.equal(workers.length, 1, 'no fresh worker for one that never opened');
    const step = core.stepCount('1', 1);
    assert.equal(workers.length, 2);
    workers[1].say({ id: workers[1].call('open').id, result: null });
    await core.ready();
    workers[1].die();
    await assert.rejects(step, (error) => error.message === 'stopped.');
    assert.equal(workers.length, 3, 'an opened worker that died is replaced at once');
});
