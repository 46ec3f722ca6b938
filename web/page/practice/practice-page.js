// The practice view in the page: a press with 画面でとく ticked, a link of a
// button's practice, and a practice kept from an earlier visit all open it;
// its calls go to the core in the page's worker, and the missed problems
// print through the page's own print path.
import { failureText } from '../failure.js';
import { useAnswerRules } from './answers.js';
import { isPracticeLink, linkTable, parsePracticeLink, practiceLink } from './link.js';
import { PracticeRun } from './run.js';
import { askToPersist, loadPractice } from './stored.js';
import { PracticeView } from './view.js';

/** @typedef {import('../horomi-core.mjs').Paper} Paper */
/** @typedef {import('../horomi-core.mjs').PageMessages} PageMessages */
/** @typedef {import('../worker-client.js').CoreWorker} CoreWorker */
/** @typedef {import('../press.js').Presses} Presses */
/** @typedef {import('../print-view.js').PrintView} PrintView */
/** @typedef {import('../message-box.js').MessageBox} MessageBox */
/** @typedef {import('./run.js').PracticeDeps} PracticeDeps */

/**
 * @typedef {object} PracticeParts
 * @property {CoreWorker} core
 * @property {Presses} presses
 * @property {PrintView} view
 * @property {MessageBox} messageBox
 * @property {PageMessages} messages
 * @property {Record<string, string>} words  the practice view's, from the core's table
 * @property {import('../horomi-core.mjs').AnswerRules} answerRules  what an answer area keeps, from the core
 * @property {Record<string, string>} pupilWords  the pupil's of a class's results, from the core's table
 * @property {Paper[]} papers
 * @property {{ index: number, spoken: string }[]} buttons
 * @property {() => Paper} paper  the paper chosen under プリンタ設定
 * @property {(text: string) => void} setCount  the count box after a press
 * @property {() => boolean} busy  whether other work is under way
 */

export class PracticePage {
    #parts;
    #links;
    /** @type {PracticeDeps} */
    #deps;
    #view;

    /** @param {PracticeParts} parts */
    constructor(parts) {
        this.#parts = parts;
        this.#links = linkTable(parts.buttons);
        useAnswerRules(parts.answerRules);
        const { core, words } = parts;
        let storage;
        try {
            storage = window.localStorage;
        } catch {
            storage = null; // no storage at all: a practice lasts for this visit
        }
        this.#deps = {
            client: {
                practicePress: (button, countText, paper) =>
                    core.practicePress({ button, countText, paper }),
                practiceSheet: (slots, rows, columns, paper) =>
                    core.practiceSheet({ slots, rows, columns, paper }),
                read: (ink) => core.readInk(ink),
                mark: ({ rows, columns, slots }, written, elapsedMs) =>
                    core.markPractice({ sheet: { rows, columns, slots }, written, elapsedMs }),
            },
            storage: storage ?? { getItem: () => null, setItem: () => {}, removeItem: () => {} },
        };
        this.#view = new PracticeView({
            words,
            drawSheet: (items, paper) => parts.view.sheetOf(items, paper),
            paperOf: (key) => this.#paperOf(key),
            teacher: {
                words: parts.pupilWords,
                resultCode: (request) => core.resultCode(request),
                storage: this.#deps.storage,
            },
            printMissed: (slots, rows, columns, key) =>
                parts.presses.printMissed(slots, rows, columns, this.#paperOf(key)),
            showFailure: (error) => {
                if (!parts.messageBox.isOpen) {
                    // one failure said once, however many calls it failed
                    parts.messageBox.show(failureText(error, parts.messages));
                }
            },
            onClosed: () => {
                if (isPracticeLink(location.hash)) {
                    history.replaceState(null, '', location.pathname + location.search);
                }
            },
        });
        window.addEventListener('hashchange', () => this.#openLink());
    }

    /**
     * A press of a sheet button with 画面でとく ticked: the sheets it makes,
     * solved on screen, from the first.
     * @param {number} button
     * @param {string} countText
     */
    async press(button, countText) {
        const parts = this.#parts;
        if (parts.busy() || this.#view.run) {
            return;
        }
        try {
            // A sheet left by おわる half written comes back by its button.
            const kept = loadPractice(
                this.#deps.storage,
                parts.papers.map((p) => p.key),
            ).practice;
            if (kept?.closed && kept.button === button) {
                const run = await PracticeRun.resume(this.#deps, kept);
                if (run) {
                    run.closed = false;
                    run.save();
                    this.#open(run);
                    return;
                }
            }
            const answer = await PracticeRun.press(this.#deps, {
                button,
                countText,
                paper: parts.paper().key,
            });
            parts.setCount(answer.countText);
            if (answer.message) {
                parts.messageBox.show(answer.message);
                return;
            }
            if (answer.run) {
                this.#open(answer.run);
                const spoken = parts.buttons.find((b) => b.index === button)?.spoken;
                if (spoken) {
                    history.replaceState(null, '', practiceLink(spoken, answer.run.count));
                }
            }
        } catch (error) {
            parts.messageBox.show(failureText(error, parts.messages));
        }
    }

    /**
     * Once the page is ready: a practice kept from an earlier visit comes
     * back, unless the page was opened by a link to another button's or
     * おわる left it (its button brings it back); a link opens its practice;
     * kept data gone bad is a fresh start, said so.
     */
    async start() {
        const parts = this.#parts;
        const kept = loadPractice(
            this.#deps.storage,
            parts.papers.map((p) => p.key),
        );
        const link = parsePracticeLink(location.hash, this.#links);
        try {
            if (
                kept.practice &&
                !kept.practice.closed &&
                (!link || link.button === kept.practice.button)
            ) {
                const run = await PracticeRun.resume(this.#deps, kept.practice);
                if (run) {
                    this.#open(run);
                    return;
                }
                kept.broken = true;
            }
        } catch (error) {
            parts.messageBox.show(failureText(error, parts.messages));
            return;
        }
        if (kept.broken) {
            parts.messageBox.show(parts.words.storedSheetBroken);
        }
        await this.#openLink();
    }

    async #openLink() {
        const link = parsePracticeLink(location.hash, this.#links);
        if (link && !this.#view.run) {
            await this.press(link.button, String(link.count));
        }
    }

    /** @param {PracticeRun} run */
    #open(run) {
        askToPersist().catch(() => {});
        this.#view.open(run);
    }

    /**
     * @param {string} key
     * @returns {Paper}
     */
    #paperOf(key) {
        return this.#parts.papers.find((p) => p.key === key) ?? this.#parts.paper();
    }
}
