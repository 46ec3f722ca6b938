import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { kUntyped } from '../../core/bound-interface.mjs';
import { interfaceDifferences, loadTypeScript } from '../check-interface.mjs';

const ts = loadTypeScript();
const fixture = fileURLToPath(new URL('fixture.d.mts', import.meta.url));

/** What fixture.d.mts declares, as the module would bind it. */
function bound() {
    return {
        records: {
            Place: [
                { name: 'left', type: 'number' },
                { name: 'top', type: 'number' },
            ],
            Dot: [
                { name: 'left', type: 'number' },
                { name: 'top', type: 'number' },
                { name: 'kind', type: 'string' },
                { name: 'corners', type: 'Int32Array<ArrayBuffer>' },
            ],
        },
        functions: {
            dots: { args: [], returns: 'Dot[]' },
            name: { args: ['number'], returns: 'string' },
        },
        classes: {
            Board: {
                constructor: ['string'],
                methods: {
                    size: { args: [], returns: 'number' },
                    dot: { args: ['number'], returns: 'Dot | null' },
                },
            },
        },
    };
}

test('check-interface: declarations that say what is bound agree', () => {
    assert.deepEqual(interfaceDifferences(bound(), fixture, 'Dots', ts), []);
});

test('check-interface: each difference is named', () => {
    /** @type {[string, (b: ReturnType<typeof bound>) => void, string][]} */
    const rows = [
        [
            'a field of another type',
            (b) => {
                b.records.Dot[0].type = 'string';
            },
            'Dot.left: bound as string, declared as number',
        ],
        [
            'a field not declared',
            (b) => {
                b.records.Place.push({ name: 'width', type: 'number' });
            },
            'Place.width: bound but not declared',
        ],
        [
            'a field not bound',
            (b) => {
                b.records.Dot.pop();
            },
            'Dot.corners: declared but not bound',
        ],
        [
            'a typed value of another shape',
            (b) => {
                b.records.Dot[3].type = 'Int32Array';
            },
            'Dot.corners: bound as Int32Array, declared as Int32Array<ArrayBuffer>',
        ],
        [
            'an untyped value',
            (b) => {
                b.functions.dots.returns = kUntyped;
            },
            'Dots.dots(): bound as an untyped emscripten::val; give it a Shaped type',
        ],
        [
            'an argument more',
            (b) => {
                b.functions.name.args.push('number');
            },
            'Dots.name: bound with 2 arguments, declared with 1',
        ],
        [
            'an argument of another type',
            (b) => {
                b.functions.name.args[0] = 'string';
            },
            'Dots.name(id): bound as string, declared as number',
        ],
        [
            'a function not declared',
            (b) => {
                b.functions.more = { args: [], returns: 'void' };
            },
            'Dots.more: bound but not declared',
        ],
        [
            'a function not bound',
            (b) => {
                delete b.functions.name;
            },
            'Dots.name: declared but not bound',
        ],
        [
            'a method of another result',
            (b) => {
                b.classes.Board.methods.size.returns = 'boolean';
            },
            'Board.size(): bound as boolean, declared as number',
        ],
        [
            'a method not declared',
            (b) => {
                b.classes.Board.methods.clear = { args: [], returns: 'void' };
            },
            'Board.clear: bound but not declared',
        ],
        [
            'a constructor of another argument',
            (b) => {
                b.classes.Board.constructor[0] = 'number';
            },
            'new Board(seed): bound as number, declared as string',
        ],
        [
            'a record not declared',
            (b) => {
                b.records.Ring = [{ name: 'radius', type: 'number' }];
            },
            'Ring: bound as a record but not declared',
        ],
    ];
    for (const [what, change, difference] of rows) {
        const b = bound();
        change(b);
        const found = interfaceDifferences(b, fixture, 'Dots', ts);
        assert.ok(found.includes(difference), `${what}: ${JSON.stringify(found)}`);
    }
});
