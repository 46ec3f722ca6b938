// The page's session with the core, off the page's thread. One message in,
// answers out; the page terminates the worker to cancel and starts a fresh
// one from the last saved state.
//
// in:  {type:'init', seed, state, outOfMemory}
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

// The page's wording of a worker that ran short of memory (init hands it over).
let outOfMemory = '';

let core = null;
let session = null;

function failureText(error) {
    return error instanceof RangeError || String(error).includes('memory')
        ? outOfMemory
        : String(error?.message ?? error);
}

async function init({ seed, state, outOfMemory: words }) {
    outOfMemory = String(words ?? '');
    try {
        core = await createHoromiCore();
        session = new core.WebSession(seed ?? '');
        if (state && !session.restoreState(state)) {
            // A broken state starts afresh, as a fresh page would.
            session.delete();
            session = new core.WebSession(seed ?? '');
        }
        postMessage({ type: 'ready', ok: true });
    } catch (error) {
        postMessage({ type: 'ready', ok: false, message: failureText(error) });
    }
}

function press({ button, countText, answerKeys, paper, chunkPages }) {
    const sheets = Math.max(0, core.readSheetCount(countText));
    postMessage({ type: 'planned', pages: answerKeys ? 2 * sheets : sheets });
    const result = JSON.parse(session.press(button, countText, answerKeys, paper));
    postMessage({ type: 'pressed', result, state: session.saveState() });
    if (!result.ok) {
        return;
    }
    const total = session.pageCount();
    for (let first = 0; first < total; first += chunkPages) {
        const count = Math.min(chunkPages, total - first);
        const items = session.pageItems(first, count);
        if (items.length === 0) {
            throw new Error(session.lastMessage() || outOfMemory);
        }
        postMessage({ type: 'pages', items }, [items.buffer]);
    }
    postMessage({ type: 'done' });
}

function step({ text, delta }) {
    postMessage({ type: 'stepped', text: core.stepCountText(text, delta) });
}

function pdf({ paper }) {
    const bytes = session.pdf(paper);
    if (bytes.length === 0) {
        throw new Error(session.lastMessage() || outOfMemory);
    }
    postMessage({ type: 'pdf', bytes }, [bytes.buffer]);
}

const handlers = { init, press, pdf, step };

onmessage = async ({ data }) => {
    try {
        await handlers[data.type](data);
    } catch (error) {
        postMessage({ type: 'failed', message: failureText(error) });
    }
};
