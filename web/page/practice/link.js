// The practice's own links: "#practice/混合-20" opens straight into a sheet
// of the button the window calls "混合 20問", and "#practice/混合-20/3" into
// three sheets in a row. A link's name is the button's spoken name with its
// spaces (and " の ") as "-" and without the closing 問, so a teacher can read
// what a link gives. A link that names no button opens the window with
// nothing else happening.

const kPrefix = '#practice/';

// The name of a button's link, from its spoken name ("たし算とたし算 20問").
/** @param {string} spoken */
export function linkName(spoken) {
    return spoken.replace(/ の /g, '-').replace(/ /g, '-').replace(/問$/, '');
}

// The button of each link name, from buttons [{ index, spoken }]. A name
// two buttons would share names neither.
/**
 * @param {{ index: number, spoken: string }[]} buttons
 * @returns {Map<string, number>}
 */
export function linkTable(buttons) {
    /** @type {Map<string, number>} */
    const table = new Map();
    const shared = new Set();
    for (const { index, spoken } of buttons) {
        const name = linkName(spoken);
        if (table.has(name)) {
            shared.add(name);
        }
        table.set(name, index);
    }
    for (const name of shared) {
        table.delete(name);
    }
    return table;
}

/**
 * The link of a button's practice of count sheets.
 * @param {string} spoken
 * @param {number} [count]
 */
export function practiceLink(spoken, count = 1) {
    return `${kPrefix}${linkName(spoken)}${count > 1 ? `/${count}` : ''}`;
}

/**
 * Whether hash is a practice link at all, right or not.
 * @param {unknown} hash
 * @returns {hash is string}
 */
export function isPracticeLink(hash) {
    return typeof hash === 'string' && hash.startsWith(kPrefix);
}

// { button, count } of a practice link (location.hash, as the browser gives
// it, percent-encoded or not), or null when it names no button or its count
// is not 1..999. A count the core does not make sheets for is the core's
// to refuse, as a press's is.
/**
 * @param {unknown} hash
 * @param {Map<string, number>} table
 * @returns {{ button: number, count: number } | null}
 */
export function parsePracticeLink(hash, table) {
    if (!isPracticeLink(hash)) {
        return null;
    }
    let rest;
    try {
        rest = decodeURIComponent(hash.slice(kPrefix.length));
    } catch {
        return null; // a broken percent sign
    }
    const match = /^(.+?)(?:\/([0-9]{1,3}))?\/?$/.exec(rest);
    if (!match || !table.has(match[1])) {
        return null;
    }
    const count = match[2] === undefined ? 1 : Number(match[2]);
    if (count < 1) {
        return null;
    }
    return { button: /** @type {number} */ (table.get(match[1])), count };
}
