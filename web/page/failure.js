// What the page and its worker tell the user when something throws: their
// own failures are worded by the core's table (PageMessages, handed over as
// site data), and which errors mean the browser ran out of memory is decided
// here only.

/** A failure whose message is already as the message box shows it. */
export class WordedFailure extends Error {
    /**
     * @param {string} message
     * @param {{ fatal?: boolean }} [options]  fatal: the core may be unusable after it
     */
    constructor(message, { fatal = false } = {}) {
        super(message);
        this.fatal = fatal;
    }
}

/**
 * @param {unknown} error
 * @returns {boolean}
 */
export function isOutOfMemory(error) {
    // A trap such as "memory access out of bounds" is a fault of ours, not
    // a shortage: only what says it could not get memory counts.
    return (
        error instanceof RangeError ||
        /out of memory|\bOOM\b|enlarge memory|allocate memory/i.test(String(error))
    );
}

/**
 * The message box's text of a thrown error.
 * @param {unknown} error
 * @param {import('./horomi-core.mjs').PageMessages} messages
 * @returns {string}
 */
export function failureText(error, messages) {
    if (error instanceof WordedFailure) {
        return error.message;
    }
    if (isOutOfMemory(error)) {
        return messages.outOfMemory;
    }
    console.error(error); // for whoever looks into it; the user reads ours
    return messages.unexpected;
}
