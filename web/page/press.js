// A press of a sheet button, and PDFに保存 of its sheets: the work asked of
// the core, the print view filled as the pages arrive, then the browser's
// print dialog or the preview. A press leaves the performance marks press,
// pressed (the core made the pages), built (every page arrived), pictures
// and laid-out, for measuring where its time goes.
import { isCancelled, unlessAborted } from './cancellation.js';
import { failureText } from './failure.js';
import { pageState } from './page-state.js';

/** @typedef {import('./horomi-core.mjs').PageMessages} PageMessages */
/** @typedef {import('./horomi-core.mjs').Paper} Paper */
/** @typedef {import('./worker-client.js').CoreWorker} CoreWorker */
/** @typedef {import('./worker-client.js').PressProgress} PressProgress */
/** @typedef {import('./print-view.js').PrintView} PrintView */
/** @typedef {import('./preview.js').Preview} Preview */
/** @typedef {import('./modal-work.js').ModalWork} ModalWork */
/** @typedef {import('./modal-work.js').Run} Run */
/** @typedef {import('./count-box.js').CountBox} CountBox */
/** @typedef {import('./choices.js').Choices} Choices */
/** @typedef {import('./pictures.js').Pictures} Pictures */
/** @typedef {import('./message-box.js').MessageBox} MessageBox */

/** Pages of pictures in one message from the worker. */
const kChunkPages = 20;

/**
 * @typedef {object} PressParts
 * @property {CoreWorker} core
 * @property {ModalWork} work
 * @property {PrintView} view
 * @property {Preview} preview
 * @property {CountBox} countBox
 * @property {Choices} choices
 * @property {Pictures} pictures
 * @property {MessageBox} messageBox
 * @property {PageMessages} messages
 */

export class Presses {
    #parts;

    /** @param {PressParts} parts */
    constructor(parts) {
        this.#parts = parts;
    }

    /**
     * A press of a worksheet or mixed button.
     * @param {{ index: number, mixed: boolean }} button
     */
    async press({ index, mixed }) {
        const { core, countBox, choices } = this.#parts;
        // What the box reads if the press is cancelled: what the press would
        // have left (a mixed press sets it back to 1, as the desktop's does).
        const countAfter = mixed ? '1' : countBox.asciiValue();
        const countText = countBox.value;
        await this.#print(choices.paper, countAfter, (paper, options) =>
            core.press(
                {
                    button: index,
                    countText,
                    answerKeys: choices.answerKeys,
                    paper: paper.key,
                    chunkPages: kChunkPages,
                },
                options,
            ),
        );
    }

    /**
     * The missed problems of a marked practice sheet, printed with their key
     * as a press's sheets are.
     * @param {number[][]} slots
     * @param {number} rows
     * @param {number} columns
     * @param {Paper} paper  the practice's
     */
    async printMissed(slots, rows, columns, paper) {
        const { core } = this.#parts;
        await this.#print(paper, null, (on, options) =>
            core.printMissed(
                {
                    slots,
                    rows,
                    columns,
                    paper: on.key,
                    chunkPages: kChunkPages,
                },
                options,
            ),
        );
    }

    /**
     * @param {Paper} paper
     * @param {string | null} countAfter  what the count box reads if cancelled; null: not a press
     * @param {(paper: Paper, options: { signal: AbortSignal, onProgress: (progress: PressProgress) => void })
     *     => Promise<import('./horomi-core.mjs').PressAnswer>} call
     */
    async #print(paper, countAfter, call) {
        const { work, view, preview, countBox, choices, pictures } = this.#parts;
        if (work.busy || pageState.get() === 'loading') {
            return;
        }
        preview.offerPdf(true);
        performance.clearMarks();
        performance.mark('press');
        view.reset();
        const run = work.begin(0);
        try {
            const answer = await call(paper, {
                signal: run.signal,
                onProgress: (progress) =>
                    this.#pressProgress(run, paper, progress, countAfter !== null),
            });
            if (!answer.ok) {
                this.#fail(run, answer.message);
                return;
            }
            performance.mark('built');
            await unlessAborted(pictures.load(), run.signal);
            performance.mark('pictures');
            view.layOut();
            performance.mark('laid-out');
        } catch (error) {
            if (isCancelled(error)) {
                work.end(run);
                view.reset();
                if (countAfter !== null) {
                    countBox.value = countAfter;
                }
                pageState.pressEnded('ready');
            } else {
                this.#fail(run, failureText(error, this.#parts.messages));
            }
            return;
        }
        work.end(run);
        pageState.pressEnded('print-ready');
        if (view.total === 0) {
            return;
        }
        if (choices.preview) {
            preview.open();
        } else {
            view.buildForPrint();
            window.print();
        }
    }

    /** PDFに保存: the PDF of the view's sheets, downloaded. */
    async savePdf() {
        const { core, work, view, preview, messageBox } = this.#parts;
        const paper = view.paper;
        if (work.busy || !paper) {
            return;
        }
        const run = work.begin(view.total);
        try {
            const bytes = await core.pdf(paper.key, { signal: run.signal });
            work.end(run);
            pageState.set('print-ready');
            download(new Blob([bytes], { type: 'application/pdf' }), 'horomi.pdf');
        } catch (error) {
            work.end(run);
            pageState.set('print-ready');
            if (isCancelled(error)) {
                // The sheets stay to look at and print, but the fresh worker
                // no longer holds them to write another PDF.
                preview.offerPdf(false);
            } else {
                messageBox.show(failureText(error, this.#parts.messages), 'print-ready');
            }
        }
    }

    /**
     * @param {Run} run
     * @param {import('./horomi-core.mjs').Paper} paper
     * @param {PressProgress} progress
     * @param {boolean} setsCount  a press: the count box shows what it leaves
     */
    #pressProgress(run, paper, progress, setsCount) {
        const { view, countBox } = this.#parts;
        switch (progress.kind) {
            case 'planned':
                run.setPlanned(progress.pages);
                break;
            case 'pressed':
                if (setsCount) {
                    countBox.value = progress.answer.countText;
                }
                if (progress.answer.ok) {
                    performance.mark('pressed');
                    view.open(paper, progress.answer.pages);
                    run.setPlanned(progress.answer.pages);
                }
                break;
            case 'pages':
                view.addPages(progress.items);
                run.setDone(view.pageCount);
                break;
        }
    }

    /**
     * @param {Run} run
     * @param {string} message
     */
    #fail(run, message) {
        this.#parts.work.end(run);
        this.#parts.view.reset();
        pageState.pressEnded('message');
        this.#parts.messageBox.show(message);
    }
}

/**
 * @param {Blob} blob
 * @param {string} name
 */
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
