// The time a sheet takes: counted while the view is shown and the page is
// visible, kept across reloads as the milliseconds counted so far. A tab
// put to sleep, or a tablet left on the table with the app sent away, does
// not count.

export class SheetStopwatch {
    // now(): milliseconds of a steady clock (performance.now), a seam for tests.
    constructor(elapsedMs = 0, now = () => performance.now()) {
        this.counted = elapsedMs;
        this.since = null;
        this.now = now;
    }

    get running() {
        return this.since !== null;
    }

    start() {
        if (this.since === null) {
            this.since = this.now();
        }
    }

    stop() {
        if (this.since !== null) {
            this.counted += Math.max(0, this.now() - this.since);
            this.since = null;
        }
    }

    elapsed() {
        return this.counted + (this.since === null ? 0 : Math.max(0, this.now() - this.since));
    }

    /**
     * Runs while document is visible: returns the function that stops watching.
     * @param {Pick<Document, 'visibilityState' | 'addEventListener' | 'removeEventListener'>} document
     */
    followVisibility(document) {
        const follow = () => (document.visibilityState === 'hidden' ? this.stop() : this.start());
        document.addEventListener('visibilitychange', follow);
        follow();
        return () => document.removeEventListener('visibilitychange', follow);
    }
}
