import assert from 'node:assert/strict';
import { test } from 'node:test';

import { ReadPause } from '../read-pause.js';

// A scripted timer: tick(ms) fires what is due.
function scripted() {
    const reads = [];
    let now = 0;
    const timers = new Map();
    let next = 1;
    const pause = new ReadPause({
        read: (area) => reads.push(`${area}@${now}`),
        pauseMs: 500,
        setTimer: (fn, ms) => {
            timers.set(next, { fn, at: now + ms });
            return next++;
        },
        clearTimer: (id) => timers.delete(id),
    });
    const tick = (ms) => {
        now += ms;
        for (const [id, t] of [...timers]) {
            if (t.at <= now) {
                timers.delete(id);
                t.fn();
            }
        }
    };
    return { pause, reads, tick, pending: () => timers.size };
}

const cases = [
    {
        name: 'a pause after the last stroke reads the area',
        steps: (p, tick) => {
            p.strokeStarted(0);
            tick(100);
            p.strokeEnded(0);
            tick(499);
            tick(1);
        },
        reads: ['0@600'],
    },
    {
        name: 'a stroke begun within the pause puts the reading off',
        steps: (p, tick) => {
            p.strokeStarted(0);
            p.strokeEnded(0);
            tick(400);
            p.strokeStarted(0);
            tick(400);
            p.strokeEnded(0);
            tick(500);
        },
        reads: ['0@1300'],
    },
    {
        name: 'writing in another area reads the first at once',
        steps: (p, tick) => {
            p.strokeStarted(0);
            p.strokeEnded(0);
            tick(100);
            p.strokeStarted(1);
            tick(100);
            p.strokeEnded(1);
            tick(500);
        },
        reads: ['0@100', '1@700'],
    },
    {
        name: 'flush reads what waits, once',
        steps: (p, tick) => {
            p.strokeStarted(3);
            p.strokeEnded(3);
            tick(10);
            p.flush();
            p.flush();
            tick(1000);
        },
        reads: ['3@10'],
    },
    {
        name: 'an erased area is not read',
        steps: (p, tick) => {
            p.strokeStarted(2);
            p.strokeEnded(2);
            p.forget(2);
            tick(1000);
            p.forget(5);
        },
        reads: [],
    },
    {
        name: 'forgetting another area leaves the waiting one',
        steps: (p, tick) => {
            p.strokeStarted(2);
            p.strokeEnded(2);
            p.forget(4);
            tick(500);
        },
        reads: ['2@500'],
    },
];

for (const c of cases) {
    test(`read pause: ${c.name}`, () => {
        const { pause, reads, tick, pending } = scripted();
        c.steps(pause, tick);
        assert.deepEqual(reads, c.reads);
        assert.equal(pending(), 0, 'a timer is left running');
    });
}
