// How a sheet is shown on a screen: at one scale, a part at a time, so that
// every answer area is big enough for a child's finger (kMinArea CSS pixels)
// and nothing is cut off. A sheet that fits whole at that size is one part;
// a taller one is cut between rows of answer areas into as few parts as
// reach the size, the first with the sheet's header, and まえへ / つぎへ move
// between them.
//
// A sheet, in its page units (the print view's):
//   { pageWidth, pageHeight, items: [{ left, top, width, height }],
//     areas: [{ left, top, right, bottom }] }   areas in reading order
// A room, in CSS pixels: { width, height }.

/** @typedef {{ left: number, top: number, right: number, bottom: number }} Box */
/**
 * @typedef {object} PagedSheet
 * @property {number} pageWidth
 * @property {number} pageHeight
 * @property {{ left: number, top: number, width: number, height: number }[]} items
 * @property {Box[]} areas
 */
/** @typedef {{ top: number, bottom: number, areas: number[] }} Part */
/**
 * @typedef {object} Plan
 * @property {number} scale CSS pixels per page unit
 * @property {number} left the page's columns shown, in page units
 * @property {number} width
 * @property {Part[]} parts each part's rows of the page, and its areas
 * @property {boolean} fits whether every area reaches kMinArea
 */

export const kMinArea = Object.freeze({ width: 64, height: 48 });

/**
 * The rows of answer areas, top to bottom.
 * @param {Box[]} areas
 * @returns {Part[]}
 */
function rowsOf(areas) {
    /** @type {Map<number, Part>} */
    const rows = new Map();
    areas.forEach((a, i) => {
        const row = rows.get(a.top) ?? { top: a.top, bottom: a.bottom, areas: [] };
        row.bottom = Math.max(row.bottom, a.bottom);
        row.areas.push(i);
        rows.set(a.top, row);
    });
    return [...rows.values()].sort((a, b) => a.top - b.top);
}

/**
 * count rows split into parts of nearly even size, in order.
 * @param {Part[]} rows
 * @param {number} count
 */
function split(rows, count) {
    /** @type {Part[][]} */
    const parts = [];
    let at = 0;
    for (let p = 0; p < count; ++p) {
        const size = Math.floor(rows.length / count) + (p < rows.length % count ? 1 : 0);
        parts.push(rows.slice(at, at + size));
        at += size;
    }
    return parts;
}

/**
 * The plan of a sheet in a room.
 * @param {PagedSheet} sheet
 * @param {{ width: number, height: number }} room
 * @param {{ width: number, height: number }} [minArea]
 * @returns {Plan}
 */
export function planParts(sheet, room, minArea = kMinArea) {
    const pad = Math.round(sheet.pageWidth / 100);
    const boxes = [
        ...sheet.items.map((i) => ({ left: i.left, top: i.top, right: i.left + i.width, bottom: i.top + i.height })),
        ...sheet.areas,
    ];
    if (boxes.length === 0 || sheet.areas.length === 0) {
        return { scale: room.width / sheet.pageWidth, left: 0, width: sheet.pageWidth, parts: [], fits: true };
    }
    const left = Math.max(0, Math.min(...boxes.map((b) => b.left)) - pad);
    const right = Math.min(sheet.pageWidth, Math.max(...boxes.map((b) => b.right)) + pad);
    const top = Math.max(0, Math.min(...boxes.map((b) => b.top)) - pad);
    const width = right - left;

    const rows = rowsOf(sheet.areas);
    const smallest = {
        width: Math.min(...sheet.areas.map((a) => a.right - a.left)),
        height: Math.min(...sheet.areas.map((a) => a.bottom - a.top)),
    };
    const needed = Math.max(minArea.width / smallest.width, minArea.height / smallest.height);
    const widest = room.width / width;

    /** @type {Plan | null} */
    let best = null;
    for (let count = 1; count <= rows.length; ++count) {
        const parts = split(rows, count).map((group, p) => ({
            top: p === 0 ? top : Math.max(0, group[0].top - pad),
            bottom: Math.min(sheet.pageHeight, group[group.length - 1].bottom + pad),
            areas: group.flatMap((row) => row.areas),
        }));
        const tallest = Math.max(...parts.map((part) => part.bottom - part.top));
        const scale = Math.min(widest, room.height / tallest);
        if (best === null || scale > best.scale) {
            best = { scale, left, width, parts, fits: scale >= needed };
        }
        if (scale >= needed) {
            break;
        }
    }
    return /** @type {Plan} */ (best);
}

/**
 * The part that shows area, or -1.
 * @param {Plan} plan
 * @param {number} area
 */
export function partOf(plan, area) {
    return plan.parts.findIndex((part) => part.areas.includes(area));
}

/**
 * An area's size on screen in CSS pixels.
 * @param {Plan} plan
 * @param {Box} area
 */
export function shownSize(plan, area) {
    return { width: (area.right - area.left) * plan.scale, height: (area.bottom - area.top) * plan.scale };
}
