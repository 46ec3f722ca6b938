// The class's results view's worker: the teacher's module (the class's table
// and the QR code reader), loaded only when the view opens. class-view.js
// calls ClassService's methods by name through comlink; every change answers
// with the table as it now is and the class file to keep.
import createHoromiClass from '../horomi-class.mjs';
import { expose } from '../comlink.mjs';

/** @typedef {import('../horomi-class.mjs').HoromiClass} HoromiClass */
/** @typedef {import('../horomi-class.mjs').ClassTable} ClassTable */
/** @typedef {import('../horomi-class.mjs').ClassView} ClassView */
/** @typedef {{ view: ClassView, file: string }} ClassState */

export class ClassService {
    #loaded = createHoromiClass();
    /** @type {ClassTable | null} */
    #table = null;

    /**
     * The view's words, and the table from the class file kept ('' for none).
     * @param {{ file: string }} request
     */
    start({ file }) {
        return this.#withTable((module, table) => ({
            words: module.classWords(),
            loaded: file === '' || table.load(String(file)),
            ...state(table),
        }));
    }

    /**
     * The text of the QR code in a picture ('' for none).
     * @param {{ pixels: Uint8ClampedArray, width: number, height: number }} image
     */
    scan({ pixels, width, height }) {
        return this.#withTable((module) => ({ text: module.readQrCode(pixels, width, height) }));
    }

    /** @param {{ text: string }} code */
    read({ text }) {
        return this.#withTable((_, table) => ({ read: table.read(String(text)), ...state(table) }));
    }

    /** @param {{ seat: number, name: string }} request */
    name({ seat, name }) {
        return this.#withTable((_, table) => {
            table.setName(Number(seat), String(name));
            return state(table);
        });
    }

    /** @param {{ text: string }} list */
    names({ text }) {
        return this.#withTable((_, table) => ({
            message: table.importNames(String(text)),
            ...state(table),
        }));
    }

    /** @param {{ text: string }} file */
    load({ text }) {
        return this.#withTable((_, table) => ({
            loaded: table.load(String(text)),
            ...state(table),
        }));
    }

    /** @param {{ seat: number }} request */
    missed({ seat }) {
        return this.#withTable((_, table) => ({ sheet: table.missedSheet(Number(seat)) }));
    }

    csv() {
        return this.#withTable((_, table) => ({ csv: table.csv() }));
    }

    /**
     * @template T
     * @param {(module: HoromiClass, table: ClassTable) => T} work
     * @returns {Promise<T>}
     */
    async #withTable(work) {
        const module = await this.#loaded;
        this.#table ??= new module.ClassTable();
        return work(module, this.#table);
    }
}

/**
 * @param {ClassTable} table
 * @returns {ClassState}
 */
function state(table) {
    return { view: table.view(), file: table.classFile() };
}

expose(new ClassService());
