// The sheet-count box (枚数), by the desktop's rules: typed text of any other
// character is refused, whatever arrives is made ASCII; Up, Down, PageUp,
// PageDown and the spin buttons step it by the core's rule, each step from
// the text the one before it left; Enter does nothing.
import { CountText } from './count-text.js';

/** @typedef {import('./horomi-core.mjs').CountTextRules} CountTextRules */

const kSteps = new Map([
    ['ArrowUp', 1],
    ['PageUp', 1],
    ['ArrowDown', -1],
    ['PageDown', -1],
]);

export class CountBox {
    #input;
    #text;
    #step;
    #isBusy;
    /** Each step starts from the text the one before it left. */
    #steps = Promise.resolve();
    /** @type {{ value: string, start: number | null, end: number | null } | null} */
    #beforeComposition = null;

    /**
     * @param {HTMLInputElement} input
     * @param {Iterable<HTMLButtonElement>} spinButtons  with data-step 1 or -1
     * @param {CountTextRules} rules
     * @param {(text: string, delta: number) => Promise<string>} step  the core's step rule
     * @param {() => boolean} isBusy  whether the page is at work and takes no input
     */
    constructor(input, spinButtons, rules, step, isBusy) {
        this.#input = input;
        this.#text = new CountText(rules);
        this.#step = step;
        this.#isBusy = isBusy;
        input.addEventListener('beforeinput', (event) => {
            if (event.inputType === 'insertText' && event.data && !this.#text.accepts(event.data)) {
                event.preventDefault();
            }
        });
        input.addEventListener('compositionstart', () => {
            this.#beforeComposition = {
                value: input.value,
                start: input.selectionStart,
                end: input.selectionEnd,
            };
        });
        input.addEventListener('compositionend', (event) => {
            const before = this.#beforeComposition;
            if (before && event.data && !this.#text.accepts(event.data)) {
                input.value = before.value;
                input.setSelectionRange(before.start, before.end);
            } else {
                this.#normalize();
            }
            this.#beforeComposition = null;
        });
        input.addEventListener('input', (event) => {
            if (!(event instanceof InputEvent && event.isComposing)) {
                this.#normalize();
            }
        });
        input.addEventListener('keydown', (event) => {
            const delta = kSteps.get(event.key);
            if (delta) {
                event.preventDefault();
                this.stepBy(delta);
            } else if (event.key === 'Enter') {
                event.preventDefault();
            }
        });
        for (const arrow of spinButtons) {
            arrow.addEventListener('click', () => {
                this.stepBy(Number(arrow.dataset.step));
                input.focus();
            });
        }
    }

    get value() {
        return this.#input.value;
    }

    set value(text) {
        this.#input.value = text;
    }

    /** The box's text with full-width characters made ASCII. */
    asciiValue() {
        return this.#text.ascii(this.#input.value);
    }

    /** @param {number} delta */
    stepBy(delta) {
        if (this.#isBusy()) {
            return;
        }
        this.#steps = this.#steps.then(async () => {
            if (this.#isBusy()) {
                return;
            }
            const text = await this.#step(this.#input.value, delta).catch(() => null);
            if (text !== null && !this.#isBusy()) {
                this.#input.value = text;
                this.#input.select();
            }
        });
    }

    #normalize() {
        const value = this.#input.value;
        const ascii = this.#text.ascii(value);
        if (ascii !== value) {
            const caret = this.#input.selectionStart;
            this.#input.value = ascii;
            this.#input.setSelectionRange(caret, caret);
        }
    }
}
