// The worker's side of worker-client.js: one session of the core, and a
// method for each kind of call the page makes. Calls are answered in the
// order they came, each after 'open' has settled.
import { WordedFailure, failureText } from './failure.js';

/** @typedef {import('./horomi-core.mjs').HoromiCore} HoromiCore */
/** @typedef {import('./horomi-core.mjs').WebSession} WebSession */
/** @typedef {import('./horomi-core.mjs').PageMessages} PageMessages */
/** @typedef {import('./worker-client.js').PressRequest} PressRequest */
/** @typedef {{ core: HoromiCore, session: WebSession }} Opened */
/**
 * How a method answers besides its result: progress for its call, and the
 * session's saved state once it changed.
 * @typedef {object} Reply
 * @property {(progress: object, transfer?: Transferable[]) => void} progress
 * @property {(state: string) => void} state
 */

/** @type {PageMessages} */
const kNoWords = { outOfMemory: '', picturesNotLoaded: '', workStopped: '', unexpected: '' };

/** @type {Record<string, (opened: Opened, args: any, reply: Reply) => unknown>} */
const methods = {
    /**
     * @param {Opened} opened
     * @param {PressRequest} request
     * @param {Reply} reply
     */
    press({ core, session }, { button, countText, answerKeys, paper, chunkPages }, reply) {
        const sheets = Math.max(0, core.readSheetCount(countText));
        reply.progress({ kind: 'planned', pages: answerKeys ? 2 * sheets : sheets });
        const answer = session.press(button, countText, answerKeys, paper);
        reply.state(session.saveState());
        reply.progress({ kind: 'pressed', answer });
        for (let first = 0; answer.ok && first < answer.pages; first += chunkPages) {
            const { items, message } = session.pageItems(first, Math.min(chunkPages, answer.pages - first));
            if (message) {
                // The pages made cannot be read (out of memory): start afresh.
                throw new WordedFailure(message, { fatal: true });
            }
            reply.progress({ kind: 'pages', items }, [items.buffer]);
        }
        return answer;
    },

    /**
     * @param {Opened} opened
     * @param {{ paper: string }} request
     */
    pdf({ session }, { paper }) {
        const { bytes, message } = session.pdf(paper);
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
    let session = new core.WebSession(seed);
    if (state && !session.restoreState(state)) {
        // A broken state starts afresh, as a fresh page would.
        session.delete();
        session = new core.WebSession(seed);
    }
    return { core, session };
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
