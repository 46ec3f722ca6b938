// A call the user may cancel: what it rejects with once cancelled, and a
// promise that stops waiting when its AbortSignal aborts.

/** The error a cancelled call rejects with. */
export function cancelled() {
    return new DOMException('cancelled', 'AbortError');
}

/**
 * @param {unknown} error
 * @returns {boolean}
 */
export function isCancelled(error) {
    return error instanceof DOMException && error.name === 'AbortError';
}

/**
 * The promise's outcome, or a rejection as cancelled() once signal aborts.
 * @template T
 * @param {Promise<T>} promise
 * @param {AbortSignal} signal
 * @returns {Promise<T>}
 */
export function unlessAborted(promise, signal) {
    if (signal.aborted) {
        return Promise.reject(cancelled());
    }
    return new Promise((resolve, reject) => {
        const abort = () => reject(cancelled());
        signal.addEventListener('abort', abort, { once: true });
        promise.then(resolve, reject).finally(() => signal.removeEventListener('abort', abort));
    });
}
