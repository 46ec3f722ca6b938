// The look before printing (印刷前に確認): the print view's sheets one at a
// time, k / N, 前へ and 次へ (and the arrow and page keys), 印刷, PDFに保存
// and 閉じる.

import { fillWord } from './words.js';

/** @typedef {import('./print-view.js').PrintView} PrintView */

export class Preview {
    #view;
    #parts;
    #page = 0;

    /**
     * @param {PrintView} view
     * @param {{ dialog: HTMLDialogElement, area: HTMLElement, page: HTMLElement, pageOf: string,
     *     previous: HTMLButtonElement, next: HTMLButtonElement, print: HTMLButtonElement,
     *     pdf: HTMLButtonElement, close: HTMLButtonElement }} parts  pageOf: the core's "{number} / {count}"
     * @param {() => void} savePdf  what PDFに保存 does
     */
    constructor(view, parts, savePdf) {
        this.#view = view;
        this.#parts = parts;
        const { dialog, area } = parts;
        parts.previous.addEventListener('click', () => this.#show(this.#page - 1));
        parts.next.addEventListener('click', () => this.#show(this.#page + 1));
        parts.close.addEventListener('click', () => dialog.close());
        parts.print.addEventListener('click', () => {
            dialog.close();
            this.#view.buildForPrint();
            window.print();
        });
        parts.pdf.addEventListener('click', savePdf);
        dialog.addEventListener('keydown', (event) => {
            const step = { ArrowLeft: -1, PageUp: -1, ArrowRight: 1, PageDown: 1 }[event.key];
            if (step) {
                event.preventDefault();
                this.#show(this.#page + step);
            }
        });
        dialog.addEventListener('close', () => area.replaceChildren());
        window.addEventListener('resize', () => {
            if (dialog.open) {
                this.#show(this.#page);
            }
        });
    }

    open() {
        this.#parts.dialog.showModal();
        this.#show(0);
        this.#parts.print.focus();
    }

    /**
     * PDFに保存 is offered only while the worker holds the view's pages.
     * @param {boolean} enabled
     */
    offerPdf(enabled) {
        this.#parts.pdf.disabled = !enabled;
    }

    /** @param {number} page */
    #show(page) {
        const view = this.#view;
        const paper = view.paper;
        if (!paper || view.pageCount === 0) {
            return;
        }
        const { area } = this.#parts;
        this.#page = Math.max(0, Math.min(page, view.pageCount - 1));
        const sheet = view.sheet(this.#page);
        area.replaceChildren(sheet);
        const mmToPx = 96 / 25.4;
        const fit = Math.min(
            (area.clientWidth - 16) / (paper.widthMm * mmToPx),
            (area.clientHeight - 16) / (paper.heightMm * mmToPx),
        );
        sheet.style.transform = `translateX(-50%) scale(${Math.max(0.05, fit)})`;
        this.#parts.page.textContent = fillWord(this.#parts.pageOf, this.#page + 1, view.pageCount);
        this.#parts.previous.disabled = this.#page === 0;
        this.#parts.next.disabled = this.#page + 1 >= view.pageCount;
    }
}
