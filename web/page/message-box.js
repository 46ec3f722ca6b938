// The message box: the application's title, a message and OK. The page
// waits in state 'message' while it is open.
import { pageState } from './page-state.js';

/** @typedef {import('./page-state.js').State} State */

export class MessageBox {
    #dialog;
    #text;
    #ok;
    /** @type {State} */
    #after = 'ready';

    /**
     * @param {HTMLDialogElement} dialog
     * @param {HTMLElement} text
     * @param {HTMLButtonElement} ok
     */
    constructor(dialog, text, ok) {
        this.#dialog = dialog;
        this.#text = text;
        this.#ok = ok;
        ok.addEventListener('click', () => dialog.close());
        dialog.addEventListener('close', () => pageState.set(this.#after));
    }

    get isOpen() {
        return this.#dialog.open;
    }

    /**
     * @param {string} message  as the core words it for a message box
     * @param {State} [after]   the page's state once it is closed
     */
    show(message, after = 'ready') {
        this.#after = after;
        this.#text.textContent = message;
        pageState.set('message');
        this.#dialog.showModal();
        this.#ok.focus();
    }
}
