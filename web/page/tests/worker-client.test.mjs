// The page's calls against the worker's real side (core-service.js over a
// scripted core), each end of a message channel speaking comlink as the page
// and its worker do: each call its own answer and progress, cancelling, and
// a fresh worker from the saved state whenever the old one is given up.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';

import { expose } from '../comlink.mjs';
import { isCancelled } from '../cancellation.js';
import { CoreService } from '../core-service.js';
import { WordedFailure } from '../failure.js';
import { connectCore } from '../worker-client.js';
import { messages, scriptedCore } from './scripted-core.mjs';

// Every port of every channel, comlink's own among them, is closed once the
// tests are done, as a page's are when it goes: Node waits for open ones.
const ports = [];
globalThis.MessageChannel = class extends MessageChannel {
    constructor() {
        super();
        ports.push(this.port1, this.port2);
    }
};
after(() => ports.forEach((port) => port.close()));

// A worker whose inside is the service on the far end of a channel.
class ChannelWorker extends EventTarget {
    sent = 0;
    terminated = false;
    constructor(service) {
        super();
        const { port1, port2 } = new MessageChannel();
        this.port = port1;
        expose(service, port2);
    }
    postMessage(message, transfer) {
        this.sent += 1;
        this.port.postMessage(message, transfer);
    }
    addEventListener(type, listener, options) {
        (type === 'message' ? this.port : EventTarget.prototype).addEventListener.call(
            type === 'message' ? this.port : this,
            type,
            listener,
            options,
        );
    }
    removeEventListener(type, listener, options) {
        (type === 'message' ? this.port : EventTarget.prototype).removeEventListener.call(
            type === 'message' ? this.port : this,
            type,
            listener,
            options,
        );
    }
    start() {
        this.port.start();
    }
    terminate() {
        this.terminated = true;
        this.port.close();
    }
    die() {
        const event = new Event('error', { cancelable: true });
        this.dispatchEvent(event);
        return event.defaultPrevented;
    }
}

// A client whose every worker has a scripted core of its own; each core is
// ready once `opens` has settled.
function client({ opens = Promise.resolve(), ...options } = {}) {
    const workers = [];
    const cores = [];
    const core = connectCore(
        () => {
            const scripted = scriptedCore(options);
            cores.push(scripted);
            const worker = new ChannelWorker(
                new CoreService(() => opens.then(() => scripted.core)),
            );
            workers.push(worker);
            return worker;
        },
        { seed: '42', messages },
    );
    return { core, workers, cores };
}

async function opened(options) {
    const made = client(options);
    await made.core.ready();
    return made;
}

const pressRequest = { button: 0, countText: '2', answerKeys: false, paper: 'A4', chunkPages: 2 };
const settled = () => new Promise((resolve) => setTimeout(resolve, 20));

test('a worker opens with the seed and no state, once', async () => {
    const { core, workers, cores } = await opened();
    await core.ready();
    assert.equal(workers.length, 1);
    assert.equal(cores[0].workbooks.length, 1);
    assert.equal(cores[0].workbooks[0].seed, '42');
    assert.equal(cores[0].workbooks[0].restored, null);
});

test('each call gets its own answer and progress; pages are handed over, not copied', async () => {
    const { core, cores } = await opened({ pages: 3 });
    const progress = [];
    const press = core.press(pressRequest, { onProgress: (p) => progress.push(p) });
    const step = core.stepCount({ text: '9', delta: 1 });
    assert.deepEqual(await press, { ok: true, message: '', pages: 3, countText: '1' });
    assert.equal(await step, '10');
    assert.deepEqual(
        progress.map((p) => p.kind),
        ['planned', 'pressed', 'pages', 'pages'],
    );
    assert.deepEqual(
        progress.filter((p) => p.kind === 'pages').map((p) => p.items.length),
        [12, 6],
    );
    assert.ok(
        cores[0].chunks.every((items) => items.buffer.byteLength === 0),
        'the worker no longer holds them',
    );
});

test('a failure the core worded rejects its call only; the worker stays', async () => {
    const { core, workers } = await opened();
    await assert.rejects(
        core.pdf('A4'),
        (error) =>
            error instanceof WordedFailure && error.message === '印刷するシートがありません.',
    );
    assert.equal(await core.stepCount({ text: '1', delta: 1 }), '2');
    assert.equal(workers[0].terminated, false);
    assert.equal(workers.length, 1);
});

test('cancelling ends the worker and its waiting calls; a fresh one opens from the saved state', async () => {
    const { core, workers, cores } = await opened({ pages: 6 });
    const controller = new AbortController();
    const progress = [];
    const press = core.press(pressRequest, {
        signal: controller.signal,
        onProgress: (p) => {
            progress.push(p.kind);
            if (p.kind === 'pressed') {
                controller.abort();
            }
        },
    });
    const step = core.stepCount({ text: '1', delta: 1 });
    await assert.rejects(press, isCancelled);
    await assert.rejects(step, isCancelled);
    assert.equal(workers[0].terminated, true);
    assert.equal(workers.length, 2, 'a fresh worker, ready for the next press');
    assert.equal(await core.stepCount({ text: '5', delta: -1 }), '4');
    assert.equal(cores[1].workbooks[0].restored, 'state of 42 after 1 presses');
    await settled();
    assert.deepEqual(
        progress,
        ['planned', 'pressed'],
        'nothing of the cancelled press reaches the page',
    );
});

test('a signal aborted before the call sends nothing', async () => {
    const { core, workers } = await opened();
    const sent = workers[0].sent;
    await assert.rejects(core.pdf('A4', { signal: AbortSignal.abort() }), isCancelled);
    assert.equal(workers[0].sent, sent);
});

test('after a failure that may leave the core unusable, a fresh worker starts', async (t) => {
    const noRoom = () => {
        throw new RangeError('no room');
    };
    const cases = [
        [
            'the core cannot read its pages',
            { failAt: 0 },
            (core) => core.press(pressRequest),
            (error) => error instanceof WordedFailure && error.message === 'oom.',
        ],
        [
            'the page cannot take a progress',
            {},
            (core) => core.press(pressRequest, { onProgress: noRoom }),
            (error) => error instanceof RangeError,
        ],
        [
            'a call the worker has none of',
            {},
            (core) => core.nothing({}),
            (error) => error instanceof Error && !(error instanceof WordedFailure),
        ],
    ];
    for (const [name, options, call, failure] of cases) {
        await t.test(name, async () => {
            const { core, workers } = await opened(options);
            await assert.rejects(call(core), failure);
            assert.equal(workers[0].terminated, true);
            assert.equal(workers.length, 2);
            assert.equal(await core.stepCount({ text: '1', delta: 1 }), '2');
        });
    }
});

test('a worker that dies fails its calls as stopped work; one that never opened is tried again at the next call', async () => {
    let letOpen;
    const { core, workers } = client({
        opens: new Promise((resolve) => {
            letOpen = resolve;
        }),
    });
    const ready = core.ready();
    assert.equal(workers[0].die(), true, 'the browser is not left to report it');
    await assert.rejects(
        ready,
        (error) => error instanceof WordedFailure && error.message === 'stopped.',
    );
    assert.equal(workers.length, 1, 'no fresh worker for one that never opened');
    letOpen();
    await core.ready();
    assert.equal(workers.length, 2);
    const step = core.stepCount({ text: '1', delta: 1 });
    workers[1].die();
    await assert.rejects(step, (error) => error.message === 'stopped.');
    assert.equal(workers.length, 3, 'an opened worker that died is replaced at once');
});
