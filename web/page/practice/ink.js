// Ink from Pointer Events, for pen, touch and mouse alike, kept in the
// coordinates of the answer area each stroke starts in (the sheet's page
// units, from the area's top-left corner), so that it outlives a resize or
// a reload.
//
// One stroke at a time. While a pen is in use (down, hovering, or lifted
// less than kPenGraceMs ago) a touch is a resting palm and writes nothing;
// a touch stroke under way when the pen comes down is dropped.

export const kPenGraceMs = 600;

// Points closer than this (page units) to the last one kept add nothing.
const kMinStep = 2;

/**
 * What ink reads of a pointer event (a PointerEvent, or a stand-in in tests).
 * @typedef {object} InkEvent
 * @property {number} pointerId
 * @property {string} pointerType
 * @property {number} clientX
 * @property {number} clientY
 * @property {number} timeStamp
 * @property {number} [button]
 * @property {() => { clientX: number, clientY: number }[]} [getCoalescedEvents]
 */

/**
 * The events a pointer event stands for: the coalesced ones where the
 * browser has them, else the event itself.
 * @param {InkEvent} event
 * @returns {{ clientX: number, clientY: number }[]}
 */
export function pointsOf(event) {
    const coalesced =
        typeof event.getCoalescedEvents === 'function' ? event.getCoalescedEvents() : [];
    return coalesced.length > 0 ? coalesced : [event];
}

// A stroke: the area it is written in and its points, x and y in turn.
export class Stroke {
    /**
     * @param {number} area
     * @param {string} pointerType
     */
    constructor(area, pointerType) {
        this.area = area;
        this.pointerType = pointerType;
        /** @type {number[]} */
        this.points = [];
    }

    /**
     * Adds a point; false when it is too close to the last one to count.
     * @param {number} x
     * @param {number} y
     */
    add(x, y) {
        const n = this.points.length;
        const rx = Math.round(x);
        const ry = Math.round(y);
        if (
            n >= 2 &&
            Math.abs(this.points[n - 2] - rx) < kMinStep &&
            Math.abs(this.points[n - 1] - ry) < kMinStep
        ) {
            return false;
        }
        this.points.push(rx, ry);
        return true;
    }
}

// Turns pointer events into strokes. The view gives it:
//   locate(clientX, clientY)        the area under a point, or -1
//   toArea(area, clientX, clientY)  [x, y] of a point in an area's coordinates
//   onStart(stroke)                 a stroke began (its first point is in)
//   onMove(stroke, from)            points from index `from` of stroke.points are new
//   onEnd(stroke)                   a stroke is finished
//   onDrop(stroke)                  a stroke under way is withdrawn (a palm)
// The handlers return true for an event they took, so that the view stops
// the browser's own handling of it (and captures the pointer on a down).
/**
 * @typedef {object} InkHandlers
 * @property {(clientX: number, clientY: number) => number} locate
 * @property {(area: number, clientX: number, clientY: number) => number[]} toArea
 * @property {(stroke: Stroke) => void} [onStart]
 * @property {(stroke: Stroke, from: number) => void} [onMove]
 * @property {(stroke: Stroke) => void} [onEnd]
 * @property {(stroke: Stroke) => void} [onDrop]
 */
export class InkCapture {
    /** @param {InkHandlers} handlers */
    constructor({
        locate,
        toArea,
        onStart = () => {},
        onMove = () => {},
        onEnd = () => {},
        onDrop = () => {},
    }) {
        this.locate = locate;
        this.toArea = toArea;
        this.onStart = onStart;
        this.onMove = onMove;
        this.onEnd = onEnd;
        this.onDrop = onDrop;
        /** @type {Stroke | null} */
        this.stroke = null;
        /** @type {number | null} */
        this.pointerId = null;
        /** @type {Set<number>} */
        this.pensDown = new Set();
        this.lastPenAt = -Infinity;
    }

    /** @param {number} timeStamp */
    penInUse(timeStamp) {
        return this.pensDown.size > 0 || timeStamp - this.lastPenAt < kPenGraceMs;
    }

    /** @param {InkEvent} event */
    down(event) {
        if (event.pointerType === 'pen') {
            this.pensDown.add(event.pointerId);
            this.lastPenAt = event.timeStamp;
            if (this.stroke && this.stroke.pointerType === 'touch') {
                this.drop();
            }
        } else if (event.pointerType === 'touch' && this.penInUse(event.timeStamp)) {
            return true; // a palm: taken, so that it neither writes nor scrolls
        }
        if (event.pointerType === 'mouse' && event.button !== 0) {
            return false;
        }
        if (this.stroke) {
            return event.pointerType === 'touch'; // a second finger writes nothing
        }
        const area = this.locate(event.clientX, event.clientY);
        if (area < 0) {
            return false;
        }
        this.stroke = new Stroke(area, event.pointerType);
        this.pointerId = event.pointerId;
        const [x, y] = this.toArea(area, event.clientX, event.clientY);
        this.stroke.add(x, y);
        this.onStart(this.stroke);
        return true;
    }

    /** @param {InkEvent} event */
    move(event) {
        if (event.pointerType === 'pen') {
            this.lastPenAt = event.timeStamp;
        }
        if (!this.stroke || event.pointerId !== this.pointerId) {
            return event.pointerType === 'touch' && this.penInUse(event.timeStamp);
        }
        const from = this.stroke.points.length;
        for (const point of pointsOf(event)) {
            const [x, y] = this.toArea(this.stroke.area, point.clientX, point.clientY);
            this.stroke.add(x, y);
        }
        if (this.stroke.points.length > from) {
            this.onMove(this.stroke, from);
        }
        return true;
    }

    /** @param {InkEvent} event */
    up(event) {
        if (event.pointerType === 'pen') {
            this.pensDown.delete(event.pointerId);
            this.lastPenAt = event.timeStamp;
        }
        if (!this.stroke || event.pointerId !== this.pointerId) {
            return false;
        }
        this.move(event);
        const stroke = this.stroke;
        this.stroke = null;
        this.pointerId = null;
        this.onEnd(stroke);
        return true;
    }

    // The browser took the pointer (a gesture, the app sent away): what was
    // written so far stands, as if lifted.
    /** @param {InkEvent} event */
    cancel(event) {
        if (event.pointerType === 'pen') {
            this.pensDown.delete(event.pointerId);
        }
        if (!this.stroke || event.pointerId !== this.pointerId) {
            return false;
        }
        const stroke = this.stroke;
        this.stroke = null;
        this.pointerId = null;
        this.onEnd(stroke);
        return true;
    }

    drop() {
        const stroke = /** @type {Stroke} */ (this.stroke);
        this.stroke = null;
        this.pointerId = null;
        this.onDrop(stroke);
    }

    // Attaches the capture to an element: pointer events over it, with the
    // pointer captured for the stroke, and the browser's own handling
    // (scrolling, text selection, a context menu) stopped where ink is taken.
    /**
     * @param {HTMLElement} element
     * @returns {() => void} what detaches it again
     */
    attach(element) {
        /** @type {Record<string, (e: PointerEvent) => void>} */
        const handlers = {
            pointerdown: (e) => {
                if (this.down(e)) {
                    e.preventDefault();
                    if (this.pointerId === e.pointerId) {
                        element.setPointerCapture?.(e.pointerId);
                    }
                }
            },
            pointermove: (e) => {
                if (this.move(e)) e.preventDefault();
            },
            pointerup: (e) => {
                if (this.up(e)) e.preventDefault();
            },
            pointercancel: (e) => this.cancel(e),
            contextmenu: (e) => e.preventDefault(),
        };
        for (const [type, handler] of Object.entries(handlers)) {
            element.addEventListener(type, /** @type {EventListener} */ (handler));
        }
        return () => {
            for (const [type, handler] of Object.entries(handlers)) {
                element.removeEventListener(type, /** @type {EventListener} */ (handler));
            }
        };
    }
}
