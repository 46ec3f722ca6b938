// The sheet on screen: the print view's drawing of it, scaled to the stage
// a part at a time (paging.js), with an answer area over the room after
// each "=": its ink, what it was read as in its corner, typed digits, and
// its mark once the sheet is marked; and the name's room in the header,
// between its parentheses, that takes ink too. Input is handed to `on`
// callbacks:
//   on.stroke(area, points)  a finished stroke; returns false when not kept
//   on.nameStroke(points)    a finished stroke of the name; the same
//   on.strokeStarted(area) / on.strokeEnded(area)   for the read pause
//   on.key(area, key)        a key in a focused area; returns true if taken
//   on.part(index, count)    the part shown changed

import { fillWord } from '../words.js';
import { InkCapture } from './ink.js';
import { AreaInk } from './ink-canvas.js';
import { checkMark, circleMark, flowerMark } from './marks.js';
import { headerOf, nextArea, partOf, planParts, shownOrder } from './paging.js';

/** @typedef {import('./run.js').PracticeSheet} PracticeSheet */
/** @typedef {import('./answers.js').SheetAnswers} SheetAnswers */
/** @typedef {import('./paging.js').Box} Box */
/** @typedef {import('./paging.js').Plan} Plan */
/** @typedef {Record<string, string>} PracticeWords */
/**
 * A paper as the site data gives it: its printable area in device pixels.
 * @typedef {object} StagePaper
 * @property {number} resolution
 * @property {{ left: number, top: number, width: number, height: number }} area
 */
/**
 * @typedef {object} StageInput
 * @property {(area: number, points: number[]) => boolean} stroke
 * @property {(points: number[]) => boolean} nameStroke
 * @property {(area: number) => void} strokeStarted
 * @property {(area: number) => void} strokeEnded
 * @property {(area: number, key: string) => boolean} key
 * @property {(index: number, count: number) => void} part
 */
/**
 * Where ink is written: an answer area, or the name's room.
 * @typedef {object} Surface
 * @property {HTMLElement} element
 * @property {Box} box
 * @property {AreaInk} ink
 */
/**
 * @typedef {Surface & { typed: HTMLElement, reading: HTMLElement }} StageArea
 */

export class SheetStage {
    /**
     * @param {HTMLElement} stage the element the sheet fills
     * @param {object} options
     * @param {(items: Int32Array, paper: any) => HTMLElement} options.drawSheet the print view's sheet element
     * @param {PracticeWords} options.words the practice words of the site data
     * @param {StageInput} options.on
     */
    constructor(stage, { drawSheet, words, on }) {
        this.stage = stage;
        this.drawSheet = drawSheet;
        this.words = words;
        this.on = on;
        /** @type {PracticeSheet | null} */
        this.sheet = null;
        /** @type {SheetAnswers | null} */
        this.answers = null;
        /** @type {StagePaper | null} */
        this.paper = null;
        this.page = document.createElement('div');
        this.page.className = 'practice-page';
        this.layer = document.createElement('div');
        this.layer.className = 'practice-areas';
        // The part shown, clipped out of the whole sheet.
        this.frame = document.createElement('div');
        this.frame.className = 'practice-frame';
        this.frame.append(this.page, this.layer);
        stage.replaceChildren(this.frame);
        /** @type {StageArea[]} */
        this.areas = [];
        /** @type {Surface | null} */
        this.name = null;
        /** @type {import('./paging.js').PagedSheet | null} */
        this.paged = null;
        this.chosen = -1;
        this.partIndex = 0;
        /** @type {Plan | null} */
        this.plan = null;
        this.ink = new InkCapture({
            locate: (x, y) => this.locate(x, y),
            toArea: (area, x, y) => this.toArea(area, x, y),
            onStart: (s) => {
                this.current = s.area;
                this.surfaceOf(s.area)?.ink.extend(s.points, 0);
                if (s.area !== this.nameIndex) {
                    this.on.strokeStarted(s.area);
                }
            },
            onMove: (s, from) => this.surfaceOf(s.area)?.ink.extend(s.points, from),
            onEnd: (s) => {
                if (s.area === this.nameIndex) {
                    if (!this.on.nameStroke(s.points)) {
                        this.redraw(s.area);
                    }
                    return;
                }
                if (!this.on.stroke(s.area, s.points)) {
                    this.redraw(s.area);
                }
                this.showReading(s.area); // an older reading goes until this ink is read
                this.on.strokeEnded(s.area);
            },
            onDrop: (s) => {
                this.redraw(s.area);
                if (s.area !== this.nameIndex) {
                    this.on.strokeEnded(s.area);
                }
            },
        });
        this.detach = this.ink.attach(this.frame);
    }

    // The area last written in or focused, the one けす clears; shown as
    // chosen. -1 for none, nameIndex for the name.
    get current() {
        return this.chosen;
    }

    set current(area) {
        this.surfaceOf(this.chosen)?.element.classList.remove('practice-chosen');
        this.chosen = area;
        this.surfaceOf(area)?.element.classList.add('practice-chosen');
    }

    // The name's number among the surfaces, past the answer areas.
    get nameIndex() {
        return this.areas.length;
    }

    /**
     * An answer area, or the name for nameIndex; null for none.
     * @param {number} index
     * @returns {Surface | null}
     */
    surfaceOf(index) {
        return index === this.nameIndex ? this.name : (this.areas[index] ?? null);
    }

    /**
     * Shows a practice sheet of the core with its answers on paper, from its
     * first part.
     * @param {PracticeSheet} sheet
     * @param {SheetAnswers} answers
     * @param {StagePaper} paper
     */
    show(sheet, answers, paper) {
        this.sheet = sheet;
        this.answers = answers;
        this.paper = paper;
        const drawn = this.drawSheet(sheet.items, paper);
        drawn.classList.add('practice-sheet');
        this.page.replaceChildren(drawn);
        this.page.setAttribute('aria-hidden', 'true');
        const items = [];
        for (let i = 0, at = 1; i < sheet.items[0]; ++i, at += 5) {
            const [left, top, width, height] = sheet.items.slice(at + 1, at + 5);
            items.push({ left, top, width, height });
        }
        this.paged = {
            pageWidth: paper.area.width,
            pageHeight: paper.area.height,
            items,
            areas: sheet.areas,
        };
        this.chosen = -1;
        this.areas = sheet.areas.map((box, i) => this.areaElement(box, i));
        this.name = this.nameElement(headerOf(this.paged)?.name ?? null);
        this.layer.replaceChildren(
            ...(this.name ? [this.name.element] : []),
            ...this.areas.map((a) => a.element),
        );
        this.current = -1;
        this.partIndex = 0;
        this.layout();
        for (let i = 0; i <= this.areas.length; ++i) {
            this.redraw(i);
        }
    }

    /**
     * The name's room: ink, never read.
     * @param {Box | null} box
     * @returns {Surface | null}
     */
    nameElement(box) {
        if (!box) {
            return null;
        }
        const element = document.createElement('div');
        element.className = 'practice-name';
        element.setAttribute('role', 'group');
        element.setAttribute('aria-label', this.words.nameLabel);
        const canvas = document.createElement('canvas');
        canvas.setAttribute('aria-hidden', 'true');
        element.append(canvas);
        return {
            element,
            box,
            ink: new AreaInk(canvas, box.right - box.left, box.bottom - box.top),
        };
    }

    /**
     * @param {Box} box
     * @param {number} i
     * @returns {StageArea}
     */
    areaElement(box, i) {
        const element = document.createElement('div');
        element.className = 'practice-area';
        element.tabIndex = 0;
        element.setAttribute('role', 'textbox');
        element.setAttribute('inputmode', 'none');
        element.setAttribute('aria-label', fillWord(this.words.answerArea, i + 1));
        const canvas = document.createElement('canvas');
        canvas.setAttribute('aria-hidden', 'true');
        const typed = document.createElement('span');
        typed.className = 'practice-typed';
        const reading = document.createElement('span');
        reading.className = 'practice-reading';
        element.append(canvas, typed, reading);
        element.addEventListener('focus', () => {
            this.current = i;
        });
        element.addEventListener('keydown', (event) => {
            if (!event.ctrlKey && !event.metaKey && !event.altKey && this.on.key(i, event.key)) {
                event.preventDefault();
                this.redraw(i);
            }
        });
        return {
            element,
            box,
            ink: new AreaInk(canvas, box.right - box.left, box.bottom - box.top),
            typed,
            reading,
        };
    }

    // Plans the parts for the stage's size as it is now, keeping the part
    // of the area last written in (or the part shown) in view.
    layout() {
        if (!this.sheet || !this.paper) {
            return;
        }
        const room = { width: this.stage.clientWidth, height: this.stage.clientHeight };
        const keep =
            this.current >= 0 && this.current < this.areas.length && this.plan ? this.current : -1;
        const plan = planParts(/** @type {import('./paging.js').PagedSheet} */ (this.paged), room);
        this.plan = plan;
        for (const a of [...this.areas, ...(this.name ? [this.name] : [])]) {
            a.ink.resize(plan.scale);
        }
        const part =
            keep >= 0 ? partOf(plan, keep) : Math.min(this.partIndex, plan.parts.length - 1);
        this.showPart(Math.max(0, part));
    }

    /**
     * The part that shows area, or -1.
     * @param {number} area
     */
    partOfArea(area) {
        return this.plan ? partOf(this.plan, area) : -1;
    }

    /**
     * The area after area in the order the parts show them; area itself
     * for the last.
     * @param {number} area
     */
    nextArea(area) {
        return this.plan ? nextArea(this.plan, area) : area;
    }

    /**
     * The areas part index shows.
     * @param {number} index
     */
    partAreas(index) {
        return this.plan?.parts[index]?.areas ?? [];
    }

    // The areas in the order the parts show them.
    get order() {
        return this.plan ? shownOrder(this.plan) : this.areas.map((_, i) => i);
    }

    get partCount() {
        return this.plan ? this.plan.parts.length : 0;
    }

    /** @param {number} index */
    showPart(index) {
        const { plan, paper, sheet } = this;
        if (!plan || !paper || !sheet) {
            return;
        }
        const part = plan.parts[index];
        this.partIndex = index;
        const unit = 96 / paper.resolution; // CSS pixels of a page unit in the print view's sheet
        const x = (paper.area.left + part.left) * plan.scale;
        const y = (paper.area.top + part.top) * plan.scale;
        this.page.style.transform = `translate(${-x}px, ${-y}px) scale(${plan.scale / unit})`;
        this.frame.style.width = `${(part.right - part.left) * plan.scale}px`;
        this.frame.style.height = `${(part.bottom - part.top) * plan.scale}px`;
        /**
         * @param {HTMLElement} element
         * @param {Box} box
         */
        const place = (element, box) => {
            element.style.left = `${(box.left - part.left) * plan.scale}px`;
            element.style.top = `${(box.top - part.top) * plan.scale}px`;
            element.style.width = `${(box.right - box.left) * plan.scale}px`;
            element.style.height = `${(box.bottom - box.top) * plan.scale}px`;
        };
        const shown = new Set(part.areas);
        this.areas.forEach((a, i) => {
            a.element.hidden = !shown.has(i);
            place(a.element, a.box);
        });
        if (this.name) {
            const box = this.name.box;
            this.name.element.hidden =
                part.top > box.top || part.left >= box.right || part.right <= box.left;
            place(this.name.element, box);
        }
        this.on.part(index, plan.parts.length);
    }

    /**
     * The area under a point of the screen, among those shown, or -1.
     * @param {number} x
     * @param {number} y
     */
    locate(x, y) {
        const surfaces = [...this.areas, ...(this.name ? [this.name] : [])];
        return surfaces.findIndex((a) => {
            if (a.element.hidden) {
                return false;
            }
            const r = a.element.getBoundingClientRect();
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
    }

    /**
     * @param {number} area
     * @param {number} x
     * @param {number} y
     */
    toArea(area, x, y) {
        const r = /** @type {Surface} */ (this.surfaceOf(area)).element.getBoundingClientRect();
        const scale = this.plan ? this.plan.scale : 1;
        return [(x - r.left) / scale, (y - r.top) / scale];
    }

    /**
     * Draws an area again from what it holds.
     * @param {number} area
     */
    redraw(area) {
        const answers = /** @type {SheetAnswers} */ (this.answers);
        if (area === this.nameIndex) {
            this.name?.ink.redraw(answers.name);
            return;
        }
        const a = this.areas[area];
        const held = answers.areas[area];
        a.ink.redraw(held.strokes);
        a.typed.textContent = held.typed;
        this.showReading(area);
    }

    /**
     * The badge in the area's corner, over its ink and its mark: what the
     * ink was read as, "？" in warning colours when it is no number.
     * @param {number} area
     */
    showReading(area) {
        const held = /** @type {SheetAnswers} */ (this.answers).areas[area];
        const reading = held.strokes.length > 0 ? held.reading : null;
        const badge = this.areas[area].reading;
        badge.textContent =
            reading === null
                ? ''
                : reading.kind === 'number'
                  ? String(reading.number)
                  : this.words.unreadable;
        badge.classList.toggle('practice-unreadable', reading?.kind === 'unreadable');
    }

    /**
     * Marks of a marked sheet, and はなまる.
     * @param {('right' | 'wrong')[]} marks per area
     * @param {boolean} allRight
     */
    showMarks(marks, allRight) {
        this.clearMarks();
        marks.forEach((mark, i) => {
            const shape =
                mark === 'right'
                    ? circleMark(this.words.markedRight)
                    : checkMark(this.words.markedWrong);
            this.areas[i].element.append(shape);
        });
        if (allRight) {
            // Over the sheet, on every part, with its words.
            const flower = document.createElement('div');
            flower.className = 'mark practice-flower';
            const word = document.createElement('span');
            word.textContent = this.words.allRightWord;
            flower.append(flowerMark(this.words.allRight), word);
            this.frame.append(flower);
        }
    }

    clearMarks() {
        for (const mark of this.frame.querySelectorAll('.mark')) {
            mark.remove();
        }
    }

    destroy() {
        this.detach();
        this.stage.replaceChildren();
    }
}
