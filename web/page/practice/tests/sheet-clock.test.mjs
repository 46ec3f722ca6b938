import assert from 'node:assert/strict';
import { test } from 'node:test';

import { SheetClock } from '../sheet-clock.js';

test('sheet clock: counts while running and the page is visible, from where it was kept', () => {
    let now = 1000;
    const clock = new SheetClock(5000, () => now);
    assert.equal(clock.elapsed(), 5000);
    const listeners = [];
    const document = {
        visibilityState: 'visible',
        addEventListener: (type, fn) => listeners.push(fn),
        removeEventListener: () => listeners.pop(),
    };
    const unfollow = clock.followVisibility(document);
    now += 2000;
    assert.equal(clock.elapsed(), 7000);
    document.visibilityState = 'hidden';
    listeners[0]();
    now += 60_000;  // asleep in a bag
    assert.equal(clock.elapsed(), 7000);
    document.visibilityState = 'visible';
    listeners[0]();
    now += 500;
    assert.equal(clock.elapsed(), 7500);
    clock.start();  // already running: changes nothing
    clock.stop();
    assert.equal(clock.elapsed(), 7500);
    clock.start();
    now -= 500;  // a clock that steps back counts nothing
    clock.stop();
    assert.equal(clock.elapsed(), 7500);
    unfollow();
    assert.equal(listeners.length, 0);
});
