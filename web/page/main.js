// The window's behaviour in the browser. The page thread only renders and
// takes input; presses, their pages and PDFs are made by worker.js.
//
// document.body.dataset.state tells where the page is:
//   loading      the core is not yet ready
//   ready        waiting for input
//   busy         a press or a PDF is under way (the page takes no input)
//   message      a message box is open
//   print-ready  a press's sheets are ready to print, their pictures loaded
//                (input is taken again); a view of more than kEagerPages
//                pages builds its sheets as it prints
// document.body.dataset.presses counts the presses ended (made, refused or
// cancelled); dataset.pages is the number of sheets in the print view. A
// press leaves the performance marks press, pressed (the core made the pages),
// built (every page arrived), pictures and laid-out, for measuring where its
// time goes.

import { WordedFailure, failureText } from './failure.js';

const site = JSON.parse(document.getElementById('site-data').textContent);
const byId = (id) => document.getElementById(id);
const body = document.body;
const windowArea = byId('window');
const countInput = byId('count');
const answerKeysBox = byId('AnswerKeyBoxInput');
const previewBox = byId('PreviewBoxInput');
const printView = byId('print-view');

const kProgressDelayMs = 500;
const kChunkPages = 20;
// A view of up to this many pages is built as its pages arrive; a larger one
// keeps only its pages' numbers and is built while it prints (beforeprint),
// so that a thousand sheets waiting to print cost little memory.
const kEagerPages = 200;
const kStoreKey = 'horomi';
// The page's own failures, worded by the core's table (site data), as the
// message box shows them; so are the worker's.
const kPictureLost = site.messages.picturesNotLoaded;
const kWorkerLost = site.messages.workStopped;

const papers = new Map(site.papers.map((paper) => [paper.key, paper]));

function setState(state) {
    body.dataset.state = state;
}

// ---- remembered choices: the paper and the two boxes, nothing else ----

const choices = { paper: site.defaultPaper, answerKeys: false, preview: false };

function loadChoices() {
    try {
        const stored = JSON.parse(localStorage.getItem(kStoreKey) ?? 'null');
        if (stored && typeof stored === 'object') {
            if (papers.has(stored.paper)) {
                choices.paper = stored.paper;
            }
            if (typeof stored.answerKeys === 'boolean') {
                choices.answerKeys = stored.answerKeys;
            }
            if (typeof stored.preview === 'boolean') {
                choices.preview = stored.preview;
            }
        }
    } catch {
        // Broken or unreadable: the defaults stand.
    }
    answerKeysBox.checked = choices.answerKeys;
    previewBox.checked = choices.preview;
}

function storeChoices() {
    choices.answerKeys = answerKeysBox.checked;
    choices.preview = previewBox.checked;
    try {
        localStorage.setItem(kStoreKey, JSON.stringify(choices));
    } catch {
        // Storage refused (private mode, full): the choice lasts for this visit.
    }
}

// ---- fitting the window into the browser's ----

function fitWindow() {
    const room = Math.min((window.innerWidth - 8) / windowArea.offsetWidth,
        (window.innerHeight - 8) / windowArea.offsetHeight);
    byId('stage').style.setProperty('--scale', String(Math.max(0.1, Math.min(1, room))));
}

// ---- pictures ----

let picturesLoading = null;

// Loads every picture once; the promise settles when all are in. The images
// are kept, so that the browser keeps their files at hand for a view built
// only when it prints.
function loadPictures() {
    if (!picturesLoading) {
        const images = site.pictures.map((id) => {
            const image = new Image();
            image.src = `pictures/${id}.jpg`;
            return image;
        });
        picturesLoading = Promise.all(images.map((image) => image.decode())).then(() => images, () => {
            picturesLoading = null;  // asked for again next time
            throw new WordedFailure(kPictureLost);
        });
    }
    return picturesLoading;
}

// ---- the print view ----

const view = {
    paper: null,
    total: 0,
    items: [],        // Int32Array of each page: n, then n × (picture, left, top, width, height)
    lazy: false,      // built only while printing
};

// The sheets' shared rules, and the paper of the view for the print dialog.
// Both are set through the CSS object model (the page's policy allows no
// style written into the page itself): in sheets of their own where the
// browser can adopt them, else in the page's own style sheet, the paper's
// rule first and the sheets' rules after the rest.
const rules = (() => {
    if ('adoptedStyleSheets' in document) {
        const layers = new CSSStyleSheet();
        const paper = new CSSStyleSheet();
        document.adoptedStyleSheets = [layers, paper];
        return {
            layers,
            setPaper: (text) => paper.replaceSync(text),
        };
    }
    const own = [...document.styleSheets]
        .find((sheet) => sheet.ownerNode?.getAttribute('href') === 'style.css');
    let paperSet = false;
    return {
        layers: own,
        setPaper: (text) => {
            if (paperSet) {
                own.deleteRule(0);
            }
            own.insertRule(text, 0);
            paperSet = true;
        },
    };
})();

function pageRule(paper) {
    rules.setPaper(`@page { size: ${paper.widthMm}mm ${paper.heightMm}mm; margin: 0 }`);
}

function resetView() {
    printView.replaceChildren();
    view.paper = null;
    view.total = 0;
    view.items = [];
    view.lazy = false;
    body.dataset.pages = '0';
}

function sheetsOf(first, end) {
    const fragment = document.createDocumentFragment();
    for (let page = first; page < end; ++page) {
        fragment.append(sheetElement(view.items[page], view.paper));
    }
    return fragment;
}

// The sheets of a lazy view exist only while the page prints.
window.addEventListener('beforeprint', () => {
    if (view.lazy && printView.childElementCount === 0 && view.items.length > 0) {
        printView.append(sheetsOf(0, view.items.length));
    }
});
window.addEventListener('afterprint', () => {
    if (view.lazy) {
        printView.replaceChildren();
    }
});

// Millimetres of a length in device pixels, as CSS text. Pages repeat the same
// few lengths, so each is formatted once per paper.
const millimetres = { resolution: 0, texts: new Map() };

function mm(pixels, resolution) {
    if (millimetres.resolution !== resolution) {
        millimetres.resolution = resolution;
        millimetres.texts.clear();
    }
    let text = millimetres.texts.get(pixels);
    if (text === undefined) {
        text = `${((pixels * 25.4) / resolution).toFixed(3)}mm`;
        millimetres.texts.set(pixels, text);
    }
    return text;
}

// The class of a layer that draws one picture `count` times at one size: a
// shared rule names the picture once per background layer. Every sheet's
// layers of that picture and count share the rule's images, so the browser
// resolves each image once, not once a layer of every sheet; a sheet's own
// style holds only where each copy goes.
const layerClasses = new Map();

function layerClass(picture, count, width, height, resolution) {
    const key = `${picture} ${count} ${width} ${height} ${resolution}`;
    let name = layerClasses.get(key);
    if (name === undefined) {
        name = `layer-${layerClasses.size}`;
        const images = new Array(count).fill(`url(pictures/${picture}.jpg)`).join(',');
        rules.layers.insertRule(`.${name} { background-image: ${images};` +
            ` background-size: ${mm(width, resolution)} ${mm(height, resolution)} }`,
        rules.layers.cssRules.length);
        layerClasses.set(key, name);
    }
    return name;
}

// One sheet: an element of the paper's size holding a layer for each picture
// and size the page draws, its background layers at (area + item) × 25.4 /
// resolution millimetres.
function sheetElement(items, paper) {
    const n = items[0];
    const { resolution, area } = paper;
    const layers = new Map();
    for (let i = 0, at = 1; i < n; ++i, at += 5) {
        const key = `${items[at]} ${items[at + 3]} ${items[at + 4]}`;
        let layer = layers.get(key);
        if (!layer) {
            layer = { picture: items[at], width: items[at + 3], height: items[at + 4], places: [] };
            layers.set(key, layer);
        }
        layer.places.push(`${mm(area.left + items[at + 1], resolution)} ${mm(area.top + items[at + 2], resolution)}`);
    }
    const sheet = document.createElement('div');
    sheet.className = 'sheet';
    sheet.style.cssText = `width:${paper.widthMm}mm;height:${paper.heightMm}mm`;
    for (const { picture, width, height, places } of layers.values()) {
        const layer = document.createElement('div');
        layer.className = `sheet-layer ${layerClass(picture, places.length, width, height, resolution)}`;
        layer.style.backgroundPosition = places.join(',');
        sheet.append(layer);
    }
    return sheet;
}

// Splits a chunk from the worker into its pages and adds their sheets.
function addPages(items) {
    const first = view.items.length;
    for (let at = 0; at < items.length;) {
        const length = 1 + 5 * items[at];
        view.items.push(items.subarray(at, at + length));
        at += length;
    }
    if (!view.lazy) {
        printView.append(sheetsOf(first, view.items.length));
    }
    body.dataset.pages = String(view.items.length);
}

// ---- the worker ----

let worker = null;
let workerReady = null;
let savedState = '';
let onWorkerMessage = () => {};

// Steps of the count box waiting for the worker's answer, in order.
let stepsAsked = [];

function startWorker() {
    const started = new Worker('worker.js', { type: 'module' });
    worker = started;
    workerReady = new Promise((resolve, reject) => {
        started.onmessage = ({ data }) => {
            if (data.type === 'ready') {
                (data.ok ? resolve : reject)(data.message);
            } else if (data.type === 'stepped') {
                stepsAsked.shift()?.(data.text);
            } else {
                onWorkerMessage(data);
            }
        };
        started.onerror = (event) => {
            event.preventDefault();
            reject(kWorkerLost);  // no effect once ready
            onWorkerMessage({ type: 'failed', message: kWorkerLost, lost: true });
        };
    });
    // The core decides what a seed is: any other text reads the clock.
    const seed = new URLSearchParams(location.search).get('seed') ?? '';
    started.postMessage({ type: 'init', seed, state: savedState, messages: site.messages });
    return workerReady;
}

function restartWorker() {
    worker.terminate();
    onWorkerMessage = () => {};
    for (const answer of stepsAsked) {
        answer(null);
    }
    stepsAsked = [];
    startWorker().catch((message) => showMessage(message));
}

// ---- modal work: progress, cancel ----

let run = null;  // the work under way, or null

function showProgress() {
    if (!run || run.shown) {
        return;
    }
    run.shown = true;
    updateProgress();
    byId('progress').showModal();
}

function updateProgress() {
    if (!run) {
        return;
    }
    const planned = Math.max(run.planned, 0);
    const done = Math.min(run.done, planned);
    byId('progress-text').textContent = `${done} / ${planned} 枚`;
    const bar = byId('progress-bar');
    bar.max = Math.max(planned, 1);
    bar.value = done;
}

function beginRun(planned) {
    run = { planned, done: 0, shown: false, focused: document.activeElement };
    windowArea.inert = true;
    setState('busy');
    run.timer = setTimeout(showProgress, kProgressDelayMs);
    return run;
}

function endRun() {
    if (!run) {
        return;
    }
    clearTimeout(run.timer);
    if (byId('progress').open) {
        byId('progress').close();
    }
    const focused = run.focused;
    run = null;
    windowArea.inert = false;
    // The control that started the work has the focus again, as on the desktop.
    if (focused?.isConnected && !document.querySelector('dialog[open]')) {
        focused.focus();
    }
    onWorkerMessage = () => {};
}

function finishPress(state) {
    body.dataset.presses = String(Number(body.dataset.presses ?? 0) + 1);
    setState(state);
}

function cancelRun() {
    if (!run) {
        return;
    }
    const wasPress = run.press;
    const countAfter = run.countAfter;
    endRun();
    restartWorker();
    if (wasPress) {
        resetView();
        // The box reads as the press would have left it: the worker that
        // would have said so is gone.
        countInput.value = countAfter;
        finishPress('ready');
    } else {
        // A PDF given up: the sheets stay to look at and print, but the
        // fresh worker no longer holds them to write another PDF.
        byId('preview-pdf').disabled = true;
        setState('print-ready');
    }
}

document.addEventListener('keydown', (event) => {
    if (run && event.key === 'Escape') {
        event.preventDefault();
        cancelRun();
    }
}, true);
byId('progress').addEventListener('cancel', (event) => {
    event.preventDefault();
    cancelRun();
});
byId('progress-cancel').addEventListener('click', cancelRun);

// ---- message box ----

let afterMessage = 'ready';

function showMessage(message, after = 'ready') {
    afterMessage = after;
    byId('message-text').textContent = message;
    setState('message');
    byId('message').showModal();
    byId('message-ok').focus();
}

byId('message-ok').addEventListener('click', () => byId('message').close());
byId('message').addEventListener('close', () => setState(afterMessage));

// ---- a press ----

function failPress(message) {
    endRun();
    resetView();
    body.dataset.presses = String(Number(body.dataset.presses ?? 0) + 1);
    showMessage(message);
}

function press(button) {
    if (run || body.dataset.state === 'loading') {
        return;
    }
    const paper = papers.get(choices.paper);
    byId('preview-pdf').disabled = false;
    performance.clearMarks();
    performance.mark('press');
    resetView();
    const current = beginRun(0);
    current.press = true;
    // A mixed press sets the box back to 1, as the desktop's does.
    current.countAfter = button.dataset.kind === 'mixed' ? '1' : asciiOf(countInput.value);
    onWorkerMessage = (data) => {
        if (run !== current) {
            return;
        }
        try {
            switch (data.type) {
                case 'planned':
                    current.planned = data.pages;
                    updateProgress();
                    break;
                case 'pressed':
                    countInput.value = data.result.countText;
                    if (!data.result.ok) {
                        savedState = data.state;
                        failPress(data.result.message);
                        return;
                    }
                    savedState = data.state;
                    performance.mark('pressed');
                    current.planned = data.result.pages;
                    view.paper = paper;
                    view.total = data.result.pages;
                    view.lazy = view.total > kEagerPages;
                    pageRule(paper);
                    updateProgress();
                    break;
                case 'pages':
                    addPages(data.items);
                    current.done = view.items.length;
                    updateProgress();
                    break;
                case 'done':
                    pressDone(current);
                    break;
                case 'failed':
                    // The core may be left unusable (out of memory): a fresh
                    // worker goes on from the last press that ended well.
                    restartWorker();
                    failPress(data.message);
                    break;
                default:
                    break;
            }
        } catch (error) {
            failPress(failureText(error, site.messages));
        }
    };
    worker.postMessage({
        type: 'press',
        button: Number(button.dataset.index),
        countText: countInput.value,
        answerKeys: answerKeysBox.checked,
        paper: paper.key,
        chunkPages: kChunkPages,
    });
}

async function pressDone(current) {
    performance.mark('built');
    try {
        await loadPictures();
        performance.mark('pictures');
        if (!view.lazy) {
            printView.getBoundingClientRect();  // styled and laid out, ready to print
        }
        performance.mark('laid-out');
    } catch (error) {
        if (run === current) {
            failPress(failureText(error, site.messages));
        }
        return;
    }
    if (run !== current) {
        return;  // cancelled meanwhile
    }
    endRun();
    finishPress('print-ready');
    if (view.total === 0) {
        return;
    }
    if (previewBox.checked) {
        openPreview();
    } else {
        window.print();
    }
}

// ---- the look before printing ----

const preview = { page: 0 };

function showPreviewPage(page) {
    preview.page = Math.max(0, Math.min(page, view.items.length - 1));
    const area = byId('preview-area');
    const sheet = sheetElement(view.items[preview.page], view.paper);
    area.replaceChildren(sheet);
    const mmToPx = 96 / 25.4;
    const fit = Math.min((area.clientWidth - 16) / (view.paper.widthMm * mmToPx),
        (area.clientHeight - 16) / (view.paper.heightMm * mmToPx));
    sheet.style.transform = `translateX(-50%) scale(${Math.max(0.05, fit)})`;
    byId('preview-page').textContent = `${preview.page + 1} / ${view.items.length}`;
    byId('preview-previous').disabled = preview.page === 0;
    byId('preview-next').disabled = preview.page + 1 >= view.items.length;
}

function openPreview() {
    const dialog = byId('preview');
    dialog.showModal();
    showPreviewPage(0);
    byId('preview-print').focus();
}

byId('preview-previous').addEventListener('click', () => showPreviewPage(preview.page - 1));
byId('preview-next').addEventListener('click', () => showPreviewPage(preview.page + 1));
byId('preview-close').addEventListener('click', () => byId('preview').close());
byId('preview-print').addEventListener('click', () => {
    byId('preview').close();
    window.print();
});
byId('preview').addEventListener('keydown', (event) => {
    const step = { ArrowLeft: -1, PageUp: -1, ArrowRight: 1, PageDown: 1 }[event.key];
    if (step) {
        event.preventDefault();
        showPreviewPage(preview.page + step);
    }
});
byId('preview').addEventListener('close', () => byId('preview-area').replaceChildren());
window.addEventListener('resize', () => {
    if (byId('preview').open) {
        showPreviewPage(preview.page);
    }
});

byId('preview-pdf').addEventListener('click', () => {
    if (run) {
        return;
    }
    const current = beginRun(view.total);
    onWorkerMessage = (data) => {
        if (run !== current) {
            return;
        }
        endRun();
        setState('print-ready');
        if (data.type === 'pdf') {
            download(new Blob([data.bytes], { type: 'application/pdf' }), 'horomi.pdf');
        } else if (data.type === 'failed') {
            if (data.lost) {
                restartWorker();
            }
            showMessage(data.message, 'print-ready');
        }
    };
    worker.postMessage({ type: 'pdf', paper: view.paper.key });
});

function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// ---- printer settings ----

const settingsDialog = byId('printer-settings');

function openPrinterSettings() {
    for (const radio of settingsDialog.querySelectorAll('input[name=paper]')) {
        radio.checked = radio.value === choices.paper;
    }
    settingsDialog.showModal();
    settingsDialog.querySelector('input[name=paper]:checked')?.focus();
}

byId('printer-settings-ok').addEventListener('click', () => {
    const chosen = settingsDialog.querySelector('input[name=paper]:checked');
    if (chosen && papers.has(chosen.value)) {
        choices.paper = chosen.value;
        storeChoices();
    }
    settingsDialog.close();
});
byId('printer-settings-cancel').addEventListener('click', () => settingsDialog.close());

// ---- the count box: the desktop's rules ----

// The core's character rules (api/count_text.h), as a table in the site data.
const countText = site.countText;

function asciiOf(text) {
    return Array.from(text, (c) => countText.ascii[c] ?? c).join('');
}

function accepted(text) {
    return Array.from(text).every((c) => countText.accepted.includes(c));
}

// Typed text of any other character is refused; whatever arrives is made ASCII.
countInput.addEventListener('beforeinput', (event) => {
    if (event.inputType === 'insertText' && event.data && !accepted(event.data)) {
        event.preventDefault();
    }
});
let beforeComposition = null;
countInput.addEventListener('compositionstart', () => {
    beforeComposition = { value: countInput.value, start: countInput.selectionStart, end: countInput.selectionEnd };
});
countInput.addEventListener('compositionend', (event) => {
    if (beforeComposition && event.data && !accepted(event.data)) {
        const { value, start, end } = beforeComposition;
        countInput.value = value;
        countInput.setSelectionRange(start, end);
    } else {
        normalizeCount();
    }
    beforeComposition = null;
});
countInput.addEventListener('input', (event) => {
    if (!event.isComposing) {
        normalizeCount();
    }
});

function normalizeCount() {
    const value = countInput.value;
    const ascii = asciiOf(value);
    if (ascii !== value) {
        const caret = countInput.selectionStart;
        countInput.value = ascii;
        countInput.setSelectionRange(caret, caret);
    }
}

// Each step starts from the text the one before it left.
let stepChain = Promise.resolve();

function stepCount(delta) {
    if (run) {
        return;
    }
    // The step rule is the core's; the worker answers in order.
    stepChain = stepChain.then(() => new Promise((answer) => {
        if (run) {
            answer(null);
            return;
        }
        stepsAsked.push(answer);
        worker.postMessage({ type: 'step', text: countInput.value, delta });
    })).then((text) => {
        if (text !== null && !run) {
            countInput.value = text;
            countInput.select();
        }
    });
}

countInput.addEventListener('keydown', (event) => {
    const delta = { ArrowUp: 1, PageUp: 1, ArrowDown: -1, PageDown: -1 }[event.key];
    if (delta) {
        event.preventDefault();
        stepCount(delta);
    } else if (event.key === 'Enter') {
        event.preventDefault();
    }
});
for (const arrow of document.querySelectorAll('.spin button')) {
    arrow.addEventListener('click', () => {
        stepCount(Number(arrow.dataset.step));
        countInput.focus();
    });
}

// ---- wiring ----

for (const button of document.querySelectorAll('button.command')) {
    button.addEventListener('click', () => {
        if (button.dataset.kind === 'printerSettings') {
            if (!run) {
                openPrinterSettings();
            }
        } else {
            press(button);
        }
    });
}
for (const box of [answerKeysBox, previewBox]) {
    box.addEventListener('change', storeChoices);
}
window.addEventListener('resize', fitWindow);

loadChoices();
fitWindow();
resetView();
body.dataset.presses = '0';
// Ready once the core is: the pictures load meanwhile, and a press waits
// for any it still lacks before its view counts as ready to print.
loadPictures().catch(() => {});
startWorker().then(() => {
    setState('ready');
    if (document.activeElement === document.body) {
        document.querySelector('button.command')?.focus();
    }
    registerServiceWorker();
}, (message) => showMessage(String(message ?? kWorkerLost), 'loading'));

// Registered once the page is ready, so that filling its cache does not
// slow the first load.
function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') {
        return;
    }
    navigator.serviceWorker.register('sw.js').catch(() => {
        // Without it the page still works; it only cannot work offline.
    });
}
