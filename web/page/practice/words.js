// The practice view's words come from the core's table (site data); a text
// of numbers has {number} and {count} put in here.
/**
 * @param {string} text
 * @param {number} number
 * @param {number} [count]
 */
export function fillWord(text, number, count = 0) {
    return text.replaceAll('{number}', String(number)).replaceAll('{count}', String(count));
}
