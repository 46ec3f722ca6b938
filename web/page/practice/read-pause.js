// When an answer area's strokes are read: after a short pause in writing,
// or at once when writing moves to another area, or when the sheet is
// marked. One area waits at a time, as one stroke is written at a time.

export const kReadPauseMs = 600;

// read(area) is called once per wait. The timer functions are the window's
// unless a test gives its own.
export class ReadPause {
    /**
     * @param {object} options
     * @param {(area: number) => void} options.read
     * @param {number} [options.pauseMs]
     * @param {(run: () => void, ms: number) => any} [options.setTimer]
     * @param {(timer: any) => void} [options.clearTimer]
     */
    constructor({
        read,
        pauseMs = kReadPauseMs,
        setTimer = setTimeout,
        clearTimer = clearTimeout,
    }) {
        this.read = read;
        this.pauseMs = pauseMs;
        // Called apart from the window they belong to, as the browser's own
        // timer functions may not be.
        this.setTimer = (/** @type {() => void} */ run, /** @type {number} */ ms) =>
            setTimer(run, ms);
        this.clearTimer = (/** @type {any} */ timer) => clearTimer(timer);
        this.waiting = -1; // the area whose strokes wait to be read
        /** @type {any} */
        this.timer = null;
    }

    // A stroke begins in area: another area's wait ends in its reading; the
    // same area's wait is put off until this stroke ends.
    /** @param {number} area */
    strokeStarted(area) {
        if (this.waiting >= 0 && this.waiting !== area) {
            this.flush();
        }
        this.stopTimer();
        this.waiting = area;
    }

    // A stroke in area ended (or was withdrawn): the pause starts again.
    /** @param {number} area */
    strokeEnded(area) {
        if (this.waiting >= 0 && this.waiting !== area) {
            this.flush();
        }
        this.stopTimer();
        this.waiting = area;
        this.timer = this.setTimer(() => {
            this.timer = null;
            this.flush();
        }, this.pauseMs);
    }

    // Reads the waiting area now, if any (before marking, or leaving a part).
    flush() {
        this.stopTimer();
        const area = this.waiting;
        this.waiting = -1;
        if (area >= 0) {
            this.read(area);
        }
    }

    // The area was erased (or the sheet closed): nothing waits to be read.
    /** @param {number} [area] */
    forget(area = this.waiting) {
        if (area === this.waiting) {
            this.stopTimer();
            this.waiting = -1;
        }
    }

    stopTimer() {
        if (this.timer !== null) {
            this.clearTimer(this.timer);
            this.timer = null;
        }
    }
}
