// Makes the result codes of a class for the class's results tests, with the
// built core itself, as the pupils' tablets make them:
//   node --no-experimental-fetch web/tests/result_codes.mjs build/web PUPILS
// prints JSON: per pupil { seat, code, link, qrSize, modules ("0"/"1" row by
// row), right, total, seconds }, then a damaged copy of the first code.
import { loadHoromiCore } from '../core/node-loader.mjs';

const [out, pupilsText] = process.argv.slice(2);
const core = await loadHoromiCore(out);
const pupils = Number(pupilsText);
// A sheet of 20 problems (a + b + c = on a grid of 10 rows and 2 columns).
const slots = [];
for (let i = 0; i < 20; i++) {
    slots.push([1 + (i % 9), 11, 1 + ((i * 7) % 9), 11, 1 + (i % 4), 13]);
}
const made = [];
for (let seat = 1; seat <= pupils; seat++) {
    const written = [];
    let right = 0;
    for (let i = 0; i < 20; i++) {
        const answer = 1 + (i % 9) + 1 + ((i * 7) % 9) + 1 + (i % 4);
        // Pupil k misses k % 6 problems: the first ones, some empty, one unreadable.
        const miss = i < seat % 6;
        if (!miss) {
            right++;
        }
        written.push(
            miss
                ? i === 0
                    ? { kind: 'empty' }
                    : i === 1
                      ? { kind: 'unreadable' }
                      : { kind: 'number', number: answer + 1 }
                : { kind: 'number', number: answer },
        );
    }
    const code = core.resultCodeOf(
        slots,
        10,
        2,
        written,
        3,
        seat,
        60000 + seat * 1500,
        2025,
        6,
        12,
    );
    if (code === null) {
        throw new Error(`no code for seat ${seat}`);
    }
    made.push({
        seat,
        code: code.code,
        grouped: code.grouped,
        link: code.link,
        qrSize: code.qrSize,
        modules: Array.from(code.qrModules).join(''),
        right,
        total: 20,
        seconds: Math.floor((60000 + seat * 1500) / 1000),
    });
}
const first = made[0].code;
const damaged = first.slice(0, 10) + (first[10] === 'A' ? 'B' : 'A') + first.slice(11);
console.log(JSON.stringify({ pupils: made, damaged }));
