// The worker's side of worker-client.js: one workbook of the core, and a
// method for each kind of call the page makes. Calls are answered in the
// order they came, each after 'open' has settled.
import { WordedFailure, failureText } from './failure.js';

/** @typedef {import('./horomi-core.mjs').HoromiCore} HoromiCore */
/** @typedef {import('./horomi-core.mjs').Workbook} Workbook */
/** @typedef {import('./horomi-core.mjs').PageMessages} PageMessages */
/** @typedef {import('./worker-client.js').PressRequest} PressRequest */
/** @typedef {{ core: HoromiCore, workbook: Workbook }} Opened */
/**
 * How a method answers besides its result: progress for its call, and the
 * workbook's saved state once it changed.
 * @typedef {object} Reply
 * @property {(progress: object, transfer?: Transferable[]) => void} progress
 * @property {(state: string) => void} state
 */

/** @type {PageMessages} */
const kNoWords = { outOfMemory: '', picturesNotLoaded: '', workStopped: '', unexpected: '' };

/** @typedef {import('./horomi-core.mjs').PracticeSheet} PracticeSheet */
/** @typedef {import('./horomi-core.mjs').PracticeMarks} PracticeMarks */

/**
 * The pages of an answer, as progress: planned, pressed, then the pictures
 * in chunks. Throws when the pages made cannot be read (out of memory).
 * @param {Workbook} workbook
 * @param {import('./horomi-core.mjs').PressAnswer} answer
 * @param {number} chunkPages
 * @param {Reply} reply
 */
function sendPages(workbook, answer, chunkPages, reply) {
    reply.progress({ kind: 'pressed', answer });
    for (let first = 0; answer.ok && first < answer.pages; first += chunkPages) {
        const { items, message } = workbook.pageItems(first, Math.min(chunkPages, answer.pages - first));
        if (message) {
            throw new WordedFailure(message, { fatal: true });
        }
        reply.progress({ kind: 'pages', items }, [items.buffer]);
    }
}

/** @type {Record<string, (opened: Opened, args: any, reply: Reply) => unknown>} */
const methods = {
    /**
     * @param {Opened} opened
     * @param {PressRequest} request
     * @param {Reply} reply
     */
    press({ core, workbook }, { button, countText, answerKeys, paper, chunkPages }, reply) {
        reply.progress({ kind: 'planned', pages: core.plannedPages(countText, answerKeys) });
        const answer = workbook.press(button, countText, answerKeys, paper);
        reply.state(workbook.saveState());
        sendPages(workbook, answer, chunkPages, reply);
        return answer;
    },

    /**
     * A press for the practice view: its sheets, the workbook moved on as a
     * printed press moves it.
     * @param {Opened} opened
     * @param {{ button: number, countText: string, paper: string }} request
     * @param {Reply} reply
     */
    practicePress({ workbook }, { button, countText, paper }, reply) {
        const answer = workbook.practicePress(button, countText, paper);
        reply.state(workbook.saveState());
        if (!answer.ok) {
            return { message: answer.message, countText: answer.countText, sheets: [] };
        }
        return { countText: answer.countText, sheets: answer.sheets };
    },

    /**
     * @param {Opened} opened
     * @param {{ slots: number[][], rows: number, columns: number, paper: string }} request
     * @returns {PracticeSheet | null}
     */
    practiceSheet({ workbook }, { slots, rows, columns, paper }) {
        const { ok, sheet } = workbook.practiceSheet(slots, rows, columns, paper);
        return ok ? sheet : null;
    },

    /**
     * @param {Opened} opened
     * @param {{ areaWidth: number, areaHeight: number, strokes: number[][] }} ink
     */
    readInk({ core }, { areaWidth, areaHeight, strokes }) {
        const xy = Float32Array.from(strokes.flat());
        const sizes = Uint32Array.from(strokes.map((stroke) => stroke.length / 2));
        const { kind, number } = core.readInk(areaWidth, areaHeight, xy, sizes);
        return kind === 'number' ? { kind, number } : { kind };
    },

    /**
     * @param {Opened} opened
     * @param {{ sheet: { rows: number, columns: number, slots: number[][] },
     *     written: import('./horomi-core.mjs').WrittenAnswer[], elapsedMs: number }} request
     * @returns {PracticeMarks}
     */
    markPractice({ workbook }, { sheet, written, elapsedMs }) {
        const marks = workbook.markPractice(sheet.slots, sheet.rows, sheet.columns, written, elapsedMs);
        if (!marks) {
            throw new Error('the core made no marks of the sheet');  // worded by handle as unexpected
        }
        return marks;
    },

    /**
     * The code a marked sheet is shown to the teacher by; null when it is
     * no result a code holds.
     * @param {Opened} opened
     * @param {import('./worker-client.js').ResultRequest} request
     */
    resultCode({ core }, { sheet, written, button, seat, elapsedMs, date }) {
        return core.resultCodeOf(sheet.slots, sheet.rows, sheet.columns, written, button, seat, elapsedMs,
            date.year, date.month, date.day);
    },

    /**
     * The missed problems with their key, as a press's pages.
     * @param {Opened} opened
     * @param {{ slots: number[][], rows: number, columns: number, paper: string, chunkPages: number }} request
     * @param {Reply} reply
     */
    printMissed({ core, workbook }, { slots, rows, columns, paper, chunkPages }, reply) {
        reply.progress({ kind: 'planned', pages: core.plannedPages('1', true) });  // one sheet and its key
        const answer = workbook.printMissed(slots, rows, columns, paper);
        sendPages(workbook, answer, chunkPages, reply);
        return answer;
    },

    /**
     * @param {Opened} opened
     * @param {{ paper: string }} request
     */
    pdf({ workbook }, { paper }) {
        const { bytes, message } = workbook.pdf(paper);
        if (message) {
            throw new WordedFailure(message);
        }
        return bytes;
    },

    /**
     * @param {Opened} opened
     * @param {{ text: string, delta: number }} request
     */
    stepCount({ core }, { text, delta }) {
        return core.stepCountText(text, delta);
    },
};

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

export class CoreService {
    /** @type {() => Promise<HoromiCore>} */
    #createCore;
    /** @type {(message: object, transfer: Transferable[]) => void} */
    #post;
    /** @type {Promise<Opened> | null} */
    #opened = null;
    #messages = kNoWords;

    /**
     * @param {() => Promise<HoromiCore>} createCore
     * @param {(message: object, transfer: Transferable[]) => void} post  to the page
     */
    constructor(createCore, post) {
        this.#createCore = createCore;
        this.#post = post;
    }

    /** @param {{ id: number, method: string, args: any }} call */
    async handle({ id, method, args }) {
        /** @type {(message: object, transfer?: Transferable[]) => void} */
        const post = (message, transfer = []) => this.#post({ id, ...message }, transfer);
        try {
            if (method === 'open') {
                this.#messages = args.messages;
                this.#opened = open(this.#createCore, args);
                await this.#opened;
                post({ result: null });
                return;
            }
            if (!this.#opened || !Object.hasOwn(methods, method)) {
                throw new WordedFailure(this.#messages.workStopped, { fatal: true });
            }
            const opened = await this.#opened;
            const result = methods[method](opened, args, {
                progress: (progress, transfer) => post({ progress }, transfer),
                state: (state) => post({ state }),
            });
            post({ result }, ArrayBuffer.isView(result) ? [result.buffer] : []);
        } catch (error) {
            // Anything but a failure the core worded may leave it unusable.
            const broken = !(error instanceof WordedFailure) || error.fatal;
            post({ error: failureText(error, this.#messages), broken });
        }
    }
}
