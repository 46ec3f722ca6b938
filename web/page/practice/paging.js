// How a sheet is shown on a screen: at one scale, a part at a time, so that
// every answer area is as big as the screen allows a child's finger and
// nothing is cut off. A part is a block of the sheet: some of its rows of
// answer areas and some of its columns, so that a narrow screen shows fewer
// columns bigger rather than all of them small. Areas grow with the room
// until they reach kAimArea; past that, the fewest parts that keep them so
// big. The first part holds the sheet's header; まえへ / つぎへ move between
// parts, a column's parts top to bottom before the next column's.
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
/** @typedef {Box & { areas: number[] }} Part */
/**
 * @typedef {object} Plan
 * @property {number} scale CSS pixels per page unit
 * @property {Part[]} parts each part's box of the page, and its areas
 * @property {boolean} fits whether every area reaches kMinArea
 */

// The least an area may be, and the size past which more parts are not
// worth their turning.
export const kMinArea = Object.freeze({ width: 64, height: 48 });
export const kAimArea = Object.freeze({ width: 80, height: 60 });

/**
 * Boxes grouped by a key, in the key's order.
 * @param {Box[]} areas
 * @param {(a: Box) => number} key
 * @returns {{ key: number, areas: number[] }[]}
 */
function groupsOf(areas, key) {
    /** @type {Map<number, number[]>} */
    const groups = new Map();
    areas.forEach((a, i) => {
        const group = groups.get(key(a)) ?? [];
        group.push(i);
        groups.set(key(a), group);
    });
    return [...groups.entries()]
        .sort((a, b) => a[0] - b[0])
        .map(([k, areas]) => ({ key: k, areas }));
}

/**
 * count runs of nearly even length that list splits into, in order.
 * @template T
 * @param {T[]} list
 * @param {number} count
 * @returns {T[][]}
 */
function split(list, count) {
    const runs = [];
    let at = 0;
    for (let p = 0; p < count; ++p) {
        const size = Math.floor(list.length / count) + (p < list.length % count ? 1 : 0);
        runs.push(list.slice(at, at + size));
        at += size;
    }
    return runs;
}

/**
 * The box around boxes.
 * @param {Box[]} boxes
 * @returns {Box}
 */
function around(boxes) {
    return {
        left: Math.min(...boxes.map((b) => b.left)),
        top: Math.min(...boxes.map((b) => b.top)),
        right: Math.max(...boxes.map((b) => b.right)),
        bottom: Math.max(...boxes.map((b) => b.bottom)),
    };
}

/**
 * The sheet's header: the pictures above its first row of areas, and the
 * room between its two last (the name's parentheses), or null for none.
 * @param {PagedSheet} sheet
 * @returns {{ box: Box, name: Box | null } | null}
 */
export function headerOf(sheet) {
    const firstRow = Math.min(...sheet.areas.map((a) => a.top));
    const pictures = sheet.items
        .filter((i) => i.top + i.height <= firstRow)
        .map((i) => ({
            left: i.left,
            top: i.top,
            right: i.left + i.width,
            bottom: i.top + i.height,
        }))
        .sort((a, b) => a.left - b.left);
    if (pictures.length === 0) {
        return null;
    }
    const box = around(pictures);
    const [open, close] = pictures.slice(-2);
    const name =
        pictures.length >= 2 && close.left > open.right
            ? { left: open.right, top: box.top, right: close.left, bottom: box.bottom }
            : null;
    return { box, name };
}

/**
 * The plan of a sheet in a room.
 * @param {PagedSheet} sheet
 * @param {{ width: number, height: number }} room
 * @param {{ width: number, height: number }} [aim] the size areas grow to
 * @returns {Plan}
 */
export function planParts(sheet, room, aim = kAimArea) {
    const pad = Math.round(sheet.pageWidth / 100);
    if (sheet.areas.length === 0) {
        return { scale: room.width / sheet.pageWidth, parts: [], fits: true };
    }
    const boxes = sheet.items.map((i) => ({
        left: i.left,
        top: i.top,
        right: i.left + i.width,
        bottom: i.top + i.height,
    }));
    const header = headerOf(sheet);
    const problems = boxes.filter((b) => !header || b.top >= header.box.bottom);
    const whole = around([...boxes, ...sheet.areas]);
    const top = Math.max(0, whole.top - pad);

    const rows = groupsOf(sheet.areas, (a) => a.top);
    const columns = groupsOf(sheet.areas, (a) => a.left);
    // A column's room across: from the end of the column before it to the
    // end of its own answer areas.
    const ends = columns.map((c) => Math.max(...c.areas.map((i) => sheet.areas[i].right)));
    const spans = columns.map((c, j) => {
        const from = j === 0 ? -Infinity : ends[j - 1];
        const own = problems.filter(
            (b) => (b.left + b.right) / 2 > from && (b.left + b.right) / 2 <= ends[j],
        );
        const left = Math.min(
            ...own.map((b) => b.left),
            ...c.areas.map((i) => sheet.areas[i].left),
        );
        return { left: Math.max(0, left - pad), right: Math.min(sheet.pageWidth, ends[j] + pad) };
    });
    if (header) {
        spans[0].left = Math.min(spans[0].left, Math.max(0, header.box.left - pad));
    }
    const rowOf = new Map(rows.flatMap((r, k) => r.areas.map((i) => [i, k])));
    const columnOf = new Map(columns.flatMap((c, k) => c.areas.map((i) => [i, k])));

    const smallest = {
        width: Math.min(...sheet.areas.map((a) => a.right - a.left)),
        height: Math.min(...sheet.areas.map((a) => a.bottom - a.top)),
    };
    const scaleFor = (/** @type {{ width: number, height: number }} */ size) =>
        Math.max(size.width / smallest.width, size.height / smallest.height);
    const aimScale = scaleFor(aim);

    /** @type {{ plan: Plan, count: number, groups: number } | null} */
    let best = null;
    for (let groups = 1; groups <= columns.length; ++groups) {
        const columnRuns = split(
            spans.map((_, j) => j),
            groups,
        );
        for (let bands = 1; bands <= rows.length; ++bands) {
            const rowRuns = split(
                rows.map((_, k) => k),
                bands,
            );
            /** @type {Part[]} */
            const parts = [];
            for (const run of columnRuns) {
                const first = run[0];
                const last = run[run.length - 1];
                rowRuns.forEach((band, b) => {
                    const low = band[0];
                    const high = band[band.length - 1];
                    const areas = sheet.areas.flatMap((_, i) => {
                        const r = /** @type {number} */ (rowOf.get(i));
                        const c = /** @type {number} */ (columnOf.get(i));
                        return r >= low && r <= high && c >= first && c <= last ? [i] : [];
                    });
                    if (areas.length === 0) {
                        return;
                    }
                    const rowsBox = around(
                        band.map((k) => rows[k].areas.map((i) => sheet.areas[i])).flat(),
                    );
                    parts.push({
                        left: spans[first].left,
                        right: spans[last].right,
                        top: b === 0 ? top : Math.max(0, rowsBox.top - pad),
                        bottom: Math.min(sheet.pageHeight, rowsBox.bottom + pad),
                        areas,
                    });
                });
            }
            if (groups === 1 && header) {
                // The whole header, its closing parenthesis too.
                for (const part of parts) {
                    part.right = Math.max(
                        part.right,
                        Math.min(sheet.pageWidth, header.box.right + pad),
                    );
                }
            }
            const widest = Math.max(...parts.map((p) => p.right - p.left));
            const tallest = Math.max(...parts.map((p) => p.bottom - p.top));
            const scale = Math.min(room.width / widest, room.height / tallest);
            const value = Math.min(scale, aimScale);
            const bestValue = best ? Math.min(best.plan.scale, aimScale) : -1;
            const better =
                !best ||
                value > bestValue ||
                (value === bestValue &&
                    (parts.length < best.count ||
                        (parts.length === best.count && scale > best.plan.scale)));
            if (better) {
                best = {
                    plan: { scale, parts, fits: scale >= scaleFor(kMinArea) },
                    count: parts.length,
                    groups,
                };
            }
        }
    }
    return /** @type {{ plan: Plan }} */ (best).plan;
}

/**
 * The areas in the order the parts show them.
 * @param {Plan} plan
 */
export function shownOrder(plan) {
    return plan.parts.flatMap((p) => p.areas);
}

/**
 * The area after area in the order the parts show them, or area itself
 * for the last.
 * @param {Plan} plan
 * @param {number} area
 */
export function nextArea(plan, area) {
    const order = shownOrder(plan);
    const at = order.indexOf(area);
    return at >= 0 && at + 1 < order.length ? order[at + 1] : area;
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
    return {
        width: (area.right - area.left) * plan.scale,
        height: (area.bottom - area.top) * plan.scale,
    };
}
