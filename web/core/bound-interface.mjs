// What a built embind module binds, read from its own registrations: it is
// loaded under Node with its registering imports wrapped, so that each
// record, function and class is taken down as the module declares it to
// embind, with the TypeScript type of every field, argument and result.
//   const bound = await boundInterface('build/web/horomi-core.mjs', 'build/web/horomi-core.wasm');
// Run Node with --no-experimental-fetch, as for node-loader.mjs.
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

/**
 * A type as TypeScript spells it: 'number', 'string', 'boolean', 'void', a
 * record's or a class's name, or the text a typed value registers.
 * '(untyped)' is a plain emscripten::val, which says nothing of its shape.
 * @typedef {string} BoundType
 */
/** @typedef {{ name: string, type: BoundType }} BoundField */
/** @typedef {{ args: BoundType[], returns: BoundType }} BoundFunction */
/**
 * @typedef {object} BoundInterface
 * @property {Record<string, BoundField[]>} records  value_object records by name
 * @property {Record<string, BoundFunction>} functions  the module's free functions
 * @property {Record<string, { constructor: BoundType[], methods: Record<string, BoundFunction> }>} classes
 */

export const kUntyped = '(untyped)';

/**
 * @param {string} text  a C++ primitive's name as embind registers it
 * @returns {BoundType}
 */
function primitiveType(text) {
    if (text === 'emscripten::val') {
        return kUntyped;
    }
    if (text === 'bool') {
        return 'boolean';
    }
    if (text === 'void') {
        return 'void';
    }
    if (/^std::(basic_)?w?string/.test(text)) {
        return 'string';
    }
    return 'number';
}

/**
 * Loads the module at jsFile with wasmFile's bytes and returns what it bound.
 * @param {string} jsFile
 * @param {string} wasmFile
 * @returns {Promise<BoundInterface>}
 */
export async function boundInterface(jsFile, wasmFile) {
    const { default: create } = await import(pathToFileURL(resolve(jsFile)).href);
    const bytes = await readFile(resolve(wasmFile));
    /** @type {WebAssembly.Memory | null} */
    let memory = null;
    const u32 = (/** @type {number} */ at) =>
        new DataView(/** @type {WebAssembly.Memory} */ (memory).buffer).getUint32(at, true);
    const text = (/** @type {number} */ at) => {
        const heap = new Uint8Array(/** @type {WebAssembly.Memory} */ (memory).buffer);
        let end = at;
        while (heap[end] !== 0) {
            end += 1;
        }
        return String.fromCharCode(...heap.subarray(at, end));
    };
    const ids = (/** @type {number} */ count, /** @type {number} */ at) =>
        Array.from({ length: count }, (_, i) => u32(at + 4 * i));

    /** @type {Map<number, string>} type ids to the types' names */
    const names = new Map();
    /** @type {Map<number, { name: string, fields: { name: string, id: number }[] }>} */
    const records = new Map();
    /** @type {{ name: string, ids: number[] }[]} */
    const functions = [];
    /** @type {Map<number, string>} class ids (and their pointers' ids) to the classes' names */
    const classIds = new Map();
    /** @type {{ classId: number, ids: number[] }[]} */
    const constructors = [];
    /** @type {{ classId: number, name: string, ids: number[] }[]} */
    const methods = [];

    /** @type {Record<string, (...args: number[]) => void>} what each registration takes down */
    const takeDown = {
        __embind_register_void: (id, name) => names.set(id, primitiveType(text(name))),
        __embind_register_bool: (id, name) => names.set(id, primitiveType(text(name))),
        __embind_register_integer: (id, name) => names.set(id, primitiveType(text(name))),
        __embind_register_bigint: (id, name) => names.set(id, primitiveType(text(name))),
        __embind_register_float: (id, name) => names.set(id, primitiveType(text(name))),
        __embind_register_std_string: (id, name) => names.set(id, primitiveType(text(name))),
        __embind_register_std_wstring: (id, _size, name) =>
            names.set(id, primitiveType(text(name))),
        __embind_register_emval: (id, name) =>
            names.set(id, primitiveType(text(name)) === kUntyped ? kUntyped : text(name)),
        __embind_register_memory_view: (id, _kind, name) => names.set(id, text(name)),
        __embind_register_value_object: (id, name) =>
            records.set(id, { name: text(name), fields: [] }),
        __embind_register_value_object_field: (id, field, fieldType) =>
            records.get(id)?.fields.push({ name: text(field), id: fieldType }),
        __embind_register_function: (name, count, at) =>
            functions.push({ name: text(name), ids: ids(count, at) }),
        __embind_register_class: (
            id,
            pointer,
            constPointer,
            _base,
            _a,
            _b,
            _c,
            _d,
            _e,
            _f,
            name,
        ) => {
            for (const each of [id, pointer, constPointer]) {
                classIds.set(each, text(name));
            }
        },
        __embind_register_class_constructor: (classId, count, at) =>
            constructors.push({ classId, ids: ids(count, at) }),
        __embind_register_class_function: (classId, name, count, at) =>
            methods.push({ classId, name: text(name), ids: ids(count, at) }),
    };

    /** @type {(error: unknown) => void} */
    let failed = () => {};
    const failure = new Promise((_, reject) => {
        failed = reject;
    });
    await Promise.race([
        failure,
        create({
            wasmBinary: bytes,
            /**
             * @param {Record<string, Record<string, unknown>>} imports
             * @param {(instance: WebAssembly.Instance) => void} receive
             */
            instantiateWasm(imports, receive) {
                // The module's tables of imports may be one object under two names.
                for (const table of new Set(Object.values(imports))) {
                    for (const [key, value] of Object.entries(table)) {
                        const note = typeof value === 'function' ? takeDown[value.name] : undefined;
                        if (note) {
                            const registration = /** @type {(...args: number[]) => unknown} */ (
                                value
                            );
                            table[key] = (/** @type {number[]} */ ...args) => {
                                note(...args);
                                return registration(...args);
                            };
                        }
                    }
                }
                WebAssembly.instantiate(bytes, /** @type {WebAssembly.Imports} */ (imports)).then(
                    ({ instance }) => {
                        memory = /** @type {WebAssembly.Memory} */ (
                            Object.values(instance.exports).find(
                                (e) => e instanceof WebAssembly.Memory,
                            )
                        );
                        receive(instance);
                    },
                    failed,
                );
                return {};
            },
        }),
    ]);
    if (functions.length === 0 && records.size === 0) {
        throw new Error(`${jsFile}: no registration was seen; is it an embind module?`);
    }

    /** @param {number} id */
    const typeOf = (id) =>
        names.get(id) ?? records.get(id)?.name ?? classIds.get(id) ?? `(type ${id})`;
    /** @param {number[]} list */
    const signature = (list) => ({ returns: typeOf(list[0]), args: list.slice(1).map(typeOf) });
    /** @type {BoundInterface} */
    const bound = { records: {}, functions: {}, classes: {} };
    for (const { name, fields } of records.values()) {
        bound.records[name] = fields.map((f) => ({ name: f.name, type: typeOf(f.id) }));
    }
    for (const { name, ids: list } of functions) {
        bound.functions[name] = signature(list);
    }
    const classOf = (/** @type {number} */ id) => {
        const name = classIds.get(id) ?? `(class ${id})`;
        bound.classes[name] ??= { constructor: [], methods: {} };
        return bound.classes[name];
    };
    for (const { classId, ids: list } of constructors) {
        classOf(classId).constructor = list.slice(1).map(typeOf);
    }
    for (const { classId, name, ids: list } of methods) {
        // [result, this, arguments...]
        const { returns, args } = signature(list);
        classOf(classId).methods[name] = { returns, args: args.slice(1) };
    }
    return bound;
}
