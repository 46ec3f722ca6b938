// The page's calls to the core, which runs in a worker (worker.js): each of
// CoreService's methods (core-service.js) is a method of the same name here,
// typed from it and carried by comlink, with an AbortSignal to cancel it and
// its own progress in place of the service's callback.
//
// The core answers one call at a time and cannot be interrupted, so a
// cancelled call ends its worker, and with it every call still waiting
// there; a fresh worker starts at once from the workbook's last saved state.
// So does one after a failure that may have left the core unusable (out of
// memory) or a worker that died. Every worker is opened first, with the
// seed, the words and the saved state, and hands back each new state.
import { proxy, wrap } from './comlink.mjs';
import { cancelled } from './cancellation.js';
import { WordedFailure } from './failure.js';

/** @typedef {import('./horomi-core.mjs').PageMessages} PageMessages */
/** @typedef {import('./horomi-core.mjs').PressAnswer} PressAnswer */
/**
 * @typedef {{ kind: 'planned', pages: number }
 *     | { kind: 'pressed', answer: PressAnswer }
 *     | { kind: 'pages', items: Int32Array<ArrayBuffer> }} PressProgress
 */
/**
 * @typedef {object} PressRequest
 * @property {number} button      the button's place in the core's table
 * @property {string} countText   the count box's text as it stands
 * @property {boolean} answerKeys
 * @property {string} paper       a paper's key
 * @property {number} chunkPages  pages of pictures a progress message holds
 */
/** @typedef {import('./horomi-core.mjs').PracticeSheet} PracticeSheet */
/** @typedef {import('./horomi-core.mjs').PracticeMarks} PracticeMarks */
/** @typedef {import('./horomi-core.mjs').WrittenAnswer} WrittenAnswer */
/** @typedef {{ kind: 'number', number: number } | { kind: 'unreadable' }} InkReading */
/**
 * A marked sheet for its result's code: button the index of the button that
 * made it (63 for none), seat the pupil's 出席番号, date the pupil's local day.
 * @typedef {object} ResultRequest
 * @property {{ rows: number, columns: number, slots: number[][] }} sheet
 * @property {WrittenAnswer[]} written
 * @property {number} button
 * @property {number} seat
 * @property {number} elapsedMs
 * @property {{ year: number, month: number, day: number }} date
 */
/** @typedef {import('./core-service.js').CoreService} CoreService */
/** @typedef {import('./core-service.js').CallFailure} CallFailure */
/** @typedef {Exclude<keyof CoreService, 'open'>} CallName */
/**
 * What a call of the service's hands its callback, if it takes one.
 * @template {CallName} K
 * @typedef {Parameters<CoreService[K]>[1] extends ((progress: infer P) => unknown) | undefined ? P : never} ProgressOf
 */
/**
 * @template {CallName} K
 * @typedef {object} CallOptions
 * @property {AbortSignal} [signal]
 * @property {(progress: ProgressOf<K>) => void} [onProgress]
 */
/**
 * The service's calls as the page makes them, and ready(), which settles
 * once a worker's core is ready (at once when one is).
 * @typedef {{ [K in CallName]: (request: Parameters<CoreService[K]>[0], options?: CallOptions<K>)
 *     => ReturnType<CoreService[K]> } & { ready(): Promise<void> }} CoreWorker
 */
/**
 * A call on its way, ended once: by its answer, its cancel or its worker's end.
 * @typedef {object} Waiting
 * @property {Worker} worker
 * @property {(error: unknown) => void} fail
 */
/**
 * @typedef {object} Current
 * @property {Worker} worker
 * @property {import('./comlink.mjs').Remote<CoreService>} remote
 * @property {Promise<void>} opened
 * @property {boolean} isOpen
 */

/**
 * @param {unknown} error
 * @returns {error is CallFailure}
 */
function isCallFailure(error) {
    return (
        typeof error === 'object' &&
        error !== null &&
        'failure' in error &&
        typeof error.failure === 'string'
    );
}

class Bridge {
    /** @type {() => Worker} */
    #create;
    /** @type {{ seed: string, messages: PageMessages }} */
    #open;
    #state = '';
    /** @type {Set<Waiting>} */
    #waiting = new Set();
    /** @type {Current | null} */
    #current = null;

    /**
     * @param {() => Worker} create
     * @param {{ seed: string, messages: PageMessages }} open
     */
    constructor(create, open) {
        this.#create = create;
        this.#open = open;
    }

    /** @returns {Promise<void>} */
    ready() {
        return this.#worker().opened;
    }

    /**
     * @param {CallName} name
     * @param {unknown} request
     * @param {CallOptions<CallName>} [options]
     * @returns {Promise<unknown>}
     */
    call(name, request, { signal, onProgress } = {}) {
        if (signal?.aborted) {
            return Promise.reject(cancelled());
        }
        const { worker, remote } = this.#worker();
        // The request is the one the page's types gave the call of that name.
        const method = /** @type {(request: unknown, onProgress?: unknown) => Promise<unknown>} */ (
            /** @type {unknown} */ (remote[name])
        );
        return this.#send(worker, signal, (call) =>
            method(
                request,
                onProgress &&
                    proxy((/** @type {any} */ progress) => {
                        if (!this.#waiting.has(call)) {
                            return; // of a call already ended
                        }
                        try {
                            onProgress(progress);
                        } catch (error) {
                            // The page could not take it (out of memory): the call has
                            // failed, and the work behind it is wanted no more.
                            call.fail(error);
                            this.#lose(worker, cancelled());
                        }
                    }),
            ),
        );
    }

    /** @returns {Current} */
    #worker() {
        if (!this.#current) {
            const worker = this.#create();
            worker.addEventListener('error', (event) => {
                event.preventDefault();
                this.#lose(worker, new WordedFailure(this.#open.messages.workStopped));
            });
            /** @type {Current} */
            const current = {
                worker,
                remote: wrap(worker),
                opened: Promise.resolve(),
                isOpen: false,
            };
            this.#current = current;
            const keepState = proxy((/** @type {string} */ state) => {
                if (worker === this.#current?.worker) {
                    // not a worker given up
                    this.#state = state;
                }
            });
            current.opened = this.#send(worker, undefined, () =>
                current.remote.open({ ...this.#open, state: this.#state }, keepState),
            ).then(() => {
                current.isOpen = true;
            });
            current.opened.catch(() => {}); // the calls behind it say so
        }
        return this.#current;
    }

    /**
     * What send's call answers, unless it is cancelled or its worker ends
     * first. A failure the service worded rejects as a WordedFailure.
     * @template T
     * @param {Worker} worker
     * @param {AbortSignal | undefined} signal
     * @param {(call: Waiting) => Promise<T>} send
     * @returns {Promise<T>}
     */
    #send(worker, signal, send) {
        return new Promise((resolve, reject) => {
            const end = () => {
                signal?.removeEventListener('abort', abort);
                return this.#waiting.delete(call);
            };
            /** @type {Waiting} */
            const call = {
                worker,
                fail: (error) => {
                    if (end()) {
                        reject(error);
                    }
                },
            };
            const abort = () => {
                call.fail(cancelled());
                this.#lose(worker, cancelled());
            };
            signal?.addEventListener('abort', abort, { once: true });
            this.#waiting.add(call);
            send(call).then(
                (value) => {
                    if (end()) {
                        resolve(value);
                    }
                },
                (error) => {
                    const worded = isCallFailure(error);
                    call.fail(worded ? new WordedFailure(error.failure) : error);
                    if (!worded || error.broken) {
                        this.#lose(worker, cancelled());
                    }
                },
            );
        });
    }

    /**
     * Ends worker and every call still waiting there, which reject with
     * failure; a fresh worker starts from the last saved state when this one
     * had opened (one that never opened is tried again at the next call).
     * @param {Worker} worker
     * @param {unknown} failure
     */
    #lose(worker, failure) {
        if (worker !== this.#current?.worker) {
            return;
        }
        const wasOpen = this.#current.isOpen;
        this.#current = null;
        worker.terminate();
        for (const call of this.#waiting) {
            if (call.worker === worker) {
                call.fail(failure);
            }
        }
        if (wasOpen) {
            this.#worker();
        }
    }
}

/**
 * The core in a worker that create starts (running worker.js), opened with
 * open on every worker.
 * @param {() => Worker} create
 * @param {{ seed: string, messages: PageMessages }} open
 * @returns {CoreWorker}
 */
export function connectCore(create, open) {
    const bridge = new Bridge(create, open);
    const ready = () => bridge.ready();
    return /** @type {CoreWorker} */ (
        new Proxy(
            {},
            {
                get(_, name) {
                    if (name === 'ready') {
                        return ready;
                    }
                    // Not a call: nor a promise, which await would take it for.
                    if (typeof name !== 'string' || name === 'then') {
                        return undefined;
                    }
                    return (
                        /** @type {unknown} */ request,
                        /** @type {CallOptions<CallName>} */ options,
                    ) => bridge.call(/** @type {CallName} */ (name), request, options);
                },
            },
        )
    );
}
