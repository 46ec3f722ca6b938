// The count box's character rules, applied as the core states them
// (api/count_text.h, handed over as a table in the site data): the page
// cannot wait for its worker between two keys.

/** @typedef {import('./horomi-core.mjs').CountTextRules} CountTextRules */

export class CountText {
    /** @type {Map<string, string>} */
    #ascii;
    /** @type {Set<string>} */
    #accepted;

    /** @param {CountTextRules} rules */
    constructor(rules) {
        this.#ascii = new Map(Object.entries(rules.ascii));
        this.#accepted = new Set(rules.accepted);
    }

    /**
     * The text with every full-width digit or sign made ASCII.
     * @param {string} text
     */
    ascii(text) {
        let out = '';
        for (const c of text) {
            out += this.#ascii.get(c) ?? c;
        }
        return out;
    }

    /**
     * Whether typing may enter every character of text.
     * @param {string} text
     */
    accepts(text) {
        for (const c of text) {
            if (!this.#accepted.has(c)) {
                return false;
            }
        }
        return true;
    }
}
