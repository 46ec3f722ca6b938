// クラスのけっか: the teacher's view of the class's results. Codes come in
// through the camera (the browser's BarcodeDetector where it has one, else
// the reader of the teacher's module), a photo, a typed code or a result
// link; the core reads each into its table, in this view's own worker. Every
// text from outside reaches the page as text only (textContent, value).
import { transfer, wrap } from '../comlink.mjs';
import { fillWord } from '../words.js';
import { askToKeep, keepClass, loadClass } from './class-store.js';

/** @typedef {import('../horomi-class.mjs').ClassView} ClassView */
/** @typedef {import('../horomi-class.mjs').ClassRead} ClassRead */
/** @typedef {import('../horomi-class.mjs').ClassSheet} ClassSheet */
/**
 * @typedef {object} ClassPrints
 * @property {(slots: number[][], rows: number, columns: number) => Promise<unknown>} printMissed
 *     a sheet and its key, printed as the practice view prints missed problems
 * @property {(error: unknown) => void} showFailure
 */

// How often the camera's picture is looked at, at most, and how long the
// code last read is passed over while it stays in view.
const kScanMs = 100;
const kSameCodeMs = 3000;
// The largest picture handed to the reader, in pixels along its longer side.
const kCameraSide = 960;
const kPhotoSide = 1600;
const kLitMs = 2500;
const kLargestRows = 45;

/**
 * @template {keyof HTMLElementTagNameMap} K
 * @param {K} tag
 * @param {Record<string, string>} [attributes]
 * @param {string} [text]
 * @returns {HTMLElementTagNameMap[K]}
 */
function element(tag, attributes = {}, text = '') {
    const made = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
        made.setAttribute(name, value);
    }
    made.textContent = text;
    return made;
}

/**
 * @param {string} text
 * @param {string} name
 * @param {string} type
 */
function download(text, name, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const link = element('a', { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}

/** @typedef {import('./class-worker.js').ClassService} ClassService */
/**
 * The worker's calls: ClassService's methods, each a promise that rejects
 * once the worker stopped.
 * @typedef {{ [K in keyof ClassService]: ClassService[K] }} ClassWorker
 */

/** @returns {ClassWorker} */
function startClassWorker() {
    const worker = new Worker(new URL('./class-worker.js', import.meta.url), { type: 'module' });
    /** @type {import('../comlink.mjs').Remote<ClassService>} */
    const remote = wrap(worker);
    /** @type {Promise<never>} */
    const stopped = new Promise((_, reject) => {
        worker.addEventListener('error', () => reject(new Error('the class worker stopped')), {
            once: true,
        });
    });
    stopped.catch(() => {}); // said by the calls it ends
    return /** @type {ClassWorker} */ (
        new Proxy(
            {},
            {
                get(_, name) {
                    if (typeof name !== 'string' || name === 'then') {
                        return undefined; // not a call, nor a promise
                    }
                    const method = /** @type {(...args: unknown[]) => Promise<unknown>} */ (
                        /** @type {unknown} */ (remote[/** @type {keyof ClassService} */ (name)])
                    );
                    return (/** @type {unknown[]} */ ...args) =>
                        Promise.race([method(...args), stopped]);
                },
            },
        )
    );
}

// A short sound for each code read: high for a result added, low for one
// already read or a code refused. It is made, not fetched.
class Chime {
    /** @type {AudioContext | null} */
    #context = null;

    // Called from a click: browsers start sound only after one.
    wake() {
        try {
            this.#context ??= new AudioContext();
            this.#context.resume().catch(() => {});
        } catch {
            this.#context = null;
        }
    }

    /** @param {'good' | 'again' | 'bad'} kind */
    play(kind) {
        const context = this.#context;
        if (!context) {
            return;
        }
        const tone = context.createOscillator();
        const gain = context.createGain();
        tone.frequency.value = kind === 'good' ? 1320 : kind === 'again' ? 660 : 220;
        tone.type = kind === 'bad' ? 'square' : 'sine';
        const now = context.currentTime;
        gain.gain.setValueAtTime(0.2, now);
        gain.gain.exponentialRampToValueAtTime(0.001, now + 0.15);
        tone.connect(gain).connect(context.destination);
        tone.start(now);
        tone.stop(now + 0.16);
    }
}

/**
 * The picture's pixels, scaled down to at most side pixels along its
 * longer side, as the reader takes them.
 * @param {CanvasImageSource} source
 * @param {number} width
 * @param {number} height
 * @param {number} side
 * @param {HTMLCanvasElement} canvas
 */
function pixelsOf(source, width, height, side, canvas) {
    const scale = Math.min(1, side / Math.max(width, height));
    canvas.width = Math.max(1, Math.round(width * scale));
    canvas.height = Math.max(1, Math.round(height * scale));
    const context = /** @type {CanvasRenderingContext2D} */ (
        canvas.getContext('2d', { willReadFrequently: true })
    );
    context.drawImage(source, 0, 0, canvas.width, canvas.height);
    return context.getImageData(0, 0, canvas.width, canvas.height);
}

/** @returns {Promise<{ detect(source: ImageBitmapSource): Promise<{ rawValue: string }[]> } | null>} */
async function browserDetector() {
    const Detector = /** @type {any} */ (globalThis).BarcodeDetector;
    if (typeof Detector !== 'function') {
        return null;
    }
    try {
        const formats = await Detector.getSupportedFormats();
        return formats.includes('qr_code') ? new Detector({ formats: ['qr_code'] }) : null;
    } catch {
        return null;
    }
}

export class ClassResultsView {
    #worker = startClassWorker();
    #chime = new Chime();
    /** @type {Record<string, string>} */
    #words = {};
    /** @type {ClassView} */
    #table = { columns: [], rows: [], tallies: [] };
    #file = '';
    #rows = 0;
    #started;
    #root = element('section', { id: 'class-view', class: 'class-view', role: 'region' });
    #status = element('p', { class: 'class-status', role: 'status', 'aria-live': 'polite' });
    #grid = element('table', { class: 'class-table' });
    #tallies = element('table', { class: 'class-tallies' });
    #video = element('video', { class: 'class-camera', muted: '', playsinline: '', autoplay: '' });
    #canvas = element('canvas');
    /** @type {MediaStream | null} */
    #stream = null;
    /** @type {Awaited<ReturnType<typeof browserDetector>>} */
    #detector = null;
    #scanning = false;
    #lastCode = '';
    #lastAt = 0;
    /** @type {Map<number, number>} */
    #lit = new Map();
    /** @type {() => void} */
    #onClose;
    /** @type {HTMLButtonElement | null} */
    #cameraButton = null;
    #rowsBox = element('input', {
        type: 'number',
        min: '0',
        max: String(kLargestRows),
        inputmode: 'numeric',
    });
    #printing = false;
    /** @type {ClassPrints} */
    #prints;

    /**
     * @param {() => void} onClose  back to the window
     * @param {ClassPrints} prints  the press's print path, and the page's message of a failure
     */
    constructor(onClose, prints) {
        this.#onClose = onClose;
        this.#prints = prints;
        document.body.dataset.classReads = '0';
        this.#started = this.#start();
    }

    // The words, then what was kept; broken kept data is a fresh start.
    async #start() {
        askToKeep();
        const kept = await loadClass();
        const file = kept !== null && kept !== 'broken' ? kept.file : '';
        let answer = await this.#worker.start({ file });
        this.#words = answer.words;
        let broken = kept === 'broken';
        if (!answer.loaded) {
            broken = true;
            answer = await this.#worker.start({ file: '' });
        }
        this.#rows = kept !== null && kept !== 'broken' && !broken ? kept.rows : 0;
        this.#build();
        this.#show(answer);
        if (broken) {
            this.#say(this.#words.storedClassBroken, 'bad');
            await this.#keep();
        }
        document.body.dataset.classView = 'ready';
    }

    /** Opens the view, over the window. */
    async open() {
        this.#chime.wake();
        document.body.classList.add('class-open');
        this.#root.hidden = false;
        await this.#started;
    }

    close() {
        this.#stopCamera();
        this.#endPrint();
        this.#root.hidden = true;
        document.body.classList.remove('class-open');
        this.#onClose();
    }

    /**
     * Reads a code as a link carries it, a typed one or one the camera saw.
     * @param {string} text
     */
    async read(text) {
        await this.#started;
        const answer = await this.#worker.read({ text });
        /** @type {ClassRead} */
        const read = answer.read;
        const good = read.outcome === 'added' || read.outcome === 'replaced';
        this.#chime.play(good ? 'good' : read.outcome === 'again' ? 'again' : 'bad');
        this.#say(read.message, good ? 'good' : read.outcome === 'again' ? 'again' : 'bad');
        if (read.seat > 0) {
            this.#lit.set(read.seat, performance.now());
        }
        if (good) {
            this.#rows = Math.max(this.#rows, read.seat);
            this.#show(answer);
            await this.#keep();
            document.body.dataset.classReads = String(Number(document.body.dataset.classReads) + 1);
        } else {
            this.#draw();
        }
        document.body.dataset.classOutcome = read.outcome;
        return read;
    }

    #build() {
        const w = this.#words;
        this.#root.setAttribute('aria-label', w.viewCaption);
        const bar = element('div', { class: 'class-bar' });
        const button = (/** @type {string} */ caption, /** @type {() => void} */ act) => {
            const b = element('button', { type: 'button' }, caption);
            b.addEventListener('click', () => {
                this.#chime.wake();
                act();
            });
            bar.append(b);
            return b;
        };
        const fileInput = (
            /** @type {string} */ caption,
            /** @type {string} */ accept,
            /** @type {(file: File) => void} */ act,
            capture = false,
        ) => {
            const label = element('label', { class: 'class-file' });
            const input = element('input', { type: 'file', accept, 'aria-label': caption });
            if (capture) {
                input.setAttribute('capture', 'environment');
            }
            input.addEventListener('change', () => {
                const file = input.files?.[0];
                input.value = '';
                if (file) {
                    this.#chime.wake();
                    act(file);
                }
            });
            label.append(element('span', {}, caption), input);
            bar.append(label);
        };
        this.#cameraButton = button(w.camera, () => {
            if (this.#stream) {
                this.#stopCamera();
            } else {
                this.#startCamera().catch(() => {});
            }
        });
        fileInput(w.photo, 'image/*', (file) => this.#readPhoto(file).catch(() => {}), true);
        const typed = element('input', {
            type: 'text',
            class: 'class-code',
            'aria-label': w.typedCode,
            placeholder: w.typedCode,
            autocomplete: 'off',
            spellcheck: 'false',
            autocapitalize: 'characters',
        });
        const readTyped = () => {
            if (typed.value.trim() !== '') {
                this.read(typed.value).then(
                    (read) => {
                        if (read.outcome !== 'damaged' && read.outcome !== 'foreign') {
                            typed.value = '';
                        }
                    },
                    () => {},
                );
            }
        };
        typed.addEventListener('keydown', (event) => {
            if (event.key === 'Enter') {
                readTyped();
            }
        });
        bar.append(typed);
        button(w.readTyped, readTyped);
        const rowsLabel = element('label', { class: 'class-rows' });
        this.#rowsBox.setAttribute('aria-label', w.rows);
        this.#rowsBox.addEventListener('change', () => {
            const rows = Math.round(Number(this.#rowsBox.value));
            this.#rows = Number.isFinite(rows)
                ? Math.max(0, Math.min(kLargestRows, rows))
                : this.#rows;
            this.#draw();
            this.#keep().catch(() => {});
        });
        rowsLabel.append(element('span', {}, w.rows), this.#rowsBox);
        bar.append(rowsLabel);
        fileInput(w.importNames, '.csv,.txt,text/csv,text/plain', (file) =>
            this.#importNames(file).catch(() => {}),
        );
        button(w.export, () => this.#export().catch(() => {}));
        button(w.print, () => this.#print());
        button(w.printMostMissed, () => this.#printMissed(0));
        button(w.saveClass, () =>
            download(this.#file, `${w.viewCaption}.txt`, 'text/plain;charset=utf-8'),
        );
        fileInput(w.loadClass, '.txt,text/plain', (file) => this.#loadFile(file).catch(() => {}));
        button(w.close, () => this.close());
        this.#video.hidden = true;
        this.#video.muted = true;
        const print = element('div', { class: 'class-print' });
        print.append(
            element('h2', { class: 'class-caption' }, w.viewCaption),
            this.#grid,
            element('h3', { class: 'class-caption' }, w.tallies),
            this.#tallies,
        );
        this.#root.append(bar, this.#status, this.#video, print);
        document.body.append(this.#root);
        window.addEventListener('afterprint', () => this.#endPrint());
    }

    /**
     * @param {string} text
     * @param {'good' | 'again' | 'bad'} kind
     */
    #say(text, kind) {
        this.#status.textContent = text;
        this.#status.dataset.kind = kind;
    }

    /** @param {{ view: ClassView, file: string }} answer */
    #show(answer) {
        this.#table = answer.view;
        this.#file = answer.file;
        this.#draw();
    }

    async #keep() {
        try {
            await keepClass({ file: this.#file, rows: this.#rows });
        } catch {
            // Without storage the view still works; it only forgets on reload.
        }
    }

    // The table: a row per seat up to 人数 (and every seat with a name or a
    // result), a column per kind of sheet and day; below, the problems.
    #draw() {
        const w = this.#words;
        const { columns, rows, tallies } = this.#table;
        const bySeat = new Map(rows.map((row) => [row.seat, row]));
        const last = Math.max(this.#rows, ...rows.map((row) => row.seat), 0);
        this.#rowsBox.value = String(this.#rows);
        const head = element('tr');
        head.append(
            element('th', { scope: 'col' }, w.seat),
            element('th', { scope: 'col' }, w.name),
            ...columns.map((caption) => element('th', { scope: 'col' }, caption)),
        );
        const body = element('tbody');
        const now = performance.now();
        for (let seat = 1; seat <= last; seat++) {
            const row = bySeat.get(seat);
            const tr = element('tr', { 'data-seat': String(seat) });
            const litAt = this.#lit.get(seat);
            if (litAt !== undefined && now - litAt < kLitMs) {
                tr.classList.add('lit');
                tr.dataset.litAt = String(litAt);
                setTimeout(() => tr.classList.remove('lit'), kLitMs - (now - litAt));
            }
            const name = element('input', {
                type: 'text',
                class: 'class-name',
                'aria-label': `${seat} ${w.name}`,
                autocomplete: 'off',
                maxlength: '40',
            });
            name.value = row?.name ?? '';
            name.addEventListener('change', () => this.#setName(seat, name.value).catch(() => {}));
            const nameCell = element('td');
            nameCell.append(name, element('span', { class: 'class-print-name' }, row?.name ?? ''));
            if (row?.cells.some((cell) => cell !== null)) {
                const print = element(
                    'button',
                    {
                        type: 'button',
                        class: 'class-row-print',
                        'aria-label': `${seat} ${w.printPupilMissed}`,
                    },
                    w.printPupilMissed,
                );
                print.addEventListener('click', () => this.#printMissed(seat));
                nameCell.append(print);
            }
            tr.append(element('th', { scope: 'row' }, String(seat)), nameCell);
            for (const cell of row?.cells ?? columns.map(() => null)) {
                const td = element('td');
                if (cell) {
                    td.append(
                        element(
                            'span',
                            { class: 'score' },
                            fillWord(w.score, cell.right, cell.total),
                        ),
                        element(
                            'span',
                            { class: 'time' },
                            fillWord(w.time, Math.floor(cell.seconds / 60), cell.seconds % 60),
                        ),
                    );
                }
                tr.append(td);
            }
            body.append(tr);
        }
        const thead = element('thead');
        thead.append(head);
        this.#grid.replaceChildren(thead, body);
        const tallyHead = element('tr');
        tallyHead.append(
            element('th', { scope: 'col' }, w.problem),
            element('th', { scope: 'col' }, w.had),
            element('th', { scope: 'col' }, w.missed),
        );
        const tallyBody = element('tbody');
        for (const tally of tallies) {
            const tr = element('tr');
            tr.append(
                element('td', {}, tally.problem),
                element('td', {}, String(tally.had)),
                element('td', {}, String(tally.missed)),
            );
            tallyBody.append(tr);
        }
        const tallyThead = element('thead');
        tallyThead.append(tallyHead);
        this.#tallies.replaceChildren(tallyThead, tallyBody);
    }

    /**
     * @param {number} seat
     * @param {string} name
     */
    async #setName(seat, name) {
        this.#show(await this.#worker.name({ seat, name }));
        await this.#keep();
    }

    /** @param {File} file */
    async #importNames(file) {
        const answer = await this.#worker.names({ text: await file.text() });
        this.#show(answer);
        this.#say(answer.message, 'good');
        await this.#keep();
    }

    /** @param {File} file */
    async #loadFile(file) {
        const answer = await this.#worker.load({
            text: file.size > 1 << 20 ? '' : await file.text(),
        });
        if (!answer.loaded) {
            this.#say(this.#words.classFileBroken, 'bad');
            return;
        }
        this.#lit.clear();
        this.#rows = 0;
        this.#show(answer);
        this.#say(this.#words.classLoaded, 'good');
        await this.#keep();
    }

    async #export() {
        const { csv } = await this.#worker.csv();
        // The core's CSV begins with a BOM, for a spreadsheet to read it as
        // UTF-8; the module's text decoder drops it on the way here.
        download(
            csv.startsWith('\uFEFF') ? csv : `\uFEFF${csv}`,
            `${this.#words.viewCaption}.csv`,
            'text/csv;charset=utf-8',
        );
    }

    // The table alone, on one A4 landscape page (class.css): its type shrinks
    // with the rows and columns it has.
    #print() {
        const rows = this.#grid.rows.length + Math.min(12, this.#tallies.rows.length);
        const columns = this.#table.columns.length + 2;
        const size = Math.max(
            5,
            Math.min(
                11,
                170 / Math.max(1, this.#grid.rows.length) / 0.5,
                250 / columns / 2.2,
                170 / Math.max(1, rows - 12) / 0.5,
            ),
        );
        this.#root.style.setProperty('--class-print-pt', `${size.toFixed(1)}pt`);
        this.#printing = true;
        document.body.classList.add('class-printing');
        // Its page rule last of all, over the sheets' paper while it prints.
        const own = this.#ownSheet();
        own?.insertRule('@page { size: A4 landscape; margin: 10mm }', own.cssRules.length);
        window.print();
    }

    /**
     * The problems the class missed most (seat 0), or those one pupil
     * missed, printed with their key through the press's print path; when
     * there are none, the view says so.
     * @param {number} seat
     */
    async #printMissed(seat) {
        try {
            /** @type {{ sheet: ClassSheet }} */
            const { sheet } = await this.#worker.missed({ seat });
            if (!sheet.ok) {
                this.#chime.play('bad');
                this.#say(sheet.message, 'bad');
                return;
            }
            await this.#prints.printMissed(sheet.slots, sheet.rows, sheet.columns);
        } catch (error) {
            this.#prints.showFailure(error);
        }
    }

    #endPrint() {
        if (this.#printing) {
            this.#printing = false;
            document.body.classList.remove('class-printing');
            const own = this.#ownSheet();
            own?.deleteRule(own.cssRules.length - 1);
        }
    }

    /** The view's own style sheet (class.css). */
    #ownSheet() {
        return (
            [...document.styleSheets].find(
                (sheet) =>
                    sheet.ownerNode instanceof Element &&
                    sheet.ownerNode.getAttribute('href') === 'class/class.css',
            ) ?? null
        );
    }

    /** @param {File} file */
    async #readPhoto(file) {
        let bitmap;
        try {
            bitmap = await createImageBitmap(file);
        } catch {
            this.#chime.play('bad');
            this.#say(this.#words.photoUnreadable, 'bad');
            return;
        }
        const text = await this.#find(bitmap, bitmap.width, bitmap.height, kPhotoSide);
        bitmap.close();
        if (text === '') {
            this.#chime.play('bad');
            this.#say(this.#words.noCodeInPhoto, 'bad');
            document.body.dataset.classOutcome = 'none';
            return;
        }
        await this.read(text);
    }

    /**
     * The text of the QR code in a picture, "" when none is found.
     * @param {CanvasImageSource & ImageBitmapSource} source
     * @param {number} width
     * @param {number} height
     * @param {number} side
     * @returns {Promise<string>}
     */
    async #find(source, width, height, side) {
        if (this.#detector) {
            try {
                const found = await this.#detector.detect(source);
                return found[0]?.rawValue ?? '';
            } catch {
                // The module's reader below.
            }
        }
        const image = pixelsOf(source, width, height, side, this.#canvas);
        const { text } = await this.#worker.scan(
            transfer({ pixels: image.data, width: image.width, height: image.height }, [
                image.data.buffer,
            ]),
        );
        return text;
    }

    async #startCamera() {
        const w = this.#words;
        try {
            this.#stream = await navigator.mediaDevices.getUserMedia({
                audio: false,
                video: { facingMode: 'environment', width: { ideal: 1280 } },
            });
        } catch {
            this.#chime.play('bad');
            this.#say(w.noCamera, 'bad');
            return;
        }
        this.#detector = await browserDetector();
        this.#video.srcObject = this.#stream;
        this.#video.hidden = false;
        await this.#video.play().catch(() => {});
        if (this.#cameraButton) {
            this.#cameraButton.textContent = w.cameraStop;
        }
        this.#say(w.scanning, 'good');
        document.body.dataset.camera = 'on';
        document.body.dataset.cameraAt = String(performance.now());
        this.#scanning = true;
        this.#scan().catch(() => {});
    }

    #stopCamera() {
        this.#scanning = false;
        for (const track of this.#stream?.getTracks() ?? []) {
            track.stop();
        }
        this.#stream = null;
        this.#video.srcObject = null;
        this.#video.hidden = true;
        if (this.#cameraButton) {
            this.#cameraButton.textContent = this.#words.camera;
        }
        document.body.dataset.camera = 'off';
    }

    // One look at the camera's picture after another, each after the last
    // is done: a slow reader skips frames rather than falling behind them.
    async #scan() {
        while (this.#scanning) {
            const started = performance.now();
            const video = this.#video;
            if (video.readyState >= 2 && video.videoWidth > 0) {
                const text = await this.#find(
                    video,
                    video.videoWidth,
                    video.videoHeight,
                    kCameraSide,
                );
                const now = performance.now();
                if (text !== '' && (text !== this.#lastCode || now - this.#lastAt > kSameCodeMs)) {
                    this.#lastCode = text;
                    await this.read(text);
                }
                if (text !== '') {
                    this.#lastAt = now;
                }
            }
            await new Promise((resolve) =>
                setTimeout(resolve, Math.max(0, kScanMs - (performance.now() - started))),
            );
        }
    }
}
