// The words of the practice view and of the class's results come from the
// core's tables (site data); a text of numbers has {number} and {count} put
// in here, as the core puts them into the texts it makes (fillNumbers).
/**
 * @param {string} text
 * @param {number} number
 * @param {number} [count]
 */
export function fillWord(text, number, count = 0) {
    return text.replaceAll('{number}', String(number)).replaceAll('{count}', String(count));
}
