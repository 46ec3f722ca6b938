// One practice: the sheets a press made (sheet k of N), what the pupil wrote
// on each, the time each took, and what is kept in storage meanwhile. No
// drawing here: the view draws what this holds and passes input in.
//
// The core, through the worker, is `client` (PracticeClient below), its
// sheets and marks the module's own records (horomi-core.d.mts).

import { SheetAnswers } from './answers.js';
import { clearPractice, problemCount, savePractice } from './stored.js';
import { SheetStopwatch } from './sheet-stopwatch.js';

/** @typedef {import('./answers.js').Reading} Reading */
/** @typedef {import('./answers.js').WrittenAnswer} WrittenAnswer */
/** @typedef {import('./stored.js').PracticeStorage} PracticeStorage */
/** @typedef {import('./stored.js').KeptPractice} KeptPractice */
/**
 * A sheet as the core makes it for the view; again: made of another's missed
 * problems (もういちど), by no button.
 * @typedef {import('../horomi-core.mjs').PracticeSheet & { again?: boolean }} PracticeSheet
 */
/** @typedef {import('../horomi-core.mjs').PracticeMarks} SheetMarks */
/** @typedef {{ sheets: PracticeSheet[], countText: string, message?: string }} PressAnswer */
/**
 * @typedef {object} PracticeClient
 * @property {(button: number, countText: string, paper: string) => Promise<PressAnswer>} practicePress
 * @property {(slots: number[][], rows: number, columns: number, paper: string) => Promise<PracticeSheet | null>} practiceSheet
 * @property {(ink: { areaWidth: number, areaHeight: number, strokes: number[][] }) => Promise<Reading>} read
 * @property {(sheet: PracticeSheet, written: WrittenAnswer[], elapsedMs: number) => Promise<SheetMarks>} mark
 */
/** @typedef {{ client: PracticeClient, storage: PracticeStorage, now?: () => number }} PracticeDeps */
/**
 * @typedef {object} RunState
 * @property {string} paper
 * @property {number} button
 * @property {PracticeSheet[]} sheets
 * @property {SheetAnswers[]} answers
 * @property {number[]} elapsedMs
 * @property {number} [sheet]
 * @property {boolean} [closed]
 */

export class PracticeRun {
    /**
     * @param {PracticeDeps} deps now: a steady clock, for SheetStopwatch
     * @param {RunState} state
     */
    constructor(deps, { paper, button, sheets, answers, elapsedMs, sheet = 0, closed = false }) {
        this.client = deps.client;
        this.storage = deps.storage;
        this.now = deps.now ?? (() => performance.now());
        this.paper = paper;
        this.button = button;
        this.sheets = sheets;
        this.answers = answers;
        this.elapsedMs = elapsedMs;
        this.index = sheet;
        this.stopwatch = new SheetStopwatch(elapsedMs[sheet], this.now);
        /** @type {SheetMarks | null} */
        this.marked = null;
        // Left by おわる with its sheet written on: kept, to come back to.
        this.closed = closed;
    }

    // The practice of a press: { run } with its first sheet, { message } when
    // the core refused it, {} when it made no sheet.
    /**
     * @param {PracticeDeps} deps
     * @param {{ button: number, countText: string, paper: string }} press
     * @returns {Promise<{ run?: PracticeRun, message?: string, countText: string }>}
     */
    static async press(deps, { button, countText, paper }) {
        const answer = await deps.client.practicePress(button, countText, paper);
        if (answer.message) {
            return { message: answer.message, countText: answer.countText };
        }
        if (answer.sheets.length === 0) {
            return { countText: answer.countText };
        }
        return {
            run: PracticeRun.of(deps, paper, button, answer.sheets),
            countText: answer.countText,
        };
    }

    /**
     * @param {PracticeDeps} deps
     * @param {string} paper
     * @param {number} button
     * @param {PracticeSheet[]} sheets
     */
    static of(deps, paper, button, sheets) {
        const run = new PracticeRun(deps, {
            paper,
            button,
            sheets,
            answers: sheets.map((s) => new SheetAnswers(s.areas.length)),
            elapsedMs: sheets.map(() => 0),
        });
        run.save();
        return run;
    }

    // A practice read back from storage (stored.js's practiceOf), its sheets
    // made again by the core; null when the core makes no sheet of one of
    // them (the caller starts fresh, with the message for broken data).
    /**
     * @param {PracticeDeps} deps
     * @param {KeptPractice} kept
     */
    static async resume(deps, kept) {
        /** @type {PracticeSheet[]} */
        const sheets = [];
        for (const s of kept.sheets) {
            const sheet = await deps.client.practiceSheet(s.slots, s.rows, s.columns, kept.paper);
            if (!sheet || sheet.areas.length !== problemCount(s)) {
                clearPractice(deps.storage);
                return null;
            }
            sheets.push(s.again ? { ...sheet, again: true } : sheet);
        }
        return new PracticeRun(deps, { ...kept, sheets });
    }

    get sheet() {
        return this.sheets[this.index];
    }

    get sheetAnswers() {
        return this.answers[this.index];
    }

    get count() {
        return this.sheets.length;
    }

    get isLast() {
        return this.index === this.sheets.length - 1;
    }

    // Keeps the practice from sheet `from` on (the sheets before it are done
    // and keep no ink); false when storage refused. A marked sheet is done:
    // kept from the next one on, and once the last is marked nothing is.
    save(from = this.marked ? this.index + 1 : this.index) {
        if (from >= this.sheets.length) {
            clearPractice(this.storage);
            return true;
        }
        if (from === this.index) {
            this.elapsedMs[this.index] = this.stopwatch.elapsed();
        }
        return savePractice(this.storage, {
            paper: this.paper,
            button: this.button,
            sheet: from,
            sheets: this.sheets.map(({ rows, columns, slots, again }) => ({
                rows,
                columns,
                slots,
                ...(again ? { again } : {}),
            })),
            answers: this.answers.map((a, i) => (i < from ? new SheetAnswers(a.count) : a)),
            elapsedMs: this.elapsedMs,
            closed: this.closed,
        });
    }

    // ---- writing (nothing changes on a marked sheet) ----

    /**
     * @param {number} area
     * @param {number[]} points
     */
    addStroke(area, points) {
        if (this.marked || !this.sheetAnswers.addStroke(area, points)) {
            return false;
        }
        this.save();
        return true;
    }

    // A stroke of the pupil's name; false when not kept.
    /** @param {number[]} points */
    addNameStroke(points) {
        if (this.marked || !this.sheetAnswers.addNameStroke(points)) {
            return false;
        }
        this.save();
        return true;
    }

    eraseName() {
        if (!this.marked) {
            this.sheetAnswers.eraseName();
            this.save();
        }
    }

    /**
     * @param {number} area
     * @param {string} key
     */
    type(area, key) {
        if (this.marked) {
            return false;
        }
        const taken = this.sheetAnswers.type(area, key);
        if (taken) {
            this.save();
        }
        return taken;
    }

    /** @param {number} area */
    erase(area) {
        if (!this.marked) {
            this.sheetAnswers.erase(area);
            this.save();
        }
    }

    eraseAll() {
        if (!this.marked) {
            this.sheetAnswers.eraseAll();
            this.save();
        }
    }

    // Reads an area's ink through the core. Returns its reading, or null
    // when there was nothing to read or the area changed meanwhile.
    /** @param {number} area */
    async read(area) {
        const answers = this.sheetAnswers;
        const asked = answers.toRead(area);
        if (asked === null) {
            return null;
        }
        const box = this.sheet.areas[area];
        const reading = await this.client.read({
            areaWidth: box.right - box.left,
            areaHeight: box.bottom - box.top,
            strokes: asked.strokes,
        });
        if (answers !== this.sheetAnswers || !answers.setReading(area, asked.revision, reading)) {
            return null;
        }
        this.save();
        return answers.written(area);
    }

    // ---- marking ----

    // Reads what is unread, then marks the sheet: the marks and their two
    // texts, and the missed problems' slots. The last sheet marked ends what
    // is kept; an earlier one keeps the practice from the next sheet on.
    async mark() {
        if (this.marked) {
            return this.marked;
        }
        for (const area of this.sheetAnswers.unread()) {
            await this.read(area);
        }
        this.stopwatch.stop();
        const sheet = this.sheet;
        const written = this.sheetAnswers.writtenAll();
        const marks = await this.client.mark(sheet, written, Math.floor(this.stopwatch.elapsed()));
        this.marked = marks;
        this.elapsedMs[this.index] = this.stopwatch.elapsed();
        this.save();
        return marks;
    }

    // After marking: the next sheet of the practice.
    nextSheet() {
        if (!this.marked || this.isLast) {
            return false;
        }
        this.index += 1;
        this.stopwatch = new SheetStopwatch(this.elapsedMs[this.index], this.now);
        this.marked = null;
        return true;
    }

    // After marking: the missed problems as the next sheet of the practice,
    // before the sheets still to come; false when none was missed or the
    // core makes no sheet of them.
    async again() {
        const missed = this.marked?.missed ?? [];
        if (missed.length === 0) {
            return false;
        }
        const { rows, columns } = this.sheet;
        const sheet = await this.client.practiceSheet(missed, rows, columns, this.paper);
        if (!sheet) {
            return false;
        }
        const at = this.index + 1;
        this.sheets.splice(at, 0, { ...sheet, again: true });
        this.answers.splice(at, 0, new SheetAnswers(sheet.areas.length));
        this.elapsedMs.splice(at, 0, 0);
        this.nextSheet();
        this.save();
        return true;
    }

    // Whether the sheet shown holds answers not yet marked.
    get unmarkedWork() {
        return !this.marked && !this.sheetAnswers.isBlank();
    }

    // おわる: a sheet written on and not marked is kept, so that the same
    // button comes back to it; otherwise nothing of this practice is kept.
    close() {
        this.stopwatch.stop();
        if (this.unmarkedWork) {
            this.closed = true;
            this.save();
        } else {
            clearPractice(this.storage);
        }
    }
}
