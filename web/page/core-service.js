// The worker's side of the page's calls: one workbook of the core, and a
// method for each kind of call the page makes, which worker.js hands to
// comlink and worker-client.js calls by name; a new kind of call is a new
// method here and nothing more. Calls run one at a time, in the order they
// came, each after open; progress goes to a callback of the page's, and a
// call answers once the page has taken all of its progress.
import { transfer } from './comlink.mjs';
import { WordedFailure, failureText } from './failure.js';

/** @typedef {import('./horomi-core.mjs').HoromiCore} HoromiCore */
/** @typedef {import('./horomi-core.mjs').Workbook} Workbook */
/** @typedef {import('./horomi-core.mjs').PageMessages} PageMessages */
/** @typedef {import('./worker-client.js').PressRequest} PressRequest */
/** @typedef {import('./worker-client.js').PressProgress} PressProgress */
/** @typedef {{ core: HoromiCore, workbook: Workbook }} Opened */
/**
 * What a call that failed rejects with, as the message box words it;
 * broken: the core may be unusable after it.
 * @typedef {{ failure: string, broken: boolean }} CallFailure
 */
/** @typedef {(progress: PressProgress) => unknown} OnPressProgress */

/** @type {PageMessages} */
const kNoWords = { outOfMemory: '', picturesNotLoaded: '', workStopped: '', unexpected: '' };

/** @typedef {import('./horomi-core.mjs').PracticeSheet} PracticeSheet */
/** @typedef {import('./horomi-core.mjs').PracticeMarks} PracticeMarks */

/**
 * A call's progress, handed to the page's callback without waiting for it,
 * so that the core goes on making pages while the page takes the last ones.
 */
class Progress {
    /** @type {Promise<unknown>[]} */
    #sent = [];
    #onProgress;

    /** @param {OnPressProgress} onProgress */
    constructor(onProgress) {
        this.#onProgress = onProgress;
    }

    /** @param {PressProgress} progress */
    send(progress) {
        const taken = Promise.resolve(this.#onProgress(progress));
        taken.catch(() => {}); // said by taken()
        this.#sent.push(taken);
    }

    /** Settles once the page has taken all of it; rejects if it could not. */
    async taken() {
        await Promise.all(this.#sent);
    }
}

/**
 * The pages of an answer, as progress: pressed, then the pictures in chunks.
 * Throws when the pages made cannot be read (out of memory).
 * @param {Workbook} workbook
 * @param {import('./horomi-core.mjs').PressAnswer} answer
 * @param {number} chunkPages
 * @param {Progress} progress
 */
function sendPages(workbook, answer, chunkPages, progress) {
    progress.send({ kind: 'pressed', answer });
    for (let first = 0; answer.ok && first < answer.pages; first += chunkPages) {
        const { items, message } = workbook.pageItems(
            first,
            Math.min(chunkPages, answer.pages - first),
        );
        if (message) {
            throw new WordedFailure(message, { fatal: true });
        }
        progress.send(transfer({ kind: 'pages', items }, [items.buffer]));
    }
}

/**
 * @param {() => Promise<HoromiCore>} createCore
 * @param {{ seed: string, state: string }} request
 * @returns {Promise<Opened>}
 */
async function open(createCore, { seed, state }) {
    const core = await createCore();
    let workbook = new core.Workbook(seed);
    if (state && !workbook.restoreState(state)) {
        // A broken state starts afresh, as a fresh page would.
        workbook.delete();
        workbook = new core.Workbook(seed);
    }
    return { core, workbook };
}

/**
 * @param {unknown} error
 * @param {PageMessages} messages
 * @returns {CallFailure}
 */
function callFailure(error, messages) {
    // Anything but a failure the core worded may leave it unusable.
    const broken = !(error instanceof WordedFailure) || error.fatal;
    return { failure: failureText(error, messages), broken };
}

export class CoreService {
    /** @type {() => Promise<HoromiCore>} */
    #createCore;
    /** @type {Opened | null} */
    #opened = null;
    #messages = kNoWords;
    /** @type {(state: string) => unknown} */
    #keepState = () => undefined;
    /** @type {Promise<unknown>} */
    #turn = Promise.resolve();

    /** @param {() => Promise<HoromiCore>} createCore */
    constructor(createCore) {
        this.#createCore = createCore;
    }

    /**
     * Opens the workbook from its saved state ('' for none); keepState is
     * handed the state whenever a call changes it, before its answer.
     * @param {{ seed: string, state: string, messages: PageMessages }} request
     * @param {(state: string) => unknown} keepState
     * @returns {Promise<void>}
     */
    open(request, keepState) {
        return this.#inTurn(async () => {
            this.#messages = request.messages;
            this.#keepState = keepState;
            this.#opened = await open(this.#createCore, request);
        });
    }

    /**
     * A press of a button: the pages' pictures arrive as progress.
     * @param {PressRequest} request
     * @param {OnPressProgress} [onProgress]
     * @returns {Promise<import('./horomi-core.mjs').PressAnswer>}
     */
    press({ button, countText, answerKeys, paper, chunkPages }, onProgress = () => undefined) {
        return this.#withWorkbook(async ({ core, workbook }) => {
            const progress = new Progress(onProgress);
            progress.send({ kind: 'planned', pages: core.plannedPages(countText, answerKeys) });
            const answer = workbook.press(button, countText, answerKeys, paper);
            await this.#keepState(workbook.saveState());
            sendPages(workbook, answer, chunkPages, progress);
            await progress.taken();
            return answer;
        });
    }

    /**
     * A press for the practice view: its sheets, or the message of its
     * failure; the workbook moved on as a printed press moves it.
     * @param {{ button: number, countText: string, paper: string }} request
     * @returns {Promise<{ sheets: PracticeSheet[], countText: string, message?: string }>}
     */
    practicePress({ button, countText, paper }) {
        return this.#withWorkbook(async ({ workbook }) => {
            const answer = workbook.practicePress(button, countText, paper);
            await this.#keepState(workbook.saveState());
            if (!answer.ok) {
                return { message: answer.message, countText: answer.countText, sheets: [] };
            }
            return { countText: answer.countText, sheets: answer.sheets };
        });
    }

    /**
     * The sheet of kept slots; null when the core makes no sheet of them.
     * @param {{ slots: number[][], rows: number, columns: number, paper: string }} request
     * @returns {Promise<PracticeSheet | null>}
     */
    practiceSheet({ slots, rows, columns, paper }) {
        return this.#withWorkbook(({ workbook }) => {
            const { ok, sheet } = workbook.practiceSheet(slots, rows, columns, paper);
            return ok ? sheet : null;
        });
    }

    /**
     * What an answer area's ink reads as.
     * @param {{ areaWidth: number, areaHeight: number, strokes: number[][] }} ink
     * @returns {Promise<import('./worker-client.js').InkReading>}
     */
    readInk({ areaWidth, areaHeight, strokes }) {
        return this.#withWorkbook(({ core }) => {
            const xy = Float32Array.from(strokes.flat());
            const sizes = Uint32Array.from(strokes.map((stroke) => stroke.length / 2));
            const { kind, number } = core.readInk(areaWidth, areaHeight, xy, sizes);
            return kind === 'number' ? { kind, number } : { kind };
        });
    }

    /**
     * @param {{ sheet: { rows: number, columns: number, slots: number[][] },
     *     written: import('./horomi-core.mjs').WrittenAnswer[], elapsedMs: number }} request
     * @returns {Promise<PracticeMarks>}
     */
    markPractice({ sheet, written, elapsedMs }) {
        return this.#withWorkbook(({ workbook }) => {
            const marks = workbook.markPractice(
                sheet.slots,
                sheet.rows,
                sheet.columns,
                written,
                elapsedMs,
            );
            if (!marks) {
                throw new Error('the core made no marks of the sheet'); // worded as unexpected
            }
            return marks;
        });
    }

    /**
     * The code that shows a marked sheet's result to the teacher: its
     * letters, link and QR code; null when it is no result a code holds.
     * @param {import('./worker-client.js').ResultRequest} request
     * @returns {Promise<import('./horomi-core.mjs').ResultCode | null>}
     */
    resultCode({ sheet, written, button, seat, elapsedMs, date }) {
        return this.#withWorkbook(({ core }) =>
            core.resultCodeOf(
                sheet.slots,
                sheet.rows,
                sheet.columns,
                written,
                button,
                seat,
                elapsedMs,
                date.year,
                date.month,
                date.day,
            ),
        );
    }

    /**
     * The missed problems of a marked sheet with their key, as a press's
     * pages: their pictures arrive as progress.
     * @param {{ slots: number[][], rows: number, columns: number, paper: string, chunkPages: number }} request
     * @param {OnPressProgress} [onProgress]
     * @returns {Promise<import('./horomi-core.mjs').PressAnswer>}
     */
    printMissed({ slots, rows, columns, paper, chunkPages }, onProgress = () => undefined) {
        return this.#withWorkbook(async ({ core, workbook }) => {
            const progress = new Progress(onProgress);
            progress.send({ kind: 'planned', pages: core.plannedPages('1', true) }); // one sheet and its key
            const answer = workbook.printMissed(slots, rows, columns, paper);
            sendPages(workbook, answer, chunkPages, progress);
            await progress.taken();
            return answer;
        });
    }

    /**
     * The PDF of the last press's pages, on paper (a paper's key).
     * @param {string} paper
     * @returns {Promise<Uint8Array<ArrayBuffer>>}
     */
    pdf(paper) {
        return this.#withWorkbook(({ workbook }) => {
            const { bytes, message } = workbook.pdf(paper);
            if (message) {
                throw new WordedFailure(message);
            }
            return transfer(bytes, [bytes.buffer]);
        });
    }

    /**
     * The count box's text after Up (delta 1) or Down (-1).
     * @param {{ text: string, delta: number }} request
     * @returns {Promise<string>}
     */
    stepCount({ text, delta }) {
        return this.#withWorkbook(({ core }) => core.stepCountText(text, delta));
    }

    /**
     * Runs work with the opened workbook, in turn.
     * @template T
     * @param {(opened: Opened) => T | Promise<T>} work
     * @returns {Promise<T>}
     */
    #withWorkbook(work) {
        return this.#inTurn(() => {
            if (!this.#opened) {
                throw new WordedFailure(this.#messages.workStopped, { fatal: true });
            }
            return work(this.#opened);
        });
    }

    /**
     * Runs work once every call before it has settled; what it throws is
     * rejected as a CallFailure.
     * @template T
     * @param {() => T | Promise<T>} work
     * @returns {Promise<T>}
     */
    #inTurn(work) {
        const run = this.#turn.then(work).catch((error) => {
            throw callFailure(error, this.#messages);
        });
        this.#turn = run.catch(() => {});
        return run;
    }
}
