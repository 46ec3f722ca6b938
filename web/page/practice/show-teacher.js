// The pupil's side of a class's results: the 出席番号 picked once on this
// tablet, and after まるつけ two ways to give the teacher the sheet's result
// with no server between. せんせいにみせる shows it as a large QR code with
// its text code under it, for the teacher's camera; せんせいにおくる shares
// the link that carries it in its `#` part (navigator.share), or copies the
// link where the browser has no sharing. The core makes the code, the
// link and the QR code's modules; this draws them.
//
// document.body.dataset.resultCode holds the code shown, for the tests.

/** @typedef {import('./stored.js').PracticeStorage} PracticeStorage */
/** @typedef {import('./run.js').PracticeRun} PracticeRun */
/** @typedef {import('../worker-client.js').ResultRequest} ResultRequest */
/** @typedef {import('../horomi-core.mjs').ResultCode} ResultCode */
/**
 * @typedef {object} TeacherDeps
 * @property {Record<string, string>} words  the pupil's words of a class's results, from the core's table
 * @property {(request: ResultRequest) => Promise<ResultCode | null>} resultCode
 * @property {PracticeStorage} storage
 * @property {(error: unknown) => void} showFailure  the message box, over the view
 * @property {Pick<Navigator, 'share' | 'clipboard'>} [navigator]  a seam for tests
 */

export const kSeatKey = 'horomi-seat';
export const kLargestSeat = 45;
// A sheet no button made (もういちど): the core's kNoButton.
const kNoButton = 63;
// The light modules around a QR code that a reader needs, a side.
const kQuietModules = 4;

/**
 * The seat kept on this tablet, or 0 when none (or nothing ours) is kept.
 * @param {PracticeStorage} storage
 */
export function keptSeat(storage) {
    let text = null;
    try {
        text = storage.getItem(kSeatKey);
    } catch {
        return 0;
    }
    const seat = /^\d{1,2}$/.test(text ?? '') ? Number(text) : 0;
    return seat >= 1 && seat <= kLargestSeat ? seat : 0;
}

/**
 * The pupil's local day of a time.
 * @param {Date} now
 */
export function localDay(now) {
    return { year: now.getFullYear(), month: now.getMonth() + 1, day: now.getDate() };
}

/**
 * What the code of run's sheet, just marked, is made of, but the seat: its
 * problems as made, what was read for each, its time, the button that made
 * it (none for もういちど's) and the day.
 * @param {PracticeRun} run
 * @param {Date} now
 * @returns {Omit<ResultRequest, 'seat'>}
 */
export function resultRequest(run, now) {
    const { rows, columns, slots } = run.sheet;
    return {
        sheet: { rows, columns, slots },
        written: run.sheetAnswers.writtenAll(),
        button: run.sheet.again || run.button < 0 ? kNoButton : run.button,
        elapsedMs: Math.max(0, Math.floor(run.elapsedMs[run.index])),
        date: localDay(now),
    };
}

/**
 * @param {string} tag
 * @param {Record<string, string>} attributes
 * @param {(Node | string)[]} children
 */
function element(tag, attributes, ...children) {
    const e = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
        e.setAttribute(name, value);
    }
    e.append(...children);
    return e;
}

/**
 * Draws a QR code's modules on canvas, dark on light with its quiet zone,
 * each module a whole number of the screen's pixels as near to side CSS
 * pixels in all as it goes.
 * @param {HTMLCanvasElement} canvas
 * @param {number} size  modules a side
 * @param {Uint8Array} modules  size x size, row by row, 1 dark
 * @param {number} side
 */
export function drawQr(canvas, size, modules, side) {
    const ratio = window.devicePixelRatio || 1;
    const span = size + 2 * kQuietModules;
    const scale = Math.max(1, Math.floor((side * ratio) / span));
    canvas.width = canvas.height = span * scale;
    canvas.style.width = canvas.style.height = `${(span * scale) / ratio}px`;
    const g = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = '#000000';
    for (let y = 0; y < size; ++y) {
        for (let x = 0; x < size; ++x) {
            if (modules[y * size + x]) {
                g.fillRect((x + kQuietModules) * scale, (y + kQuietModules) * scale, scale, scale);
            }
        }
    }
}

export class ShowTeacher {
    /** @type {Omit<ResultRequest, 'seat'> | null} */
    #result = null;

    /** @param {TeacherDeps} deps */
    constructor(deps) {
        this.deps = deps;
        const w = deps.words;
        this.seat = /** @type {HTMLSelectElement} */ (
            element(
                'select',
                { id: 'show-teacher-seat', class: 'show-teacher-seat' },
                element('option', { value: '' }, w.noSeat),
                ...Array.from({ length: kLargestSeat }, (_, i) =>
                    element('option', { value: String(i + 1) }, String(i + 1)),
                ),
            )
        );
        const seat = keptSeat(deps.storage);
        this.seat.value = seat ? String(seat) : '';
        this.seat.addEventListener('change', () => this.#keepSeat());
        // Beside the sheet's own buttons, named as the pupil's seat is called.
        this.seatControl = element(
            'span',
            { class: 'show-teacher-seat-label' },
            element('label', { for: 'show-teacher-seat' }, w.seatLabel),
            this.seat,
        );

        this.showButton = element(
            'button',
            { type: 'button', class: 'show-teacher-show' },
            w.showTeacher,
        );
        this.sendButton = element(
            'button',
            { type: 'button', class: 'show-teacher-send' },
            w.sendTeacher,
        );
        this.said = element('span', { class: 'show-teacher-said', role: 'status' });
        this.link = /** @type {HTMLInputElement} */ (
            element('input', {
                class: 'show-teacher-link',
                readonly: '',
                hidden: '',
                'aria-label': w.sendTeacher,
            })
        );
        /** The parts of the result bar, after まるつけ. */
        this.resultParts = [this.showButton, this.sendButton, this.said, this.link];

        this.canvas = /** @type {HTMLCanvasElement} */ (element('canvas', { role: 'img' }));
        this.codeText = element('p', { class: 'show-teacher-text' });
        this.closeButton = element('button', { type: 'button' }, w.codeClose);
        this.dialog = /** @type {HTMLDialogElement} */ (
            element(
                'dialog',
                {
                    class: 'show-teacher-code',
                    'aria-labelledby': 'show-teacher-caption',
                },
                element('h2', { id: 'show-teacher-caption' }, w.showTeacher),
                this.canvas,
                this.codeText,
                this.closeButton,
            )
        );
        this.closeButton.addEventListener('click', () => this.closeCode());
        this.dialog.addEventListener('close', () => {
            document.body.dataset.resultCode = '';
        });
        this.showButton.addEventListener('click', () => this.show());
        this.sendButton.addEventListener('click', () => this.send());
    }

    #keepSeat() {
        try {
            if (this.seat.value) {
                this.deps.storage.setItem(kSeatKey, this.seat.value);
            } else {
                this.deps.storage.removeItem(kSeatKey);
            }
        } catch {
            // No storage: the seat lasts for this visit.
        }
        this.said.textContent = '';
    }

    /**
     * The sheet of run just marked, for its code.
     * @param {PracticeRun} run
     */
    marked(run) {
        this.#result = resultRequest(run, new Date());
        this.said.textContent = '';
        this.link.hidden = true;
    }

    // The code of the sheet marked, once a seat is picked; null, said so, when none is.
    async #code() {
        const seat = Number(this.seat.value);
        if (!seat) {
            this.said.textContent = this.deps.words.seatFirst;
            this.seat.focus();
            return null;
        }
        if (!this.#result) {
            return null;
        }
        try {
            const code = await this.deps.resultCode({ ...this.#result, seat });
            if (!code) {
                throw new Error('the core made no code of the marked sheet');
            }
            return code;
        } catch (error) {
            this.deps.showFailure(error);
            return null;
        }
    }

    async show() {
        const code = await this.#code();
        if (!code) {
            return;
        }
        this.codeText.textContent = code.grouped;
        this.canvas.setAttribute('aria-label', code.grouped);
        if (!this.dialog.open) {
            this.dialog.showModal();
        }
        // As large as the screen leaves beside the text and the button.
        const side = Math.min(window.innerWidth - 48, window.innerHeight - 180, 720);
        drawQr(this.canvas, code.qrSize, code.qrModules, Math.max(120, side));
        document.body.dataset.resultCode = code.code;
        this.closeButton.focus();
    }

    closeCode() {
        if (this.dialog.open) {
            this.dialog.close();
        }
    }

    async send() {
        const code = await this.#code();
        if (!code) {
            return;
        }
        // The page's own address, whatever query or link opened it.
        const url = location.origin + location.pathname + code.link;
        const nav = this.deps.navigator ?? navigator;
        this.link.hidden = true;
        if (typeof nav.share === 'function') {
            try {
                await nav.share({ title: this.deps.words.shareTitle, url });
                return;
            } catch (error) {
                if (error instanceof DOMException && error.name === 'AbortError') {
                    return; // the pupil chose not to share after all
                }
                // Sharing refused: copying is left.
            }
        }
        try {
            await nav.clipboard.writeText(url);
            this.said.textContent = this.deps.words.linkCopied;
        } catch {
            // Neither: the link stays on screen, to copy by hand.
            this.said.textContent = this.deps.words.linkNotCopied;
            this.link.value = url;
            this.link.hidden = false;
            this.link.select();
        }
    }
}
