// A core for the worker's tests: its workbook made `pages` pages of one item
// each, and pageItems fails from page `failAt` on; every chunk of items it
// handed out is kept in `chunks`.
export const messages = {
    outOfMemory: 'oom.',
    picturesNotLoaded: 'pics.',
    workStopped: 'stopped.',
    unexpected: 'unexpected.',
};

export function scriptedCore({ pages = 3, failAt = Infinity, goodState = 'good' } = {}) {
    const workbooks = [];
    const chunks = [];
    let presses = 0;
    class Workbook {
        constructor(seed) {
            this.seed = seed;
            this.restored = null;
            workbooks.push(this);
        }
        restoreState(state) {
            this.restored = state;
            return state === goodState;
        }
        saveState() {
            return `state of ${this.seed} after ${presses} presses`;
        }
        press(button, countText, answerKeys, paper) {
            presses += 1;
            return paper === 'A4'
                ? { ok: true, message: '', pages, countText: '1' }
                : { ok: false, message: `用紙 ${paper} はありません.`, pages: 0, countText: '1' };
        }
        pageItems(first, count) {
            if (first >= failAt) {
                return { items: new Int32Array(0), message: 'oom.' };
            }
            const items = Int32Array.from({ length: count * 6 }, (_, i) =>
                i % 6 === 0 ? 1 : first,
            );
            chunks.push(items);
            return { items, message: '' };
        }
        pdf() {
            return { bytes: new Uint8Array(0), message: '印刷するシートがありません.' };
        }
        markPractice() {
            return null; // a sheet it makes no marks of
        }
        delete() {
            this.deleted = true;
        }
    }
    const core = {
        Workbook,
        plannedPages: (text, answerKeys) => (Number(text) || 0) * (answerKeys ? 2 : 1),
        stepCountText: (text, delta) => String(Number(text) + delta),
    };
    return { core, workbooks, chunks };
}
