// A quick check of the built module's interface under Node:
//   node --no-experimental-fetch web/core/smoke.mjs [build/web]
// Loads horomi-core.mjs from the folder (through node-loader.mjs), calls
// every function once and fails with a message when an answer is not what the
// page relies on. Prints the time of a press of 100 mixed-80 sheets with
// answer keys, of the pictures of its pages and of its PDF (figures, not
// limits: the limits are the browser benchmark's).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

import { fillWord } from '../page/words.js';
import { loadHoromiCore } from './node-loader.mjs';

const folder = resolve(process.argv[2] ?? 'build/web');
const core = await loadHoromiCore(folder);

let failures = 0;
/**
 * @param {string} what
 * @param {boolean} ok
 */
function check(what, ok) {
    if (!ok) {
        console.error(`smoke: FAILED ${what}`);
        failures += 1;
    }
}

const controls = core.controls();
check('46 buttons', controls.buttons.length === 46);
check(
    'the navy client area',
    controls.client.width === 983 && controls.client.colour === '#000080',
);
check('A4 by default', controls.defaultPaper === 'A4');
check('three papers', controls.papers.map((p) => p.key).join() === 'A4,B5,Letter');
check(
    "the page's own failures, as its message box shows them",
    controls.messages.workStopped === '処理が途中で止まりました。もう一度押してください.' &&
        Object.values(controls.messages).every((text) => text.length > 1),
);
check('17 pictures', controls.pictures.length === 17);
check('the count box is 枚数', controls.countBox.label === '枚数');
check("a label's font", controls.labels[0].font.face === 'tahoma' && controls.labels[0].font.bold);
check(
    "a paper's printable area",
    controls.papers[2].widthMm === 215.9 && controls.papers[0].area.width === 9583,
);

const jpeg = core.pictureBytes(controls.pictures[0]);
check('a picture is a JPEG', jpeg.length > 100 && jpeg[0] === 0xff && jpeg[1] === 0xd8);
check('no bytes for an unknown picture', core.pictureBytes(99).length === 0);

const rules = core.countTextRules();
check(
    "the count box's table",
    rules.ascii['５'] === '5' &&
        rules.ascii['\u2212'] === '-' &&
        Object.keys(rules.ascii).length === 13,
);
check(
    'the characters typing enters',
    [...rules.accepted].sort().join('') ===
        [...'+-.0123456789＋－０１２３４５６７８９\u2212'].sort().join(''),
);
check('full-width digits', core.normalizeCountText('１２') === '12');
check('minus sign', core.normalizeCountText('\u22123') === '-3');
check('reading', core.readSheetCount('３') === 3 && core.readSheetCount('abc') === 0);
check(
    'step',
    core.stepCountText('9', 1) === '10' && core.stepCountText('2147483647', 1) === '2147483647',
);

const mixed80 = controls.buttons.find((b) => b.kind === 'mixed' && b.caption === '80');
if (!mixed80) {
    throw new Error('smoke: no mixed-80 button');
}
const workbook = new core.Workbook('12345');
let started = performance.now();
const answer = workbook.press(mixed80.index, '100', true, 'A4');
const pressMs = performance.now() - started;
check(
    `a press of 100 sheets with keys: ${JSON.stringify(answer)}`,
    answer.ok && answer.pages === 200 && answer.countText === '1' && answer.message === '',
);
started = performance.now();
const allItems = workbook.pageItems(0, workbook.pageCount()).items;
const itemsMs = performance.now() - started;
check('the items of every page', allItems.length > 200);
const items = workbook.pageItems(0, 1).items;
check('a page has its pictures', items.length > 1 && items[0] * 5 + 1 === items.length);
started = performance.now();
const pdf = workbook.pdf('A4').bytes;
const pdfMs = performance.now() - started;
started = performance.now();
const again = workbook.pdf('A4').bytes;
const againMs = performance.now() - started;
check('the same PDF again', again.length === pdf.length && again.every((b, i) => b === pdf[i]));
check('one PDF', new TextDecoder().decode(pdf.subarray(0, 5)) === '%PDF-');

const refused = workbook.press(mixed80.index, '30000', true, 'A4');
check(
    "a press over the page limit is refused in the browser's words",
    !refused.ok &&
        refused.pages === 0 &&
        refused.message === '一度に用意できるのは 50000 枚までです。枚数を減らしてください.',
);
const nothing = workbook.pdf('A4');
check(
    'no pages after a refusal',
    workbook.pageCount() === 0 &&
        nothing.bytes.length === 0 &&
        nothing.message !== '' &&
        workbook.pageItems(0, 1).items.length === 0,
);

const state = workbook.saveState();
const other = new core.Workbook('1');
check('a state restores', other.restoreState(state) && other.saveState() === state);
check('a broken state restores nothing', !other.restoreState(state.slice(0, -5) + 'x'));
const unknownPaper = workbook.press(0, '1', false, 'A3');
check(
    'an unknown paper is refused',
    !unknownPaper.ok && unknownPaper.message === '用紙 A3 はありません.',
);
workbook.delete();
other.delete();

const wasm = readFileSync(`${folder}/horomi-core.wasm`);
console.log(
    `smoke: press of 100 mixed-80 sheets with keys ${pressMs.toFixed(0)} ms, ` +
        `the pictures of its pages ${itemsMs.toFixed(0)} ms, ` +
        `its PDF (${(pdf.length / 1e6).toFixed(1)} MB) ${pdfMs.toFixed(0)} ms, ` +
        `${againMs.toFixed(0)} ms again; ` +
        `horomi-core.wasm ${wasm.length} bytes`,
);
// A result's code: made from a sheet's slots, read back, refused damaged.
{
    const slots = [
        [2, 11, 3, 11, 4, 13],
        [9, 12, 2, 12, 2, 13],
    ];
    /** @type {import('./horomi-core.mjs').WrittenAnswer[]} */
    const written = [{ kind: 'number', number: 9 }, { kind: 'empty' }];
    const made = core.resultCodeOf(slots, 10, 2, written, 3, 12, 65000, 2025, 6, 12);
    check(
        'a result code',
        made !== null &&
            /^[0-9A-Z]+$/.test(made.code) &&
            made.qrModules.length === made.qrSize * made.qrSize &&
            made.link === `#result/${made.code}`,
    );
    if (made !== null) {
        const read = core.readResultCode(made.link);
        check(
            'a result code read back',
            read.ok &&
                read.seat === 12 &&
                read.right === 1 &&
                read.total === 2 &&
                read.seconds === 65,
        );
        check(
            'the page fills a text of numbers as the core does',
            read.message === fillWord(core.classWords().codeRead, 12),
        );
        const damaged = core.readResultCode(
            `${made.code.slice(0, -1)}${made.code.endsWith('0') ? '1' : '0'}`,
        );
        check(
            'a damaged code refused',
            !damaged.ok && damaged.message === core.classWords().codeDamaged,
        );
    }
    check(
        'no code of seat 46',
        core.resultCodeOf(slots, 10, 2, written, 3, 46, 0, 2025, 6, 12) === null,
    );
}

// What the page hands over is the core's to judge: slots that are not six
// whole numbers are no sheet, and ink with no point to read is unreadable.
{
    const book = new core.Workbook('7');
    const sheet = [
        [2, 11, 3, 11, 4, 13],
        [9, 12, 2, 12, 2, 13],
    ];
    check('kept slots are a sheet', book.practiceSheet(sheet, 10, 2, 'A4').ok);
    for (const [what, slots] of /** @type {[string, any][]} */ ([
        [
            'five numbers',
            [
                [2, 11, 3, 11, 4],
                [9, 12, 2, 12, 2, 13],
            ],
        ],
        [
            'a fraction',
            [
                [2, 11, 3.5, 11, 4, 13],
                [9, 12, 2, 12, 2, 13],
            ],
        ],
        [
            'text',
            [
                ['2', 11, 3, 11, 4, 13],
                [9, 12, 2, 12, 2, 13],
            ],
        ],
        ['no list', 'slots'],
    ])) {
        check(
            `slots of ${what} are no sheet`,
            !book.practiceSheet(slots, 10, 2, 'A4').ok &&
                book.markPractice(slots, 10, 2, [], 0) === null,
        );
    }
    const marks = book.markPractice(
        sheet,
        10,
        2,
        [
            { kind: 'number', number: 9 },
            { kind: 'number', number: 2 },
        ],
        0,
    );
    check(
        'a right answer is right',
        marks !== null &&
            marks.marks.join() === 'right,wrong' &&
            marks.missed.length === 1 &&
            marks.missed[0].join() === sheet[1].join(),
    );
    check(
        'ink with no point to read is unreadable',
        core.readInk(100, 100, Float32Array.of(NaN, NaN), Uint32Array.of(1)).kind === 'unreadable',
    );
    const rules = core.answerRules();
    check(
        'the rules of what is kept',
        rules.maxStrokes > 0 && rules.maxPoints > 0 && rules.largestAnswer === 99,
    );
    book.delete();
}

if (failures > 0) {
    process.exit(1);
}
console.log('smoke: the module answers as the page expects');
