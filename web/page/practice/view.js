// The practice view, "ホロミ - れんしゅう": a sheet to solve on screen, its
// buttons, the read pause, marking and what follows it. It draws what a
// PracticeRun holds and passes the pupil's input to it.
//
// Nothing written is lost by one tap: おわる and まるつけ ask first when a
// sheet is half done, and every failure of the core shows the message box
// and leaves the view as it was.
//
// document.body.dataset.practice tells where it is: '' closed, 'open'
// while the pupil writes, 'marked' once the sheet is marked; dataset.reads
// counts the readings shown, and dataset.readMs is the time from the end of
// the last pause to its number shown, for the tests and the benchmark.

import { fillWord } from '../words.js';
import { ReadPause } from './read-pause.js';
import { SheetStage } from './sheet-stage.js';
import { ShowTeacher } from './show-teacher.js';

/** @typedef {import('./run.js').PracticeRun} PracticeRun */
/** @typedef {import('./sheet-stage.js').PracticeWords} PracticeWords */
/** @typedef {import('./sheet-stage.js').StagePaper} StagePaper */
/**
 * @typedef {object} ViewDeps
 * @property {PracticeWords} words
 * @property {(items: Int32Array, paper: any) => HTMLElement} drawSheet the print view's sheet
 * @property {(key: string) => StagePaper} paperOf
 * @property {(slots: number[][], rows: number, columns: number, paper: string) => Promise<unknown>} printMissed
 * @property {(error: unknown) => void} showFailure  the message box, over the view
 * @property {Omit<import('./show-teacher.js').TeacherDeps, 'showFailure'>} teacher  せんせいにみせる's
 * @property {() => void} [onClosed]
 */

/**
 * @param {string} tag
 * @param {Record<string, string>} [attributes]
 * @param {(Node | string)[]} children
 */
function element(tag, attributes = {}, ...children) {
    const e = document.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
        e.setAttribute(name, value);
    }
    e.append(...children);
    return e;
}

/** @param {string} text */
function button(text) {
    return /** @type {HTMLButtonElement} */ (element('button', { type: 'button' }, text));
}

export class PracticeView {
    /** @param {ViewDeps} deps */
    constructor(deps) {
        this.deps = deps;
        /** @type {PracticeRun | null} */
        this.run = null;
        /** @type {(() => void) | null} */
        this.unfollow = null;
        /** @type {Element[]} */
        this.madeInert = [];
        const w = deps.words;
        this.buttons = {
            erase: button(w.erase),
            eraseAll: button(w.eraseAll),
            mark: button(w.markSheet),
            close: button(w.close),
            previous: button(w.previous),
            next: button(w.next),
            again: button(w.again),
            printMissed: button(w.printMissed),
            nextSheet: button(w.nextSheet),
            yes: button(''),
            no: button(''),
        };
        const b = this.buttons;
        this.teacher = new ShowTeacher({ ...deps.teacher, showFailure: deps.showFailure });
        this.sheetOf = element('span', { class: 'practice-sheet-of', 'aria-live': 'polite' });
        this.parts = element('span', { class: 'practice-parts', role: 'img' });
        this.score = element('span', { class: 'practice-score', tabindex: '-1' });
        this.time = element('span', { class: 'practice-time' });
        this.result = element(
            'div',
            { class: 'practice-result', role: 'status', hidden: '' },
            this.score,
            this.time,
            b.again,
            b.printMissed,
            b.nextSheet,
            ...this.teacher.resultParts,
        );
        this.stageElement = element('div', { class: 'practice-stage' });
        this.questionText = element('p', { id: 'practice-question-text' });
        // A question blocks the view until it is answered; the sheet stays put.
        this.question = /** @type {HTMLDialogElement} */ (
            element(
                'dialog',
                {
                    class: 'practice-question',
                    role: 'alertdialog',
                    'aria-labelledby': 'practice-question-text',
                },
                this.questionText,
                element('div', { class: 'practice-answers' }, b.yes, b.no),
            )
        );
        this.dialog = /** @type {HTMLDialogElement} */ (
            element(
                'dialog',
                { id: 'practice', class: 'practice', 'aria-labelledby': 'practice-title' },
                element(
                    'div',
                    { class: 'practice-bar' },
                    element('h2', { id: 'practice-title' }, w.viewCaption),
                    this.sheetOf,
                    this.teacher.seatControl,
                    b.erase,
                    b.eraseAll,
                    b.mark,
                    b.close,
                ),
                this.stageElement,
                element(
                    'div',
                    { class: 'practice-bar' },
                    b.previous,
                    this.parts,
                    b.next,
                    this.result,
                ),
                this.question,
                this.teacher.dialog,
            )
        );
        document.body.append(this.dialog);
        this.dialog.addEventListener('cancel', (event) => event.preventDefault()); // Escape writes nothing off
        this.dialog.addEventListener('keydown', (event) => this.keepFocus(event));
        /** @type {((yes: boolean) => void) | null} */
        this.answer = null;
        b.yes.addEventListener('click', () => this.answerQuestion(true));
        b.no.addEventListener('click', () => this.answerQuestion(false));
        this.question.addEventListener('cancel', (event) => {
            event.preventDefault();
            this.answerQuestion(false); // Escape: the answer that changes nothing
        });

        this.stage = new SheetStage(this.stageElement, {
            drawSheet: deps.drawSheet,
            words: w,
            on: {
                stroke: (area, points) => this.current().addStroke(area, points),
                nameStroke: (points) => this.current().addNameStroke(points),
                strokeStarted: (area) => this.pause.strokeStarted(area),
                strokeEnded: (area) => this.pause.strokeEnded(area),
                key: (area, key) => this.key(area, key),
                part: (index, count) => {
                    const held = document.activeElement;
                    b.previous.disabled = index === 0;
                    b.next.disabled = index >= count - 1;
                    if (
                        (held === b.previous || held === b.next) &&
                        /** @type {HTMLButtonElement} */ (held).disabled
                    ) {
                        // A button turned to the end is disabled under the
                        // focus: the focus goes to the part shown, not away.
                        this.stage.areas[this.stage.partAreas(index)[0]]?.element.focus();
                    }
                    b.previous.hidden = b.next.hidden = this.parts.hidden = count < 2;
                    this.parts.textContent = Array.from({ length: count }, (_, i) =>
                        i === index ? '●' : '○',
                    ).join('');
                    this.parts.setAttribute('aria-label', fillWord(w.partOf, index + 1, count));
                },
            },
        });
        this.pause = new ReadPause({ read: (area) => this.read(area) });

        b.erase.addEventListener('click', () => this.erase());
        b.eraseAll.addEventListener('click', () => this.askEraseAll());
        b.mark.addEventListener('click', () => this.mark());
        b.close.addEventListener('click', () => this.askClose());
        b.previous.addEventListener('click', () => this.turn(-1));
        b.next.addEventListener('click', () => this.turn(1));
        b.nextSheet.addEventListener('click', () => this.nextSheet());
        b.again.addEventListener('click', () => this.again());
        b.printMissed.addEventListener('click', () => this.printMissed());
        // Bars that grow or shrink (the result, a turned tablet) give the
        // sheet another room.
        new ResizeObserver(() => this.run && this.stage.layout()).observe(this.stageElement);
        // A tab put away may never come back: what is written is kept now.
        document.addEventListener(
            'visibilitychange',
            () => document.visibilityState === 'hidden' && this.run?.save(),
        );
        window.addEventListener('pagehide', () => this.run?.save());
    }

    /**
     * Tab past the view's last control comes round to its first, and back:
     * past the end the browser would leave the page, and the window behind.
     * Shift+Tab is known by its key's code too: WebKitGTK names the key it
     * gives (ISO_Left_Tab) "Unidentified".
     * @param {KeyboardEvent} event
     */
    keepFocus(event) {
        if (
            (event.key !== 'Tab' && event.code !== 'Tab') ||
            event.ctrlKey ||
            event.altKey ||
            event.metaKey
        ) {
            return;
        }
        const within = this.question.open ? this.question : this.dialog;
        const controls = [...within.querySelectorAll('button, select, [tabindex]')].filter((e) => {
            const c = /** @type {HTMLElement} */ (e);
            return (
                c.tabIndex >= 0 &&
                !(/** @type {HTMLButtonElement} */ (c).disabled) &&
                c.getClientRects().length > 0
            );
        });
        const end = event.shiftKey ? controls[0] : controls[controls.length - 1];
        if (
            controls.length > 0 &&
            (document.activeElement === end || !within.contains(document.activeElement))
        ) {
            event.preventDefault();
            /** @type {HTMLElement} */ (
                event.shiftKey ? controls[controls.length - 1] : controls[0]
            ).focus();
        }
    }

    get words() {
        return this.deps.words;
    }

    // The practice shown. REQUIRES: the view is open.
    current() {
        return /** @type {PracticeRun} */ (this.run);
    }

    /**
     * Shows run's current sheet; the view opens if it is closed, and the
     * window behind it takes no focus meanwhile.
     * @param {PracticeRun} run
     */
    open(run) {
        this.unfollow?.();
        this.run = run;
        if (!this.dialog.open) {
            this.madeInert = [...document.body.children].filter(
                (e) => e.localName !== 'dialog' && !e.hasAttribute('inert'),
            );
            for (const e of this.madeInert) {
                e.setAttribute('inert', '');
            }
            this.dialog.showModal();
        }
        this.showSheet();
    }

    showSheet() {
        const run = this.current();
        this.stage.show(run.sheet, run.sheetAnswers, this.deps.paperOf(run.paper));
        this.sheetOf.textContent =
            run.count > 1 ? fillWord(this.words.sheetOf, run.index + 1, run.count) : '';
        this.result.hidden = true;
        this.setMarked(false);
        this.unfollow = run.stopwatch.followVisibility(document);
        document.body.dataset.practice = 'open';
    }

    /** @param {boolean} marked */
    setMarked(marked) {
        for (const b of [this.buttons.erase, this.buttons.eraseAll, this.buttons.mark]) {
            b.disabled = marked;
        }
    }

    /**
     * Asks the pupil, over the view; true for the answer `yes`.
     * @param {string} text
     * @param {string} yes
     * @param {string} no  the answer that changes nothing, focused first
     * @returns {Promise<boolean>}
     */
    ask(text, yes, no) {
        this.answerQuestion(false);
        this.questionText.textContent = text;
        this.buttons.yes.textContent = yes;
        this.buttons.no.textContent = no;
        this.question.showModal();
        this.buttons.no.focus();
        return new Promise((resolve) => {
            this.answer = resolve;
        });
    }

    /** @param {boolean} yes */
    answerQuestion(yes) {
        const answer = this.answer;
        this.answer = null;
        if (this.question.open) {
            this.question.close();
        }
        answer?.(yes);
    }

    /**
     * @param {number} area
     * @param {string} key
     */
    key(area, key) {
        if (key === 'Enter') {
            this.focusArea(this.stage.nextArea(area));
            return true;
        }
        return this.current().type(area, key);
    }

    /**
     * Turns to the part that shows area and focuses it.
     * @param {number} area
     */
    focusArea(area) {
        this.stage.current = area;
        this.stage.showPart(Math.max(0, this.stage.partOfArea(area)));
        this.stage.areas[area].element.focus();
    }

    /** @param {number} area */
    read(area) {
        const asked = performance.now();
        this.current()
            .read(area)
            .then(
                (written) => {
                    if (written !== null) {
                        this.stage.showReading(area);
                        // Shown once the frame that paints it begins.
                        requestAnimationFrame(() => {
                            const body = document.body.dataset;
                            body.readMs = (performance.now() - asked).toFixed(1);
                            body.reads = String(Number(body.reads ?? 0) + 1);
                        });
                    }
                },
                (error) => this.deps.showFailure(error),
            ); // the ink stays, read again at marking
    }

    erase() {
        const area = this.stage.current;
        if (area === this.stage.nameIndex && !this.current().marked) {
            this.current().eraseName();
            this.stage.redraw(area);
        } else if (area >= 0 && !this.current().marked) {
            this.pause.forget(area);
            this.current().erase(area);
            this.stage.redraw(area);
            this.stage.areas[area].element.focus();
        }
    }

    async askEraseAll() {
        const w = this.words;
        if (await this.ask(w.eraseAllQuestion, w.eraseAll, w.cancel)) {
            this.pause.forget();
            this.current().eraseAll();
            this.stage.areas.forEach((_, i) => this.stage.redraw(i));
        }
        this.buttons.eraseAll.focus();
    }

    /** @param {number} step */
    turn(step) {
        const next = this.stage.partIndex + step;
        if (next >= 0 && next < this.stage.partCount) {
            this.pause.flush();
            this.stage.current = -1;
            this.stage.showPart(next);
        }
    }

    async mark() {
        const w = this.words;
        const run = this.current();
        this.pause.flush();
        const written = run.sheetAnswers.writtenAll();
        const empty = this.stage.order.find((i) => written[i].kind === 'empty') ?? -1;
        if (empty >= 0 && !(await this.ask(w.markQuestion, w.markAnyway, w.goBack))) {
            this.focusArea(empty);
            return;
        }
        this.setMarked(true);
        this.unfollow?.();
        let marks;
        try {
            marks = await run.mark();
        } catch (error) {
            // Nothing marked: the pupil goes on writing, and may mark again.
            this.setMarked(false);
            this.unfollow = run.stopwatch.followVisibility(document);
            this.deps.showFailure(error);
            return;
        }
        this.stage.areas.forEach((_, i) => this.stage.showReading(i));
        this.stage.showMarks(marks.marks, marks.allRight);
        this.stage.current = -1;
        this.stage.showPart(0); // from the top, where a はなまる is
        this.score.textContent = marks.scoreText;
        this.time.textContent = marks.timeText;
        const missed = marks.missed.length > 0;
        this.buttons.again.hidden = !missed;
        this.buttons.printMissed.hidden = !missed;
        this.buttons.nextSheet.hidden = run.isLast;
        this.teacher.marked(run);
        this.result.hidden = false;
        document.body.dataset.practice = 'marked';
        this.score.focus(); // and its status is spoken
    }

    nextSheet() {
        if (this.current().nextSheet()) {
            this.showSheet();
        }
    }

    async again() {
        try {
            if (await this.current().again()) {
                this.showSheet();
            }
        } catch (error) {
            this.deps.showFailure(error);
        }
    }

    async printMissed() {
        const run = this.current();
        const { rows, columns } = run.sheet;
        try {
            await this.deps.printMissed(run.marked?.missed ?? [], rows, columns, run.paper);
        } catch (error) {
            this.deps.showFailure(error);
        }
    }

    // おわる, after asking when the sheet holds answers not marked.
    async askClose() {
        const w = this.words;
        if (!this.current().unmarkedWork || (await this.ask(w.closeQuestion, w.close, w.cancel))) {
            this.close();
        }
    }

    close() {
        this.answerQuestion(false);
        this.pause.forget();
        this.unfollow?.();
        this.run?.close();
        this.run = null;
        this.dialog.close();
        for (const e of this.madeInert) {
            e.removeAttribute('inert');
        }
        this.madeInert = [];
        document.body.dataset.practice = '';
        this.deps.onClosed?.();
    }
}
