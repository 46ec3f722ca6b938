// What the page remembers, in the browser's storage for its address: the
// paper (chosen under プリンタ設定) and the boxes こたえも印刷, 印刷前に確認
// and 画面でとく; nothing else. A stored value that cannot be read gives the
// defaults. (A practice in progress is kept apart: practice/stored.js.)

/** @typedef {import('./horomi-core.mjs').Paper} Paper */
/** @typedef {{ paper: string, answerKeys: boolean, preview: boolean, practice?: boolean }} Stored */

const kStoreKey = 'horomi';

/**
 * The choices of stored text: each one that reads as a choice, else its default.
 * @param {string | null} text
 * @param {Stored} defaults
 * @param {(key: string) => boolean} isPaper
 * @returns {Stored}
 */
export function readChoices(text, defaults, isPaper) {
    const choices = { ...defaults };
    let stored;
    try {
        stored = JSON.parse(text ?? 'null');
    } catch {
        return choices;
    }
    if (stored && typeof stored === 'object') {
        if (typeof stored.paper === 'string' && isPaper(stored.paper)) {
            choices.paper = stored.paper;
        }
        for (const box of /** @type {const} */ (['answerKeys', 'preview', 'practice'])) {
            if (box in defaults && typeof stored[box] === 'boolean') {
                choices[box] = stored[box];
            }
        }
    }
    return choices;
}

export class Choices {
    #papers;
    #paper;
    #answerKeys;
    #preview;
    #practice;
    #settings;

    /**
     * @param {{ papers: Paper[], defaultPaper: string, answerKeys: HTMLInputElement,
     *     preview: HTMLInputElement, practice: HTMLInputElement, settings: HTMLDialogElement,
     *     ok: HTMLButtonElement, cancel: HTMLButtonElement }} parts
     */
    constructor({ papers, defaultPaper, answerKeys, preview, practice, settings, ok, cancel }) {
        this.#papers = new Map(papers.map((paper) => [paper.key, paper]));
        this.#answerKeys = answerKeys;
        this.#preview = preview;
        this.#practice = practice;
        this.#settings = settings;
        let text = null;
        try {
            text = localStorage.getItem(kStoreKey);
        } catch {
            // Unreadable storage: the defaults stand.
        }
        const stored = readChoices(
            text,
            { paper: defaultPaper, answerKeys: false, preview: false, practice: false },
            (key) => this.#papers.has(key),
        );
        this.#paper = stored.paper;
        answerKeys.checked = stored.answerKeys;
        preview.checked = stored.preview;
        practice.checked = stored.practice === true;
        for (const box of [answerKeys, preview, practice]) {
            box.addEventListener('change', () => this.#store());
        }
        ok.addEventListener('click', () => {
            const chosen = settings.querySelector('input[name=paper]:checked');
            if (chosen instanceof HTMLInputElement && this.#papers.has(chosen.value)) {
                this.#paper = chosen.value;
                this.#store();
            }
            settings.close();
        });
        cancel.addEventListener('click', () => settings.close());
    }

    /** @returns {Paper} */
    get paper() {
        return /** @type {Paper} */ (this.#papers.get(this.#paper));
    }

    get answerKeys() {
        return this.#answerKeys.checked;
    }

    get preview() {
        return this.#preview.checked;
    }

    /** 画面でとく: a press opens the practice view instead of printing. */
    get practice() {
        return this.#practice.checked;
    }

    /** プリンタ設定: the papers, the chosen one ticked. */
    openPrinterSettings() {
        for (const radio of this.#settings.querySelectorAll('input[name=paper]')) {
            if (radio instanceof HTMLInputElement) {
                radio.checked = radio.value === this.#paper;
            }
        }
        this.#settings.showModal();
        const checked = this.#settings.querySelector('input[name=paper]:checked');
        if (checked instanceof HTMLElement) {
            checked.focus();
        }
    }

    #store() {
        try {
            localStorage.setItem(
                kStoreKey,
                JSON.stringify({
                    paper: this.#paper,
                    answerKeys: this.#answerKeys.checked,
                    preview: this.#preview.checked,
                    practice: this.#practice.checked,
                }),
            );
        } catch {
            // Storage refused (private mode, full): the choice lasts for this visit.
        }
    }
}
