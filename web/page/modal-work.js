// Work the page waits for (a press, a PDF): the window takes no input
// meanwhile; past half a second it shows "k / N 枚" with キャンセル, and
// キャンセル or Escape aborts the work's signal. At its end the control that
// started it has the focus again, as on the desktop.
import { pageState } from './page-state.js';
import { fillWord } from './words.js';

const kProgressDelayMs = 500;

/** One piece of work under way. */
export class Run {
    controller = new AbortController();
    signal = this.controller.signal;
    planned = 0;
    done = 0;
    /** @type {Element | null} */
    focused = document.activeElement;
    /** @type {ReturnType<typeof setTimeout> | undefined} */
    timer;
    /** @type {() => void} */
    show = () => {};

    /** @param {number} pages */
    setPlanned(pages) {
        this.planned = pages;
        this.show();
    }

    /** @param {number} pages */
    setDone(pages) {
        this.done = pages;
        this.show();
    }
}

export class ModalWork {
    /** @type {Run | null} */
    #run = null;
    #window;
    #dialog;
    #text;
    #bar;
    #sheetsDone;

    /**
     * @param {{ window: HTMLElement, dialog: HTMLDialogElement, text: HTMLElement,
     *     bar: HTMLProgressElement, cancel: HTMLButtonElement, sheetsDone: string }} parts
     *     sheetsDone: the core's text of the progress, "{number} / {count} 枚"
     */
    constructor({ window: area, dialog, text, bar, cancel, sheetsDone }) {
        this.#sheetsDone = sheetsDone;
        this.#window = area;
        this.#dialog = dialog;
        this.#text = text;
        this.#bar = bar;
        document.addEventListener(
            'keydown',
            (event) => {
                if (this.#run && event.key === 'Escape') {
                    event.preventDefault();
                    this.cancel();
                }
            },
            true,
        );
        dialog.addEventListener('cancel', (event) => {
            event.preventDefault();
            this.cancel();
        });
        cancel.addEventListener('click', () => this.cancel());
    }

    get busy() {
        return this.#run !== null;
    }

    /**
     * @param {number} planned  pages it will make, as far as known
     * @returns {Run}
     */
    begin(planned) {
        const run = new Run();
        run.planned = planned;
        this.#run = run;
        this.#window.inert = true;
        pageState.set('busy');
        run.timer = setTimeout(() => {
            run.show = () => this.#showProgress(run);
            run.show();
            this.#dialog.showModal();
        }, kProgressDelayMs);
        return run;
    }

    /** @param {Run} run */
    end(run) {
        if (run !== this.#run) {
            return;
        }
        clearTimeout(run.timer);
        run.show = () => {};
        if (this.#dialog.open) {
            this.#dialog.close();
        }
        this.#run = null;
        this.#window.inert = false;
        if (
            run.focused instanceof HTMLElement &&
            run.focused.isConnected &&
            !document.querySelector('dialog[open]')
        ) {
            run.focused.focus();
        }
    }

    cancel() {
        this.#run?.controller.abort();
    }

    /** @param {Run} run */
    #showProgress(run) {
        const planned = Math.max(run.planned, 0);
        const done = Math.min(run.done, planned);
        this.#text.textContent = fillWord(this.#sheetsDone, done, planned);
        this.#bar.max = Math.max(planned, 1);
        this.#bar.value = done;
    }
}
