// The class's results kept on the teacher's device, in IndexedDB: the class
// file the core writes (names and codes) and how many rows the table shows.
// Nothing here leaves the device. What is read back is checked by the core
// (a class file that does not read is a fresh start, with a message).

const kDatabase = 'horomi-class';
const kStore = 'kept';
const kKey = 'class';

/** @typedef {{ file: string, rows: number }} KeptClass */

/** @returns {Promise<IDBDatabase>} */
function open() {
    return new Promise((resolve, reject) => {
        const request = indexedDB.open(kDatabase, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(kStore);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
        request.onblocked = () => reject(new Error('blocked'));
    });
}

/**
 * @template T
 * @param {IDBTransactionMode} mode
 * @param {(store: IDBObjectStore) => IDBRequest<T>} work
 * @returns {Promise<T>}
 */
async function withStore(mode, work) {
    const db = await open();
    try {
        return await new Promise((resolve, reject) => {
            const request = work(db.transaction(kStore, mode).objectStore(kStore));
            request.onsuccess = () => resolve(request.result);
            request.onerror = () => reject(request.error);
        });
    } finally {
        db.close();
    }
}

/**
 * What was kept: null when nothing was; 'broken' when something was that is
 * not a kept class, or the store cannot be read.
 * @returns {Promise<KeptClass | null | 'broken'>}
 */
export async function loadClass() {
    try {
        const kept = await withStore('readonly', (store) => store.get(kKey));
        if (kept === undefined) {
            return null;
        }
        if (
            kept === null ||
            typeof kept !== 'object' ||
            typeof kept.file !== 'string' ||
            !Number.isInteger(kept.rows) ||
            kept.rows < 0 ||
            kept.rows > 45
        ) {
            return 'broken';
        }
        return { file: kept.file, rows: kept.rows };
    } catch {
        return 'broken';
    }
}

/**
 * @param {KeptClass} kept
 * @returns {Promise<void>}
 */
export async function keepClass(kept) {
    await withStore('readwrite', (store) => store.put({ file: kept.file, rows: kept.rows }, kKey));
}

// Asks the browser to keep the site's storage (Safari otherwise deletes it
// after a week without a visit); a refusal changes nothing.
export function askToKeep() {
    navigator.storage?.persist?.().catch(() => {});
}
