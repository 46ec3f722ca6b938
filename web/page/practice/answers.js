// What a pupil has written on one sheet: per answer area its strokes or its
// typed digits, and what the strokes were read as. A reading is taken only
// for the strokes it was asked for: each change of an area moves its
// revision on, and a reading of an older revision is dropped.
//
// An area holds ink or typed digits, never both: writing replaces what was
// typed, typing replaces the ink. The pupil's name, written in the sheet's
// header, is ink kept with the sheet and never read.

/** @typedef {import('../horomi-core.mjs').AnswerRules} AnswerRules */

// The most one area keeps, so that a scribbling child cannot fill storage,
// and the largest answer typed or read: the core's (AnswerRules, handed over
// in the site data), taken once by useAnswerRules before any sheet is made.
/** @type {AnswerRules | null} */
let rules = null;

/** @param {AnswerRules} coreRules */
export function useAnswerRules(coreRules) {
    rules = coreRules;
}

/** @returns {AnswerRules} */
function answerRules() {
    if (rules === null) {
        throw new Error("the answers' rules were not taken from the core");
    }
    return rules;
}

/** The digits of the largest answer, as many as may be typed. */
const typedDigits = () => String(answerRules().largestAnswer).length;

// A name in kana takes more strokes than an answer. It is never read, so
// its room is the page's own.
export const kMaxNameStrokes = 80;
export const kMaxNamePoints = 8000;

// What an area reads as: nothing, a number, or strokes that are not one.
export const Written = /** @type {const} */ ({
    empty: 'empty',
    number: 'number',
    unreadable: 'unreadable',
});

/**
 * What ink was read as, or typed digits are.
 * @typedef {{ kind: 'number', number: number } | { kind: 'unreadable' }} Reading
 */
/** @typedef {Reading | { kind: 'empty' }} WrittenAnswer */
/**
 * One area: its strokes (points, x and y in turn), or its typed digits; the
 * reading of either; and how often it changed.
 * @typedef {{ strokes: number[][], typed: string, reading: Reading | null, revision: number }} AreaAnswer
 */
/**
 * An area as storage keeps it.
 * @typedef {{ strokes: number[][], typed: string, reading: Reading | null }} StoredArea
 */

/** @returns {AreaAnswer} */
function freshArea() {
    return { strokes: [], typed: '', reading: null, revision: 0 };
}

export class SheetAnswers {
    /** @param {number} count the sheet's answer areas */
    constructor(count) {
        /** @type {AreaAnswer[]} */
        this.areas = Array.from({ length: count }, freshArea);
        /** @type {number[][]} the name's strokes, in the name's room's coordinates */
        this.name = [];
    }

    get count() {
        return this.areas.length;
    }

    /**
     * Adds a finished stroke of the name; false when the name is full.
     * @param {ArrayLike<number>} points
     */
    addNameStroke(points) {
        if (!roomFor(this.name, points, kMaxNameStrokes, kMaxNamePoints)) {
            return false;
        }
        this.name.push(Array.from(points));
        return true;
    }

    eraseName() {
        this.name = [];
    }

    /**
     * Adds a finished stroke (its points, x and y in turn) to area; false
     * when the area is full and the stroke is not kept.
     * @param {number} area
     * @param {ArrayLike<number>} points
     */
    addStroke(area, points) {
        const a = this.areas[area];
        const { maxStrokes, maxPoints } = answerRules();
        if (!roomFor(a.strokes, points, maxStrokes, maxPoints)) {
            return false;
        }
        a.typed = '';
        a.strokes.push(Array.from(points));
        a.reading = null;
        a.revision += 1;
        return true;
    }

    /**
     * Takes a key typed in a focused area: a digit is added (up to two),
     * Backspace takes the last one back, Delete clears. Returns whether the
     * key was one of these.
     * @param {number} area
     * @param {string} key
     */
    type(area, key) {
        const a = this.areas[area];
        if (key === 'Delete') {
            this.erase(area);
            return true;
        }
        let typed;
        if (/^[0-9]$/.test(key)) {
            typed = a.strokes.length > 0 ? key : a.typed + key;
            if (typed.length > typedDigits() || Number(typed) > answerRules().largestAnswer) {
                return true; // taken, and nothing changes
            }
        } else if (key === 'Backspace') {
            typed = a.typed.slice(0, -1);
        } else {
            return false;
        }
        a.strokes = [];
        a.typed = typed;
        a.reading = typed === '' ? null : { kind: Written.number, number: Number(typed) };
        a.revision += 1;
        return true;
    }

    /** @param {number} area */
    erase(area) {
        const a = this.areas[area];
        a.strokes = [];
        a.typed = '';
        a.reading = null;
        a.revision += 1;
    }

    // The answers, all of them; the name stays.
    eraseAll() {
        for (let i = 0; i < this.areas.length; ++i) {
            this.erase(i);
        }
    }

    // What a reader is asked about an area: its strokes and their revision.
    // None for an area with no ink (typed digits need no reading).
    /**
     * @param {number} area
     * @returns {{ strokes: number[][], revision: number } | null}
     */
    toRead(area) {
        const a = this.areas[area];
        return a.strokes.length === 0 ? null : { strokes: a.strokes, revision: a.revision };
    }

    // Areas with ink that is not read yet.
    unread() {
        return this.areas.flatMap((a, i) =>
            a.strokes.length > 0 && a.reading === null ? [i] : [],
        );
    }

    // A reading of an area's strokes at revision: kept, and true, only when
    // the area has not changed since it was asked for.
    /**
     * @param {number} area
     * @param {number} revision
     * @param {Reading} reading
     */
    setReading(area, revision, reading) {
        const a = this.areas[area];
        if (a.revision !== revision || a.strokes.length === 0) {
            return false;
        }
        a.reading =
            reading.kind === Written.number
                ? { kind: Written.number, number: reading.number }
                : { kind: Written.unreadable };
        return true;
    }

    // What the area holds for marking. Ink not yet read counts as unreadable.
    /**
     * @param {number} area
     * @returns {WrittenAnswer}
     */
    written(area) {
        const a = this.areas[area];
        if (a.strokes.length === 0 && a.typed === '') {
            return { kind: Written.empty };
        }
        return a.reading ?? { kind: Written.unreadable };
    }

    writtenAll() {
        return this.areas.map((_, i) => this.written(i));
    }

    // Takes the name's strokes as kept; false when they are not such strokes.
    /** @param {unknown} strokes */
    restoreName(strokes) {
        if (!validStrokes(strokes, kMaxNameStrokes, kMaxNamePoints)) {
            return false;
        }
        this.name = /** @type {number[][]} */ (strokes);
        return true;
    }

    // No answer and no name written.
    isBlank() {
        return (
            this.name.length === 0 &&
            this.areas.every((a) => a.strokes.length === 0 && a.typed === '')
        );
    }

    // What is kept in storage: ink, typed digits and readings per area (the
    // name is kept beside them).
    /** @returns {StoredArea[]} */
    toStored() {
        return this.areas.map((a) => ({
            strokes: a.strokes,
            typed: a.typed,
            reading: a.reading,
        }));
    }

    // The answers kept by toStored for a sheet of count areas; null when
    // they are not such answers.
    /**
     * @param {unknown} stored
     * @param {number} count
     * @returns {SheetAnswers | null}
     */
    static fromStored(stored, count) {
        if (!Array.isArray(stored) || stored.length !== count) {
            return null;
        }
        const answers = new SheetAnswers(count);
        for (let i = 0; i < count; ++i) {
            const area = readStoredArea(stored[i]);
            if (area === null) {
                return null;
            }
            answers.areas[i] = area;
        }
        return answers;
    }
}

/**
 * Whether strokes take one more of points within the limits.
 * @param {number[][]} strokes
 * @param {ArrayLike<number>} points
 * @param {number} maxStrokes
 * @param {number} maxPoints
 */
function roomFor(strokes, points, maxStrokes, maxPoints) {
    const held = strokes.reduce((n, s) => n + s.length / 2, 0);
    return strokes.length < maxStrokes && held + points.length / 2 <= maxPoints;
}

/** @param {unknown} v */
const isCoordinate = (v) => Number.isInteger(v) && Math.abs(/** @type {number} */ (v)) <= 1e6;

/**
 * Whether s is kept strokes within the limits.
 * @param {unknown} s
 * @param {number} maxStrokes
 * @param {number} maxPoints
 */
function validStrokes(s, maxStrokes, maxPoints) {
    if (!Array.isArray(s) || s.length > maxStrokes) {
        return false;
    }
    let points = 0;
    for (const stroke of s) {
        if (
            !Array.isArray(stroke) ||
            stroke.length < 2 ||
            stroke.length % 2 !== 0 ||
            !stroke.every(isCoordinate)
        ) {
            return false;
        }
        points += stroke.length / 2;
    }
    return points <= maxPoints;
}

/**
 * Whether text is digits as typing leaves them: none, or an answer.
 * @param {string} text
 */
function isTyped(text) {
    return (
        text === '' ||
        (/^[0-9]+$/.test(text) &&
            text.length <= typedDigits() &&
            Number(text) <= answerRules().largestAnswer)
    );
}

/**
 * @param {any} s
 * @returns {AreaAnswer | null}
 */
function readStoredArea(s) {
    if (
        s === null ||
        typeof s !== 'object' ||
        !Array.isArray(s.strokes) ||
        typeof s.typed !== 'string'
    ) {
        return null;
    }
    const { maxStrokes, maxPoints } = answerRules();
    if (
        !validStrokes(s.strokes, maxStrokes, maxPoints) ||
        !isTyped(s.typed) ||
        (s.typed !== '' && s.strokes.length > 0)
    ) {
        return null;
    }
    const reading = readStoredReading(s.reading);
    if (reading === undefined || (reading !== null && s.strokes.length === 0 && s.typed === '')) {
        return null;
    }
    /** @type {AreaAnswer} */
    const area = { strokes: s.strokes, typed: s.typed, reading, revision: 0 };
    if (s.typed !== '') {
        area.reading = { kind: Written.number, number: Number(s.typed) };
    }
    return area;
}

/**
 * A kept reading, null for none, undefined when it is not one.
 * @param {any} r
 * @returns {Reading | null | undefined}
 */
function readStoredReading(r) {
    if (r === null) {
        return null;
    }
    if (r && r.kind === Written.unreadable) {
        return { kind: Written.unreadable };
    }
    if (
        r &&
        r.kind === Written.number &&
        Number.isInteger(r.number) &&
        r.number >= 0 &&
        r.number <= answerRules().largestAnswer
    ) {
        return { kind: Written.number, number: r.number };
    }
    return undefined;
}
