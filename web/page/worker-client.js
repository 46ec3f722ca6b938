// The page's calls to the core, which runs in a worker (worker.js): each call
// is a promise of its own, with a request id, progress for that call only,
// and an AbortSignal to cancel it.
//
// The core answers one call at a time and cannot be interrupted, so a
// cancelled call ends its worker, and with it every call still waiting
// there; a fresh worker starts at once from the workbook's last saved state.
// So does one after a failure that may have left the core unusable (out of
// memory) or a worker that died. One more kind of call is one more method
// here and one in core-service.js.
//
// The protocol, one message a step:
//   page → worker  {id, method, args}           'open' first, on every worker
//   worker → page  {id, progress}               any number, for that call
//                  {id, result} | {id, error, broken}
//                  any of them may carry {state}: the workbook's saved state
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
/**
 * @typedef {object} CallOptions
 * @property {AbortSignal} [signal]
 * @property {(progress: any) => void} [onProgress]
 */
/**
 * @typedef {object} Pending
 * @property {Worker} worker
 * @property {(value: any) => void} resolve
 * @property {(error: unknown) => void} reject
 * @property {(progress: any) => void} [onProgress]
 */

export class CoreWorker {
    /** @type {() => Worker} */
    #create;
    /** @type {{ seed: string, messages: PageMessages }} */
    #open;
    #state = '';
    #nextId = 1;
    /** @type {Map<number, Pending>} */
    #calls = new Map();
    /** @type {{ worker: Worker, opened: Promise<void>, isOpen: boolean } | null} */
    #current = null;

    /**
     * @param {() => Worker} create  starts a worker running worker.js
     * @param {{ seed: string, messages: PageMessages }} open  what every worker opens with
     */
    constructor(create, open) {
        this.#create = create;
        this.#open = open;
    }

    /**
     * Settles once a worker's core is ready: at once when one is.
     * @returns {Promise<void>}
     */
    ready() {
        return this.#worker().opened;
    }

    /**
     * A press of a button: the pages' pictures arrive as progress.
     * @param {PressRequest} request
     * @param {{ signal?: AbortSignal, onProgress?: (progress: PressProgress) => void }} [options]
     * @returns {Promise<PressAnswer>}
     */
    press(request, options) {
        return this.#call('press', request, options);
    }

    /**
     * The PDF of the last press's pages.
     * @param {string} paper
     * @param {{ signal?: AbortSignal }} [options]
     * @returns {Promise<Uint8Array<ArrayBuffer>>}
     */
    pdf(paper, options) {
        return this.#call('pdf', { paper }, options);
    }

    /**
     * The count box's text after Up (delta 1) or Down (-1).
     * @param {string} text
     * @param {number} delta
     * @param {{ signal?: AbortSignal }} [options]
     * @returns {Promise<string>}
     */
    stepCount(text, delta, options) {
        return this.#call('stepCount', { text, delta }, options);
    }

    /**
     * A press for the practice view: its sheets, or the message of its failure.
     * @param {{ button: number, countText: string, paper: string }} request
     * @returns {Promise<{ sheets: PracticeSheet[], countText: string, message?: string }>}
     */
    practicePress(request) {
        return this.#call('practicePress', request);
    }

    /**
     * The sheet of kept slots; null when the core makes no sheet of them.
     * @param {{ slots: number[][], rows: number, columns: number, paper: string }} request
     * @returns {Promise<PracticeSheet | null>}
     */
    practiceSheet(request) {
        return this.#call('practiceSheet', request);
    }

    /**
     * What an answer area's ink reads as.
     * @param {{ areaWidth: number, areaHeight: number, strokes: number[][] }} ink
     * @returns {Promise<InkReading>}
     */
    readInk(ink) {
        return this.#call('readInk', ink);
    }

    /**
     * @param {{ sheet: { rows: number, columns: number, slots: number[][] },
     *     written: WrittenAnswer[], elapsedMs: number }} request
     * @returns {Promise<PracticeMarks>}
     */
    markPractice(request) {
        return this.#call('markPractice', request);
    }

    /**
     * The code that shows a marked sheet's result to the teacher: its
     * letters, link and QR code; null when it is no result a code holds.
     * @param {ResultRequest} request
     * @returns {Promise<import('./horomi-core.mjs').ResultCode | null>}
     */
    resultCode(request) {
        return this.#call('resultCode', request);
    }

    /**
     * The missed problems of a marked sheet with their key, as a press's
     * pages: their pictures arrive as progress.
     * @param {{ slots: number[][], rows: number, columns: number, paper: string, chunkPages: number }} request
     * @param {{ signal?: AbortSignal, onProgress?: (progress: PressProgress) => void }} [options]
     * @returns {Promise<PressAnswer>}
     */
    printMissed(request, options) {
        return this.#call('printMissed', request, options);
    }

    /** @returns {{ worker: Worker, opened: Promise<void>, isOpen: boolean }} */
    #worker() {
        if (!this.#current) {
            const worker = this.#create();
            worker.addEventListener('message', (event) => this.#receive(worker, event.data));
            worker.addEventListener('error', (event) => {
                event.preventDefault();
                this.#lose(worker, new WordedFailure(this.#open.messages.workStopped));
            });
            const current = { worker, opened: Promise.resolve(), isOpen: false };
            this.#current = current;
            current.opened = this.#post(worker, 'open', { ...this.#open, state: this.#state }, {})
                .then(() => {
                    current.isOpen = true;
                });
            current.opened.catch(() => {});  // the calls behind it say so
        }
        return this.#current;
    }

    /**
     * @param {string} method
     * @param {object} args
     * @param {CallOptions} [options]
     * @returns {Promise<any>}
     */
    #call(method, args, options = {}) {
        return this.#post(this.#worker().worker, method, args, options);
    }

    /**
     * @param {Worker} worker
     * @param {string} method
     * @param {object} args
     * @param {CallOptions} options
     * @returns {Promise<any>}
     */
    #post(worker, method, args, { signal, onProgress }) {
        if (signal?.aborted) {
            return Promise.reject(cancelled());
        }
        const id = this.#nextId++;
        return new Promise((resolve, reject) => {
            const abort = () => {
                if (this.#calls.delete(id)) {
                    reject(cancelled());
                    this.#lose(worker, cancelled());
                }
            };
            signal?.addEventListener('abort', abort, { once: true });
            const settle = () => signal?.removeEventListener('abort', abort);
            this.#calls.set(id, {
                worker,
                onProgress,
                resolve: (value) => { settle(); resolve(value); },
                reject: (error) => { settle(); reject(error); },
            });
            worker.postMessage({ id, method, args });
        });
    }

    /**
     * @param {Worker} worker
     * @param {any} data
     */
    #receive(worker, data) {
        if (worker !== this.#current?.worker) {
            return;  // a worker given up: whatever it still says is not wanted
        }
        if (typeof data.state === 'string') {
            this.#state = data.state;
        }
        const call = this.#calls.get(data.id);
        if (!call || !('progress' in data || 'error' in data || 'result' in data)) {
            return;
        }
        if ('progress' in data) {
            try {
                call.onProgress?.(data.progress);
            } catch (error) {
                // The page could not take it (out of memory): the call has
                // failed, and the work behind it is wanted no more.
                this.#calls.delete(data.id);
                call.reject(error);
                this.#lose(worker, cancelled());
            }
            return;
        }
        this.#calls.delete(data.id);
        if ('error' in data) {
            call.reject(new WordedFailure(data.error));
            if (data.broken) {
                this.#lose(worker, cancelled());
            }
        } else {
            call.resolve(data.result);
        }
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
        for (const [id, call] of this.#calls) {
            if (call.worker === worker) {
                this.#calls.delete(id);
                call.reject(failure);
            }
        }
        if (wasOpen) {
            this.#worker();
        }
    }
}
