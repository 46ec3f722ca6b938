import assert from 'node:assert/strict';
import { test } from 'node:test';

import { SheetStopwatch } from '../sheet-stopwatch.js';

test('sheet stopwatch: counts while running and the page is visible, from where it was kept', () => {
    let now = 1000;
    const stopwatch = new SheetStopwatch(5000, () => now);
    assert.equal(stopwatch.elapsed(), 5000);
    const listeners = [];
    const document = {
        visibilityState: 'visible',
        addEventListener: (type, fn) => listeners.push(fn),
        removeEventListener: () => listeners.pop(),
    };
    const unfollow = stopwatch.followVisibility(document);
    now += 2000;
    assert.equal(stopwatch.elapsed(), 7000);
    document.visibilityState = 'hidden';
    listeners[0]();
    now += 60_000; // asleep in a bag
    assert.equal(stopwatch.elapsed(), 7000);
    document.visibilityState = 'visible';
    listeners[0]();
    now += 500;
    assert.equal(stopwatch.elapsed(), 7500);
    stopwatch.start(); // already running: changes nothing
    stopwatch.stop();
    assert.equal(stopwatch.elapsed(), 7500);
    stopwatch.start();
    now -= 500; // a clock that steps back counts nothing
    stopwatch.stop();
    assert.equal(stopwatch.elapsed(), 7500);
    unfollow();
    assert.equal(listeners.length, 0);
});
