// What a printed sheet is made of, from the pages the core recorded: pure
// functions, without the page's document.
//
// A page's items (PagesAnswer.items, one page): n, then n × (picture, left,
// top, width, height) in device pixels of the paper's printable area.

/** @typedef {import('./horomi-core.mjs').Paper} Paper */
/**
 * The copies of one picture at one size on a sheet: one element draws them
 * all, a background layer each.
 * @typedef {{ picture: number, width: number, height: number, places: string[] }} Layer
 */

/**
 * Millimetres of lengths in device pixels, as CSS text, each formatted once,
 * in ems of a sheet's layer: its font size is 10 mm (sheets.css), less where
 * the page printed on is smaller than the paper, so that the sheet shrinks
 * as a whole. Plain lengths, as quick to read for the browser as mm.
 */
export class Millimetres {
    #resolution;
    /** @type {Map<number, string>} */
    #texts = new Map();

    /** @param {number} resolution  device pixels per inch */
    constructor(resolution) {
        this.#resolution = resolution;
    }

    get resolution() {
        return this.#resolution;
    }

    /** @param {number} pixels */
    text(pixels) {
        let text = this.#texts.get(pixels);
        if (text === undefined) {
            text = `${((pixels * 2.54) / this.#resolution).toFixed(4)}em`;
            this.#texts.set(pixels, text);
        }
        return text;
    }
}

/**
 * A chunk of pages from the worker, one view of it per page.
 * @param {Int32Array} chunk
 * @returns {Int32Array[]}
 */
export function splitPages(chunk) {
    const pages = [];
    for (let at = 0; at < chunk.length;) {
        const length = 1 + 5 * chunk[at];
        if (at + length > chunk.length) {
            throw new RangeError(`a page of ${chunk[at]} items runs past its chunk`);
        }
        pages.push(chunk.subarray(at, at + length));
        at += length;
    }
    return pages;
}

/**
 * A page's pictures grouped by picture and size, in the order each first
 * appears; each copy placed at (area + item) millimetres.
 * @param {Int32Array} items  one page
 * @param {Paper} paper
 * @param {Millimetres} mm
 * @returns {Layer[]}
 */
export function sheetLayers(items, paper, mm) {
    const { area } = paper;
    /** @type {Map<string, Layer>} */
    const layers = new Map();
    for (let i = 0, at = 1; i < items[0]; ++i, at += 5) {
        const key = `${items[at]} ${items[at + 3]} ${items[at + 4]}`;
        let layer = layers.get(key);
        if (!layer) {
            layer = { picture: items[at], width: items[at + 3], height: items[at + 4], places: [] };
            layers.set(key, layer);
        }
        layer.places.push(
            `${mm.text(area.left + items[at + 1])} ${mm.text(area.top + items[at + 2])}`,
        );
    }
    return [...layers.values()];
}
