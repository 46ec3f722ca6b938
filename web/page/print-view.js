// The print view: one element of the paper's size per sheet, printed by
// the browser's own dialog through the page's print style sheet. A sheet
// holds a layer per picture and size (sheet-layers.js); a shared rule names
// the picture once per background layer, so that every sheet's layers of
// that picture share the rule's images and the browser resolves each image
// once, not once a layer of every sheet.
//
// A view of up to kEagerPages pages is built as its pages arrive; a larger
// one keeps only its pages' items and is built while it prints
// (beforeprint), so that a thousand sheets waiting to print cost little.
import { Millimetres, sheetLayers, splitPages } from './sheet-layers.js';
import { pageState } from './page-state.js';

/** @typedef {import('./horomi-core.mjs').Paper} Paper */

export const kEagerPages = 200;

// The sheets' shared rules and the paper of the view for the print dialog,
// set through the CSS object model (the page's policy allows no style
// written into the page itself): in sheets of their own where the browser
// can adopt them, else in the page's own style sheet, the paper's rules
// first and the sheets' rules after the rest.
function styleRules() {
    if (Reflect.has(document, 'adoptedStyleSheets')) {
        const layers = new CSSStyleSheet();
        const paper = new CSSStyleSheet();
        document.adoptedStyleSheets = [layers, paper];
        return {
            layers,
            setPaper: (/** @type {string[]} */ rules) => paper.replaceSync(rules.join('\n')),
        };
    }
    const own = /** @type {CSSStyleSheet} */ (
        [...document.styleSheets].find(
            (sheet) =>
                sheet.ownerNode instanceof Element &&
                sheet.ownerNode.getAttribute('href') === 'style.css',
        )
    );
    let paperRules = 0;
    return {
        layers: own,
        setPaper: (/** @type {string[]} */ rules) => {
            for (; paperRules > 0; --paperRules) {
                own.deleteRule(0);
            }
            for (const rule of rules) {
                own.insertRule(rule, paperRules++);
            }
        },
    };
}

/**
 * The paper's rules: its size for the print dialog, and the ems of a
 * printed sheet's layers (sheet-layers.js): 10 mm, less where the page
 * printed on is narrower or shorter than the paper, so that the sheet is
 * shrunk to fit it. The sheet is the page a CSS pixel short (sheets.css).
 * @param {Paper} paper
 */
function paperRules(paper) {
    const { widthMm, heightMm } = paper;
    return [
        `@page { size: ${widthMm}mm ${heightMm}mm; margin: 0 }`,
        '@media print { .print-view .sheet-layer { font-size: ' +
            `min(10mm, 1000cqw / ${widthMm}, (1000cqh + 10px) / ${heightMm}) } }`,
    ];
}

export class PrintView {
    #element;
    #rules = styleRules();
    /** @type {Map<string, string>} */
    #layerClasses = new Map();
    /** @type {Paper | null} */
    #paper = null;
    #mm = new Millimetres(1);
    #total = 0;
    /** @type {Int32Array[]} */
    #pages = [];
    #lazy = false;

    /** @param {HTMLElement} element */
    constructor(element) {
        this.#element = element;
        window.addEventListener('beforeprint', () => this.buildForPrint());
        window.addEventListener('afterprint', () => {
            if (this.#lazy) {
                element.replaceChildren();
            }
        });
    }

    get paper() {
        return this.#paper;
    }

    /** The pages a press made, arrived or not. */
    get total() {
        return this.#total;
    }

    /** The pages arrived. */
    get pageCount() {
        return this.#pages.length;
    }

    reset() {
        this.#element.replaceChildren();
        this.#paper = null;
        this.#total = 0;
        this.#pages = [];
        this.#lazy = false;
        pageState.setPages(0);
    }

    /**
     * A view of total pages on paper, whose pages then arrive by addPages.
     * @param {Paper} paper
     * @param {number} total
     */
    open(paper, total) {
        this.#paper = paper;
        this.#total = total;
        this.#lazy = total > kEagerPages;
        if (this.#mm.resolution !== paper.resolution) {
            this.#mm = new Millimetres(paper.resolution);
        }
        this.#rules.setPaper(paperRules(paper));
    }

    /** @param {Int32Array} chunk  pages from the worker, in order */
    addPages(chunk) {
        const first = this.#pages.length;
        this.#pages.push(...splitPages(chunk));
        if (!this.#lazy) {
            this.#element.append(this.#sheets(first, this.#pages.length));
        }
        pageState.setPages(this.#pages.length);
    }

    /**
     * The sheets of a lazy view exist only while the page prints. The page's
     * own print calls build them first, styled and laid out: WebKit prints
     * sheets that were not styled before its print call began without their
     * pictures.
     */
    buildForPrint() {
        const element = this.#element;
        if (this.#lazy && element.childElementCount === 0 && this.#pages.length > 0) {
            element.append(this.#sheets(0, this.#pages.length));
            element.getBoundingClientRect();
        }
    }

    /** Styled and laid out, ready to print. */
    layOut() {
        if (!this.#lazy) {
            this.#element.getBoundingClientRect();
        }
    }

    /**
     * A sheet of the view, for the preview. It is the paper's width and a CSS
     * pixel short of its height: an engine that cuts pages at whole CSS pixels
     * would otherwise put the paper's last fraction of a pixel on a page of
     * its own. No picture comes near the bottom edge.
     * @param {number} page
     * @returns {HTMLElement}
     */
    sheet(page) {
        return this.sheetOf(this.#pages[page], /** @type {Paper} */ (this.#paper));
    }

    /**
     * A sheet of any page's items on paper, drawn as the view draws its own
     * (the practice view shows its sheets so).
     * @param {Int32Array} items  one page
     * @param {Paper} paper
     * @returns {HTMLElement}
     */
    sheetOf(items, paper) {
        const mm =
            this.#mm.resolution === paper.resolution ? this.#mm : new Millimetres(paper.resolution);
        const sheet = document.createElement('div');
        sheet.className = 'sheet';
        sheet.style.cssText = `width:${paper.widthMm}mm;height:calc(${paper.heightMm}mm - 1px)`;
        for (const { picture, width, height, places } of sheetLayers(items, paper, mm)) {
            const layer = document.createElement('div');
            layer.className = `sheet-layer ${this.#layerClass(picture, places.length, width, height, mm)}`;
            layer.style.backgroundPosition = places.join(',');
            sheet.append(layer);
        }
        return sheet;
    }

    /**
     * @param {number} first
     * @param {number} end
     */
    #sheets(first, end) {
        const fragment = document.createDocumentFragment();
        for (let page = first; page < end; ++page) {
            fragment.append(this.sheet(page));
        }
        return fragment;
    }

    /**
     * The class of a layer that draws one picture count times at one size.
     * @param {number} picture
     * @param {number} count
     * @param {number} width
     * @param {number} height
     * @param {Millimetres} mm
     */
    #layerClass(picture, count, width, height, mm) {
        const key = `${picture} ${count} ${width} ${height} ${mm.resolution}`;
        let name = this.#layerClasses.get(key);
        if (name === undefined) {
            name = `layer-${this.#layerClasses.size}`;
            const images = new Array(count).fill(`url(pictures/${picture}.jpg)`).join(',');
            const layers = this.#rules.layers;
            layers.insertRule(
                `.${name} { background-image: ${images};` +
                    ` background-size: ${mm.text(width)} ${mm.text(height)} }`,
                layers.cssRules.length,
            );
            this.#layerClasses.set(key, name);
        }
        return name;
    }
}
