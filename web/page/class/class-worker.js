// The class's results view's worker: the teacher's module (the class's table
// and the QR code reader), loaded only when the view opens. One message a
// call, { id, kind, ... }; one answer, { id, answer } or { id, error }.
import createHoromiClass from '../horomi-class.mjs';

/** @typedef {import('../horomi-class.mjs').HoromiClass} HoromiClass */
/** @typedef {import('../horomi-class.mjs').ClassTable} ClassTable */

const loaded = createHoromiClass();
/** @type {ClassTable | null} */
let table = null;

/**
 * What one call answers; every change answers with the table as it now is
 * and the class file to keep.
 * @param {HoromiClass} module
 * @param {ClassTable} t
 * @param {any} call
 */
function answer(module, t, call) {
    const state = () => ({ view: t.view(), file: t.classFile() });
    switch (call.kind) {
        case 'start':
            return { words: module.classWords(), loaded: call.file === '' || t.load(String(call.file)), ...state() };
        case 'scan':
            return { text: module.readQrCode(call.pixels, call.width, call.height) };
        case 'read':
            return { read: t.read(String(call.text)), ...state() };
        case 'name':
            t.setName(Number(call.seat), String(call.name));
            return state();
        case 'names':
            return { message: t.importNames(String(call.text)), ...state() };
        case 'load':
            return { loaded: t.load(String(call.text)), ...state() };
        case 'missed':
            return { sheet: t.missedSheet(Number(call.seat)) };
        case 'csv':
            return { csv: t.csv() };
        default:
            throw new Error(`no call ${call.kind}`);
    }
}

self.addEventListener('message', (event) => {
    const call = event.data;
    loaded.then((module) => {
        table ??= new module.ClassTable();
        self.postMessage({ id: call.id, answer: answer(module, table, call) });
    }).catch((error) => self.postMessage({ id: call.id, error: String(error) }));
});
