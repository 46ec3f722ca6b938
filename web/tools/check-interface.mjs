// Checks that a module's declarations (the .d.mts the page, its worker and
// the site generator are type-checked against) say what the built module
// binds, record by record, field by field, function by function:
//   node --no-experimental-fetch web/tools/check-interface.mjs build/web horomi-core web/core/horomi-core.d.mts HoromiCore
// The module's side is read from its own registrations (bound-interface.mjs),
// the declarations' side by TypeScript's checker. Fails, naming each
// difference, when they differ.
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { boundInterface, kUntyped } from '../core/bound-interface.mjs';

/** @typedef {import('../core/bound-interface.mjs').BoundInterface} BoundInterface */
/** @typedef {import('../core/bound-interface.mjs').BoundFunction} BoundFunction */

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

/** TypeScript, as scripts/check-page.sh installs it. */
export function loadTypeScript() {
    return createRequire(join(root, 'build/web-tools/'))('typescript');
}

// What embind gives every handle of a class besides its bound methods.
const kHandleMethods = new Set(['delete', 'clone', 'isDeleted', 'isAliasOf', 'deleteLater']);

/** @param {string} text */
const squeezed = (text) => text.replace(/\s+/g, '').replace(/;(?=\})/g, '');

/**
 * The differences between what a module binds and what declarationsFile
 * says of it, its functions and classes as the members of the interface
 * named moduleName; none when they agree.
 * @param {BoundInterface} bound
 * @param {string} declarationsFile
 * @param {string} moduleName
 * @param {any} ts  the typescript package
 * @returns {string[]}
 */
export function interfaceDifferences(bound, declarationsFile, moduleName, ts) {
    const program = ts.createProgram([declarationsFile], {
        strict: true,
        noEmit: true,
        target: ts.ScriptTarget.ES2022,
        lib: ['lib.es2022.d.ts'],
        types: [],
    });
    const checker = program.getTypeChecker();
    const source = program.getSourceFile(declarationsFile);
    /** @type {string[]} */
    const differences = [];
    for (const d of ts.getPreEmitDiagnostics(program)) {
        differences.push(
            `${declarationsFile}: ${ts.flattenDiagnosticMessageText(d.messageText, '\n')}`,
        );
    }
    /** @type {Map<string, any>} exported interfaces and type aliases by name */
    const declared = new Map();
    for (const symbol of checker.getExportsOfModule(checker.getSymbolAtLocation(source))) {
        if (symbol.flags & (ts.SymbolFlags.Interface | ts.SymbolFlags.TypeAlias)) {
            declared.set(symbol.name, symbol);
        }
    }

    /**
     * Whether a declared type (its node, as written, and its type) is what
     * embind hands over as the bound type.
     * @param {any} node
     * @param {any} type
     * @param {string} boundType
     */
    const agrees = (node, type, boundType) => {
        if (!node || type.flags & ts.TypeFlags.Any) {
            return false;
        }
        const plain = {
            number: checker.getNumberType(),
            string: checker.getStringType(),
            boolean: checker.getBooleanType(),
        }[boundType];
        if (plain) {
            return !(type.flags & ts.TypeFlags.Never) && checker.isTypeAssignableTo(type, plain);
        }
        if (boundType === 'void') {
            return (type.flags & ts.TypeFlags.Void) !== 0;
        }
        return squeezed(node.getText(source)) === squeezed(boundType);
    };
    /**
     * @param {string} where
     * @param {any} node
     * @param {any} type
     * @param {string} boundType
     */
    const compare = (where, node, type, boundType) => {
        if (boundType === kUntyped) {
            differences.push(
                `${where}: bound as an untyped emscripten::val; give it a Shaped type`,
            );
        } else if (!agrees(node, type, boundType)) {
            const text = node ? node.getText(source) : checker.typeToString(type);
            differences.push(`${where}: bound as ${boundType}, declared as ${text}`);
        }
    };
    /**
     * @param {string} where
     * @param {any} signature  a declared call or construct signature
     * @param {BoundFunction} fn
     * @param {boolean} isConstructor
     */
    const compareSignature = (where, signature, fn, isConstructor) => {
        const params = signature.getParameters();
        if (params.length !== fn.args.length) {
            differences.push(
                `${where}: bound with ${fn.args.length} arguments, declared with ${params.length}`,
            );
            return;
        }
        params.forEach((/** @type {any} */ p, /** @type {number} */ i) => {
            const decl = p.valueDeclaration;
            compare(
                `${where}(${p.name})`,
                decl?.type,
                checker.getTypeOfSymbolAtLocation(p, decl),
                fn.args[i],
            );
        });
        if (!isConstructor) {
            compare(
                `${where}()`,
                signature.getDeclaration()?.type,
                signature.getReturnType(),
                fn.returns,
            );
        }
    };
    /**
     * The members of a declared interface: name to [declaration, symbol].
     * @param {string} name
     * @returns {Map<string, any>}
     */
    const membersOf = (name) => {
        const symbol = declared.get(name);
        const type = checker.getDeclaredTypeOfSymbol(symbol);
        return new Map(
            checker.getPropertiesOfType(type).map((/** @type {any} */ p) => [p.name, p]),
        );
    };
    /**
     * Names both sides have, and those only one has.
     * @param {string} where
     * @param {Iterable<string>} boundNames
     * @param {Iterable<string>} declaredNames
     */
    const pair = (where, boundNames, declaredNames) => {
        const b = new Set(boundNames);
        const d = new Set(declaredNames);
        for (const name of b) {
            if (!d.has(name)) {
                differences.push(`${where}.${name}: bound but not declared`);
            }
        }
        for (const name of d) {
            if (!b.has(name)) {
                differences.push(`${where}.${name}: declared but not bound`);
            }
        }
        return [...b].filter((name) => d.has(name));
    };

    if (!declared.has(moduleName)) {
        return [...differences, `${moduleName}: not declared in ${declarationsFile}`];
    }
    const moduleMembers = membersOf(moduleName);
    /** @type {Set<string>} the interfaces the declarations give the bound classes */
    const classInterfaces = new Set();
    const boundMembers = [...Object.keys(bound.functions), ...Object.keys(bound.classes)];
    for (const name of pair(moduleName, boundMembers, moduleMembers.keys())) {
        const member = moduleMembers.get(name);
        const type = checker.getTypeOfSymbolAtLocation(member, member.valueDeclaration);
        const where = `${moduleName}.${name}`;
        const klass = bound.classes[name];
        if (!klass) {
            const [signature, ...more] = type.getCallSignatures();
            if (!signature || more.length > 0) {
                differences.push(
                    `${where}: bound as a function, declared as ${checker.typeToString(type)}`,
                );
            } else {
                compareSignature(where, signature, bound.functions[name], false);
            }
            continue;
        }
        const [construct] = type.getConstructSignatures();
        const instance = construct?.getReturnType().getSymbol()?.name;
        if (!construct || instance !== name || !declared.has(name)) {
            differences.push(
                `${where}: bound as a class, declared as ${checker.typeToString(type)}`,
            );
            continue;
        }
        classInterfaces.add(name);
        compareSignature(
            `new ${name}`,
            construct,
            { args: klass.constructor, returns: name },
            true,
        );
        const methods = membersOf(name);
        const declaredMethods = [...methods.keys()].filter((m) => !kHandleMethods.has(m));
        for (const method of pair(name, Object.keys(klass.methods), declaredMethods)) {
            const symbol = methods.get(method);
            const [signature] = checker
                .getTypeOfSymbolAtLocation(symbol, symbol.valueDeclaration)
                .getCallSignatures();
            if (!signature) {
                differences.push(`${name}.${method}: bound as a method, declared as no function`);
            } else {
                compareSignature(`${name}.${method}`, signature, klass.methods[method], false);
            }
        }
    }

    for (const [name, fields] of Object.entries(bound.records)) {
        if (!declared.has(name)) {
            differences.push(`${name}: bound as a record but not declared`);
            continue;
        }
        const members = membersOf(name);
        const types = new Map(fields.map((f) => [f.name, f.type]));
        for (const field of pair(name, types.keys(), members.keys())) {
            const symbol = members.get(field);
            const decl = symbol.valueDeclaration;
            compare(
                `${name}.${field}`,
                decl?.type,
                checker.getTypeOfSymbolAtLocation(symbol, decl),
                /** @type {string} */ (types.get(field)),
            );
        }
    }

    // Every other declaration is one the bound types name, or one of the
    // module's loader (the default export's options).
    const named = new Set([moduleName, ...classInterfaces, ...Object.keys(bound.records)]);
    const texts = [
        ...Object.values(bound.records).flatMap((fields) => fields.map((f) => f.type)),
        ...Object.values(bound.functions).flatMap((f) => [f.returns, ...f.args]),
        ...Object.values(bound.classes).flatMap((c) => [
            ...c.constructor,
            ...Object.values(c.methods).flatMap((f) => [f.returns, ...f.args]),
        ]),
    ];
    const loader = source.statements
        .filter((/** @type {any} */ s) => ts.isFunctionDeclaration(s))
        .map((/** @type {any} */ s) => s.getText(source));
    /** @param {string} text */
    const nameAll = (text) => {
        for (const [word] of text.matchAll(/\b[A-Z]\w*/g)) {
            if (declared.has(word) && !named.has(word)) {
                named.add(word);
                nameAll(
                    declared
                        .get(word)
                        .declarations.map((/** @type {any} */ d) => d.getText(source))
                        .join(),
                );
            }
        }
    };
    for (const name of [...named]) {
        named.delete(name);
        nameAll(name);
    }
    for (const text of [...texts, ...loader]) {
        nameAll(text);
    }
    for (const name of declared.keys()) {
        if (!named.has(name)) {
            differences.push(`${name}: declared, but nothing the module binds is of it`);
        }
    }
    return differences;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    const [folder, name, declarations, moduleName] = process.argv.slice(2);
    if (!moduleName) {
        console.error('usage: check-interface.mjs FOLDER MODULE DECLARATIONS.d.mts INTERFACE');
        process.exit(2);
    }
    const bound = await boundInterface(join(folder, `${name}.mjs`), join(folder, `${name}.wasm`));
    const differences = interfaceDifferences(
        bound,
        resolve(declarations),
        moduleName,
        loadTypeScript(),
    );
    for (const d of differences) {
        console.error(`check-interface: ${d}`);
    }
    if (differences.length > 0) {
        console.error(`check-interface: ${declarations} does not say what ${name} binds`);
        process.exit(1);
    }
    console.log(`check-interface: ${declarations} says what ${name} binds`);
}
