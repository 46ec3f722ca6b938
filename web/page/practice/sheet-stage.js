// The sheet on screen: the print view's drawing of it, scaled to the stage
// a part at a time (paging.js), with an answer area over the room after
// each "=": its ink, what it was read as in its corner, typed digits, and
// its mark once the sheet is marked. Input is handed to `on` callbacks:
//   on.stroke(area, points)  a finished stroke; returns false when not kept
//   on.strokeStarted(area) / on.strokeEnded(area)   for the read pause
//   on.key(area, key)        a key in a focused area; returns true if taken
//   on.part(index, count)    the part shown changed

import { InkCapture } from './ink.js';
import { AreaInk } from './ink-canvas.js';
import { checkMark, circleMark, flowerMark } from './marks.js';
import { partOf, planParts } from './paging.js';
import { fillWord } from './words.js';

export class SheetStage {
    // stage: the element the sheet fills. drawSheet(items, paper): the print
    // view's sheet element. words: the practice words of the site data.
    constructor(stage, { drawSheet, words, on }) {
        Object.assign(this, { stage, drawSheet, words, on });
        this.page = document.createElement('div');
        this.page.className = 'practice-page';
        this.layer = document.createElement('div');
        this.layer.className = 'practice-areas';
        // The part shown, clipped out of the whole sheet.
        this.frame = document.createElement('div');
        this.frame.className = 'practice-frame';
        this.frame.append(this.page, this.layer);
        stage.replaceChildren(this.frame);
        this.areas = [];
        this.current = -1;
        this.partIndex = 0;
        this.plan = null;
        this.ink = new InkCapture({
            locate: (x, y) => this.locate(x, y),
            toArea: (area, x, y) => this.toArea(area, x, y),
            onStart: (s) => {
                this.current = s.area;
                this.areas[s.area].ink.extend(s.points, 0);
                this.on.strokeStarted(s.area);
            },
            onMove: (s, from) => this.areas[s.area].ink.extend(s.points, from),
            onEnd: (s) => {
                if (!this.on.stroke(s.area, s.points)) {
                    this.redraw(s.area);
                }
                this.on.strokeEnded(s.area);
            },
            onDrop: (s) => {
                this.redraw(s.area);
                this.on.strokeEnded(s.area);
            },
        });
        this.detach = this.ink.attach(this.frame);
    }

    // Shows sheet (a practice sheet of the core) with answers (SheetAnswers)
    // on paper, from its first part.
    show(sheet, answers, paper) {
        Object.assign(this, { sheet, answers, paper });
        const drawn = this.drawSheet(sheet.items, paper);
        drawn.classList.add('practice-sheet');
        this.page.replaceChildren(drawn);
        this.page.setAttribute('aria-hidden', 'true');
        this.header = document.createElement('div');
        this.header.className = 'practice-header';
        this.header.setAttribute('role', 'group');
        this.header.setAttribute('aria-label', this.words.nameLabel);
        this.areas = sheet.areas.map((box, i) => this.areaElement(box, i));
        this.layer.replaceChildren(this.header, ...this.areas.map((a) => a.element));
        this.current = -1;
        this.partIndex = 0;
        this.layout();
        for (let i = 0; i < this.areas.length; ++i) {
            this.redraw(i);
        }
    }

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
        element.addEventListener('focus', () => { this.current = i; });
        element.addEventListener('keydown', (event) => {
            if (!event.ctrlKey && !event.metaKey && !event.altKey && this.on.key(i, event.key)) {
                event.preventDefault();
                this.redraw(i);
            }
        });
        return { element, box, ink: new AreaInk(canvas, box.right - box.left, box.bottom - box.top), typed, reading };
    }

    // Plans the parts for the stage's size as it is now, keeping the part
    // of the area last written in (or the part shown) in view.
    layout() {
        if (!this.sheet) {
            return;
        }
        const room = { width: this.stage.clientWidth, height: this.stage.clientHeight };
        const areas = this.sheet.areas;
        const items = [];
        for (let i = 0, at = 1; i < this.sheet.items[0]; ++i, at += 5) {
            const [left, top, width, height] = this.sheet.items.slice(at + 1, at + 5);
            items.push({ left, top, width, height });
        }
        const keep = this.current >= 0 && this.plan ? this.current : -1;
        this.plan = planParts({ pageWidth: this.paper.area.width, pageHeight: this.paper.area.height, items, areas },
            room);
        for (const a of this.areas) {
            a.ink.resize(this.plan.scale);
        }
        const part = keep >= 0 ? partOf(this.plan, keep) : Math.min(this.partIndex, this.plan.parts.length - 1);
        this.showPart(Math.max(0, part));
    }

    get partCount() {
        return this.plan ? this.plan.parts.length : 0;
    }

    showPart(index) {
        const { plan, paper } = this;
        const part = plan.parts[index];
        this.partIndex = index;
        const unit = 96 / paper.resolution;  // CSS pixels of a page unit in the print view's sheet
        const x = (paper.area.left + plan.left) * plan.scale;
        const y = (paper.area.top + part.top) * plan.scale;
        this.page.style.transform = `translate(${-x}px, ${-y}px) scale(${plan.scale / unit})`;
        this.frame.style.width = `${plan.width * plan.scale}px`;
        this.frame.style.height = `${(part.bottom - part.top) * plan.scale}px`;
        const place = (element, box) => {
            element.style.left = `${(box.left - plan.left) * plan.scale}px`;
            element.style.top = `${(box.top - part.top) * plan.scale}px`;
            element.style.width = `${(box.right - box.left) * plan.scale}px`;
            element.style.height = `${(box.bottom - box.top) * plan.scale}px`;
        };
        const shown = new Set(part.areas);
        this.areas.forEach((a, i) => {
            a.element.hidden = !shown.has(i);
            place(a.element, a.box);
        });
        this.header.hidden = index !== 0;
        const first = this.sheet.areas[0];
        place(this.header, { left: plan.left, top: part.top, right: plan.left + plan.width, bottom: first.top });
        this.on.part(index, plan.parts.length);
    }

    // The area under a point of the screen, among those shown, or -1.
    locate(x, y) {
        return this.areas.findIndex((a) => {
            if (a.element.hidden) {
                return false;
            }
            const r = a.element.getBoundingClientRect();
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
    }

    toArea(area, x, y) {
        const r = this.areas[area].element.getBoundingClientRect();
        return [(x - r.left) / this.plan.scale, (y - r.top) / this.plan.scale];
    }

    // Draws an area again from what it holds.
    redraw(area) {
        const a = this.areas[area];
        const held = this.answers.areas[area];
        a.ink.redraw(held.strokes);
        a.typed.textContent = held.typed;
        this.showReading(area);
    }

    // The small text in the area's corner: what its ink was read as.
    showReading(area) {
        const held = this.answers.areas[area];
        const reading = held.strokes.length > 0 ? held.reading : null;
        this.areas[area].reading.textContent =
            reading === null ? '' : reading.kind === 'number' ? String(reading.number) : this.words.unreadable;
    }

    // Marks of a marked sheet ('right' or 'wrong' per area), and はなまる.
    showMarks(marks, allRight) {
        this.clearMarks();
        marks.forEach((mark, i) => {
            const shape = mark === 'right' ? circleMark(this.words.markedRight) : checkMark(this.words.markedWrong);
            this.areas[i].element.append(shape);
        });
        if (allRight) {
            this.header.append(flowerMark(this.words.allRight));
        }
    }

    clearMarks() {
        for (const mark of this.layer.querySelectorAll('.mark')) {
            mark.remove();
        }
    }

    destroy() {
        this.detach();
        this.stage.replaceChildren();
    }
}
