// A practice in progress, kept in the browser's storage so that a reload, a
// tab put to sleep or an app closed and opened again comes back to the same
// sheets with the same ink and time. It is cleared once the last sheet is
// marked, and after おわる.
//
// What is kept (version 1):
//   { v: 1, paper, button, sheet, sheets: [{ rows, columns, slots }],
//     answers: [per sheet: SheetAnswers.toStored(), or null untouched],
//     elapsedMs: [per sheet], names?: [per sheet: the name's strokes], closed? }
// A sheet of もういちど (another's missed problems) has again: true.
// slots are the sheet's problems row by row, six numbers each (an empty
// slot all zeros); button is the index of the button pressed, -1 for the
// missed problems of a marked sheet; closed, true once おわる left the sheet
// written on (it opens again only by its button). Anything else read back is broken:
// it is removed, and the view starts fresh with a short message. What the
// numbers of a slot mean is the core's to check, when it makes the sheet.

import { SheetAnswers } from './answers.js';

/** @typedef {{ rows: number, columns: number, slots: number[][], again?: boolean }} KeptSheet */
/**
 * A practice as it is kept, its answers read.
 * @typedef {object} KeptPractice
 * @property {string} paper
 * @property {number} button
 * @property {number} sheet
 * @property {KeptSheet[]} sheets
 * @property {SheetAnswers[]} answers
 * @property {number[]} elapsedMs
 * @property {boolean} [closed]
 */
/** @typedef {Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>} PracticeStorage */

export const kPracticeKey = 'horomi-practice';
// Far past any practice the core makes: kept data with more is not ours.
const kMaxSheets = 1000;
const kMaxGrid = 30;
const kSlotLength = 6;

/**
 * @param {unknown} v
 * @param {number} low
 * @param {number} high
 * @returns {v is number}
 */
const isWhole = (v, low, high) =>
    typeof v === 'number' && Number.isInteger(v) && v >= low && v <= high;

/**
 * The count of problems a kept sheet shows: one answer area each.
 * @param {KeptSheet} sheet
 */
export function problemCount(sheet) {
    return sheet.slots.filter((slot) => slot.some((v) => v !== 0)).length;
}

/**
 * @param {any} s
 * @returns {s is KeptSheet}
 */
function validSheet(s) {
    return (
        s !== null &&
        typeof s === 'object' &&
        isWhole(s.rows, 1, kMaxGrid) &&
        isWhole(s.columns, 1, kMaxGrid) &&
        Array.isArray(s.slots) &&
        s.slots.length >= 1 &&
        s.slots.length <= s.rows * s.columns &&
        s.slots.every(
            (/** @type {unknown} */ slot) =>
                Array.isArray(slot) &&
                slot.length === kSlotLength &&
                slot.every((v) => isWhole(v, 0, 99)),
        ) &&
        problemCount(s) > 0 &&
        (s.again === undefined || s.again === true)
    );
}

// The practice kept in data, with its answers as SheetAnswers; null when
// data is not a practice this version keeps. papers: the paper keys there are.
/**
 * @param {any} data
 * @param {string[]} papers
 * @returns {KeptPractice | null}
 */
export function practiceOf(data, papers) {
    if (
        data === null ||
        typeof data !== 'object' ||
        data.v !== 1 ||
        !papers.includes(data.paper) ||
        (data.closed !== undefined && typeof data.closed !== 'boolean')
    ) {
        return null;
    }
    const { sheets, answers, elapsedMs } = data;
    const names = data.names ?? (Array.isArray(sheets) ? sheets.map(() => []) : null);
    if (
        !Array.isArray(sheets) ||
        sheets.length < 1 ||
        sheets.length > kMaxSheets ||
        !sheets.every(validSheet) ||
        !isWhole(data.button, -1, 1000) ||
        !isWhole(data.sheet, 0, sheets.length - 1) ||
        !Array.isArray(answers) ||
        answers.length !== sheets.length ||
        !Array.isArray(elapsedMs) ||
        elapsedMs.length !== sheets.length ||
        !elapsedMs.every((/** @type {unknown} */ ms) => isWhole(ms, 0, Number.MAX_SAFE_INTEGER)) ||
        !Array.isArray(names) ||
        names.length !== sheets.length
    ) {
        return null;
    }
    /** @type {SheetAnswers[]} */
    const read = [];
    for (let i = 0; i < sheets.length; ++i) {
        const count = problemCount(sheets[i]);
        const sheetAnswers =
            answers[i] === null
                ? new SheetAnswers(count)
                : SheetAnswers.fromStored(answers[i], count);
        if (sheetAnswers === null || !sheetAnswers.restoreName(names[i])) {
            return null;
        }
        read.push(sheetAnswers);
    }
    return {
        paper: data.paper,
        button: data.button,
        sheet: data.sheet,
        sheets: sheets.map((/** @type {KeptSheet} */ { rows, columns, slots, again }) => ({
            rows,
            columns,
            slots,
            ...(again ? { again } : {}),
        })),
        answers: read,
        elapsedMs: [...elapsedMs],
        closed: data.closed === true,
    };
}

/**
 * What practiceOf reads back.
 * @param {KeptPractice} practice
 */
export function storedOf(practice) {
    return {
        v: 1,
        paper: practice.paper,
        button: practice.button,
        sheet: practice.sheet,
        sheets: practice.sheets,
        answers: practice.answers.map((a) => (a.isBlank() ? null : a.toStored())),
        elapsedMs: practice.elapsedMs.map((ms) => Math.max(0, Math.floor(ms))),
        ...(practice.answers.some((a) => a.name.length > 0)
            ? { names: practice.answers.map((a) => a.name) }
            : {}),
        ...(practice.closed ? { closed: true } : {}),
    };
}

// { practice } when one is kept, { broken: true } when what is kept cannot
// be read (it is removed), else {}. storage: window.localStorage or a stand-in.
/**
 * @param {PracticeStorage} storage
 * @param {string[]} papers
 * @returns {{ practice?: KeptPractice, broken?: boolean }}
 */
export function loadPractice(storage, papers) {
    let text;
    try {
        text = storage.getItem(kPracticeKey);
    } catch {
        return {}; // no storage at all (a private mode): nothing was kept
    }
    if (text === null || text === undefined) {
        return {};
    }
    let practice = null;
    try {
        practice = practiceOf(JSON.parse(text), papers);
    } catch {
        practice = null;
    }
    if (practice === null) {
        clearPractice(storage);
        return { broken: true };
    }
    return { practice };
}

// Keeps practice; false when the storage refused it (full, or none), and
// the practice then lasts for this visit only.
/**
 * @param {PracticeStorage} storage
 * @param {KeptPractice} practice
 */
export function savePractice(storage, practice) {
    try {
        storage.setItem(kPracticeKey, JSON.stringify(storedOf(practice)));
        return true;
    } catch {
        return false;
    }
}

/** @param {PracticeStorage} storage */
export function clearPractice(storage) {
    try {
        storage.removeItem(kPracticeKey);
    } catch {
        // No storage: nothing was kept.
    }
}

// Asks for storage that the browser does not clear on its own when space
// runs short (navigator.storage.persist); true when granted. Whatever the
// answer, the practice is kept as well as the browser allows.
/**
 * @param {Partial<Pick<StorageManager, 'persisted' | 'persist'>>} [manager]
 */
export async function askToPersist(manager = globalThis.navigator?.storage) {
    if (typeof manager?.persisted !== 'function' || typeof manager?.persist !== 'function') {
        return false;
    }
    try {
        return (await manager.persisted()) || Boolean(await manager.persist());
    } catch {
        return false;
    }
}
