// The page's session with the core, off the page's thread. One message in,
// answers out; the page terminates the worker to cancel and starts a fresh
// one from the last saved state.
//
// in:  {type:'init', seed, state, messages}
//      {type:'press', button, countText, answerKeys, paper, chunkPages}
//      {type:'pdf', paper}
//      {type:'step', text, delta}
// out: {type:'ready', ok, message}
//      {type:'planned', pages}              before a press, what it will make
//      {type:'pressed', result, state}      the core's answer and the saved state
//      {type:'pages', items}                a chunk of the pages' pictures, in order
//      {type:'done'}                        every chunk sent
//      {type:'pdf', bytes} | {type:'stepped', text} | {type:'failed', message}
import createHoromiCore from './horomi-core.mjs';
import { WordedFailure, failureText } from './failure.js';

/** @typedef {import('./horomi-core.mjs').HoromiCore} HoromiCore */
/** @typedef {import('./horomi-core.mjs').WebSession} WebSession */
/** @typedef {import('./horomi-core.mjs').PageMessages} PageMessages */

/** The page's words for failures the core cannot word (init hands them over). */
const words = {
    /** @type {PageMessages} */
    messages: { outOfMemory: '', picturesNotLoaded: '', workStopped: '', unexpected: '' },
};

/** @type {{ core: HoromiCore, session: WebSession } | null} */
let opened = null;

/** @returns {{ core: HoromiCore, session: WebSession }} */
function current() {
    if (!opened) {
        throw new WordedFailure(words.messages.workStopped);
    }
    return opened;
}

/** @param {{ seed: string, state: string, messages: PageMessages }} request */
async function init({ seed, state, messages }) {
    words.messages = messages;
    try {
        const core = await createHoromiCore();
        let session = new core.WebSession(seed);
        if (state && !session.restoreState(state)) {
            // A broken state starts afresh, as a fresh page would.
            session.delete();
            session = new core.WebSession(seed);
        }
        opened = { core, session };
        postMessage({ type: 'ready', ok: true });
    } catch (error) {
        postMessage({ type: 'ready', ok: false, message: failureText(error, words.messages) });
    }
}

/** @param {{ button: number, countText: string, answerKeys: boolean, paper: string, chunkPages: number }} request */
function press({ button, countText, answerKeys, paper, chunkPages }) {
    const { core, session } = current();
    const sheets = Math.max(0, core.readSheetCount(countText));
    postMessage({ type: 'planned', pages: answerKeys ? 2 * sheets : sheets });
    const result = session.press(button, countText, answerKeys, paper);
    postMessage({ type: 'pressed', result, state: session.saveState() });
    if (!result.ok) {
        return;
    }
    for (let first = 0; first < result.pages; first += chunkPages) {
        const { items, message } = session.pageItems(first, Math.min(chunkPages, result.pages - first));
        if (message) {
            throw new WordedFailure(message);
        }
        postMessage({ type: 'pages', items }, { transfer: [items.buffer] });
    }
    postMessage({ type: 'done' });
}

/** @param {{ text: string, delta: number }} request */
function step({ text, delta }) {
    postMessage({ type: 'stepped', text: current().core.stepCountText(text, delta) });
}

/** @param {{ paper: string }} request */
function pdf({ paper }) {
    const { bytes, message } = current().session.pdf(paper);
    if (message) {
        throw new WordedFailure(message);
    }
    postMessage({ type: 'pdf', bytes }, { transfer: [bytes.buffer] });
}

/** @type {Record<string, (request: any) => unknown>} */
const handlers = { init, press, pdf, step };

onmessage = async ({ data }) => {
    try {
        await handlers[data.type](data);
    } catch (error) {
        postMessage({ type: 'failed', message: failureText(error, words.messages) });
    }
};
