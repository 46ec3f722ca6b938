// Writes the site around the built module:
//   node --no-experimental-fetch web/tools/make-site.mjs build/web
// index.html holds every control of the window as static markup, so the page
// shows before the module loads; layout.css places them as the window does.
// The sheet pictures come from the module's own embedded bytes; the window's
// pictures and the icons from the repository's. sw.js gets the list of every
// file and a version made of their contents, so a new build replaces the
// cache of the old one.
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { loadHoromiCore } from '../core/node-loader.mjs';
import { fillWord } from '../page/words.js';
import { siteModules } from './site-modules.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const page = join(root, 'web/page');
const out = resolve(process.argv[2] ?? join(root, 'build/web'));
const core = await loadHoromiCore(out);
const controls = core.controls();
const printWords = core.printWords();

/** @typedef {import('../core/horomi-core.mjs').Place} Place */
/** @typedef {import('../core/horomi-core.mjs').Font} Font */

const kEscapes = new Map([
    ['&', '&amp;'],
    ['<', '&lt;'],
    ['>', '&gt;'],
    ['"', '&quot;'],
]);
/** @param {string} text */
const escapeHtml = (text) => text.replace(/[&<>"]/g, (c) => kEscapes.get(c) ?? c);
/** @param {Place} c */
const box = (c) => `left:${c.left}px;top:${c.top}px;width:${c.width}px;height:${c.height}px`;
/** @param {Font} font */
const fontClass = ({ face, pixelSize, bold }) => `f-${face}-${pixelSize}${bold ? 'b' : ''}`;

/**
 * The page's scripts and style sheets (its tests beside them are not served).
 * @param {string} name
 */
function isPageFile(name) {
    return /^[\w-]+\.(js|css)$/.test(name);
}

/**
 * The modules entry imports statically, directly or not, entry first. The
 * page names main.js's at once, so that the browser fetches them side by
 * side and the core's worker starts soon; the rest (what main.js imports
 * with import()) loads while the core compiles, not competing before it.
 * @param {string} entry
 * @returns {string[]}
 */
function moduleGraph(entry) {
    /** @type {Set<string>} */
    const seen = new Set();
    /** @param {string} name */
    const visit = (name) => {
        if (seen.has(name)) {
            return;
        }
        seen.add(name);
        if (siteModules.has(name)) {
            return; // npm's, which imports nothing of ours
        }
        const text = readFileSync(join(page, name), 'utf8');
        for (const [, imported] of text.matchAll(/^import [^;]* from '\.\/([\w-]+\.m?js)';$/gm)) {
            visit(imported);
        }
    };
    visit(entry);
    return [...seen];
}

/**
 * @param {string} name
 * @param {string | Uint8Array} data
 */
function write(name, data) {
    const file = join(out, name);
    mkdirSync(dirname(file), { recursive: true });
    writeFileSync(file, data);
}

// The window's places and faces, one rule per control.
function layoutCss() {
    const rules = [
        `.window{width:${controls.client.width}px;height:${controls.client.height}px;` +
            `background:${controls.client.colour}}`,
    ];
    const fonts = new Map();
    for (const c of [
        ...controls.buttons,
        ...controls.labels,
        controls.countBox,
        ...controls.checkBoxes,
        controls.practiceBox,
        controls.classButton,
    ]) {
        const { face, pixelSize, bold, colour } = c.font;
        fonts.set(
            fontClass(c.font),
            `.${fontClass(c.font)}{font-family:var(--face-${face});` +
                `font-size:${pixelSize}px;font-weight:${bold ? 'bold' : 'normal'}}`,
        );
        rules.push(`#${c.name}{${box(c)};color:${colour}}`);
    }
    rules.push(`#${controls.decoration.name}{${box(controls.decoration)}}`);
    return [...fonts.values(), ...rules].join('\n') + '\n';
}

function windowMarkup() {
    const d = controls.decoration;
    const lines = [`<img id="${d.name}" class="decoration" src="Image16.png" alt="">`];
    for (const l of controls.labels) {
        // The label beside the count box names it; it is tied to the box below.
        const tag =
            l.caption === controls.countBox.label ? `label for="${controls.countBox.name}"` : 'div';
        lines.push(
            `<${tag} id="${l.name}" class="label ${fontClass(l.font)}">` +
                `${escapeHtml(l.caption)}</${tag.split(' ')[0]}>`,
        );
    }
    for (const b of controls.buttons) {
        const icon =
            b.kind === 'printerSettings' ? '<img class="icon" src="printer.png" alt="">' : '';
        lines.push(
            `<button type="button" id="${b.name}" class="command ${b.face} ` +
                `${fontClass(b.font)}" data-index="${b.index}" ` +
                `data-kind="${b.kind}" aria-label="${escapeHtml(b.spoken)}">${icon}` +
                `<span>${escapeHtml(b.caption)}</span></button>`,
        );
    }
    const c = controls.countBox;
    lines.push(
        `<div id="${c.name}" class="count ${fontClass(c.font)}">` +
            `<input id="count" type="text" inputmode="numeric" autocomplete="off" spellcheck="false" ` +
            `value="${escapeHtml(c.text)}" aria-label="${escapeHtml(c.label)}">` +
            `<span class="spin" aria-hidden="true"><button type="button" tabindex="-1" data-step="1">▲</button>` +
            `<button type="button" tabindex="-1" data-step="-1">▼</button></span></div>`,
    );
    for (const b of [...controls.checkBoxes, controls.practiceBox]) {
        lines.push(
            `<label id="${b.name}" class="check ${fontClass(b.font)}">` +
                `<input type="checkbox" id="${b.name}Input" aria-label="${escapeHtml(b.caption)}">` +
                `<span>${escapeHtml(b.caption)}</span></label>`,
        );
    }
    const k = controls.classButton;
    lines.push(
        `<button type="button" id="${k.name}" class="class-open ${fontClass(k.font)}">` +
            `${escapeHtml(k.caption)}</button>`,
    );
    return lines.map((l) => `  ${l}`).join('\n');
}

// What the page's script needs of the table besides the markup.
function siteData() {
    return JSON.stringify({
        papers: controls.papers,
        defaultPaper: controls.defaultPaper,
        messages: controls.messages,
        pictures: controls.pictures,
        countText: core.countTextRules(),
        printWords,
        practiceWords: core.practiceWords(),
        answerRules: core.answerRules(),
        pupilWords: core.pupilWords(),
    }).replace(/</g, '\\u003c'); // never ends the script element it stands in
}

function indexHtml() {
    const papers = controls.papers
        .map(
            (p, i) =>
                `      <label><input type="radio" name="paper" value="${escapeHtml(p.key)}"${i === 0 ? ' checked' : ''}> ` +
                `${escapeHtml(p.caption)}</label>`,
        )
        .join('\n');
    return (
        `<!doctype html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'self'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="theme-color" content="${controls.client.colour}">
<title>${escapeHtml(controls.title)}</title>
<link rel="manifest" href="manifest.webmanifest">
<link rel="icon" href="icons/icon-48.png" sizes="48x48">
<link rel="apple-touch-icon" href="icons/icon-192.png">
<link rel="stylesheet" href="style.css">
<link rel="stylesheet" href="sheets.css">
<link rel="stylesheet" href="layout.css">
<link rel="stylesheet" href="practice/practice.css">
<link rel="stylesheet" href="practice/show-teacher.css">
<link rel="stylesheet" href="class/class.css">
<script type="application/json" id="site-data">${siteData()}</script>
${moduleGraph('main.js')
    .slice(1)
    .map((name) => `<link rel="modulepreload" href="${name}">`)
    .join('\n')}
<script type="module" src="main.js"></script>
</head>
<body data-state="loading">
<div class="stage" id="stage">
<div class="window" id="window" role="main" aria-label="${escapeHtml(controls.title)}">
${windowMarkup()}
</div>
</div>
<div id="print-view" class="print-view" aria-hidden="true"></div>
<dialog id="progress" class="box" aria-labelledby="progress-title" aria-describedby="progress-text">
  <h2 id="progress-title" class="caption">${escapeHtml(controls.title)}</h2>
  <p id="progress-text" class="progress-text" role="status">${escapeHtml(fillWord(printWords.sheetsDone, 0, 0))}</p>
  <progress id="progress-bar" max="1" value="0" aria-label="${escapeHtml(printWords.sheetsPrinted)}"></progress>
  <div class="buttons"><button type="button" id="progress-cancel">${escapeHtml(printWords.cancel)}</button></div>
</dialog>
<dialog id="message" class="box" role="alertdialog" aria-modal="true" aria-labelledby="message-title" aria-describedby="message-text">
  <h2 id="message-title" class="caption">${escapeHtml(controls.title)}</h2>
  <p id="message-text" class="message-text"></p>
  <div class="buttons"><button type="button" id="message-ok">OK</button></div>
</dialog>
<dialog id="printer-settings" class="box" aria-labelledby="printer-settings-title">
  <h2 id="printer-settings-title" class="caption">プリンタ設定</h2>
  <fieldset class="papers">
    <legend>用紙</legend>
${papers}
  </fieldset>
  <div class="buttons"><button type="button" id="printer-settings-ok">OK</button>
  <button type="button" id="printer-settings-cancel">${escapeHtml(printWords.cancel)}</button></div>
</dialog>
<dialog id="preview" class="preview" aria-labelledby="preview-title">
  <h2 id="preview-title" class="caption">${escapeHtml(printWords.previewTitle)}</h2>
  <div id="preview-area" class="preview-area" role="img" aria-label="${escapeHtml(printWords.previewArea)}"></div>
  <div class="preview-controls">
    <button type="button" id="preview-previous">${escapeHtml(printWords.previousPage)}</button>
    <span id="preview-page" class="preview-page" aria-label="${escapeHtml(printWords.pageLabel)}" aria-live="polite">` +
        `${escapeHtml(fillWord(printWords.pageOf, 0, 0))}</span>
    <button type="button" id="preview-next">${escapeHtml(printWords.nextPage)}</button>
    <span class="spacer"></span>
    <button type="button" id="preview-print">${escapeHtml(printWords.print)}</button>
    <button type="button" id="preview-pdf">${escapeHtml(printWords.savePdf)}</button>
    <button type="button" id="preview-close">${escapeHtml(printWords.close)}</button>
  </div>
</dialog>
</body>
</html>
`
    );
}

// The icon at the sizes the page and an installed app's launcher ask for:
// 192 and 512 px are the two a launcher scales from, so the drawing tool's
// 256 px (tools/glyphs), 15 KB that every first visit would fetch for the
// service worker's cache, stays with the desktop package.
function icons() {
    const sources = new Map([
        [48, 'packaging/icons/horomi-48.png'],
        [128, 'assets/icon.png'],
        [192, 'packaging/icons/horomi-192.png'],
        [512, 'packaging/icons/horomi-512.png'],
    ]);
    for (const [size, file] of sources) {
        write(`icons/icon-${size}.png`, readFileSync(join(root, file)));
    }
    return [...sources.keys()];
}

/** @param {number[]} iconSizes */
function manifest(iconSizes) {
    return (
        JSON.stringify(
            {
                name: controls.title,
                short_name: controls.title,
                lang: 'ja',
                dir: 'ltr',
                display: 'standalone',
                start_url: './',
                scope: './',
                id: './',
                background_color: controls.client.colour,
                theme_color: controls.client.colour,
                icons: iconSizes.map((size) => ({
                    src: `icons/icon-${size}.png`,
                    sizes: `${size}x${size}`,
                    type: 'image/png',
                    purpose: 'any',
                })),
            },
            null,
            2,
        ) + '\n'
    );
}

/**
 * @param {string} folder
 * @returns {string[]}
 */
function listFiles(folder) {
    return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
        const path = join(folder, entry.name);
        return entry.isDirectory() ? listFiles(path) : [path];
    });
}

// Files of an earlier build that this one no longer writes are not served.
for (const stale of ['pictures', 'icons', 'licenses']) {
    rmSync(join(out, stale), { recursive: true, force: true });
}
for (const name of readdirSync(out).filter(isPageFile)) {
    rmSync(join(out, name));
}
for (const name of readdirSync(page).filter((name) => isPageFile(name) && name !== 'sw.js')) {
    copyFileSync(join(page, name), join(out, name));
}
// npm's modules, without the line that names a source map the site lacks,
// and their licences.
for (const [name, { file, licence }] of siteModules) {
    write(name, readFileSync(file, 'utf8').replace(/^\/\/# sourceMappingURL=.*\n?/m, ''));
    write(`licenses/${name.replace(/\.m?js$/, '')}.txt`, readFileSync(licence));
}
// The practice view's and the class's results view's modules, a folder each.
for (const folder of ['practice', 'class']) {
    rmSync(join(out, folder), { recursive: true, force: true });
    mkdirSync(join(out, folder));
    for (const name of readdirSync(join(page, folder)).filter(isPageFile)) {
        copyFileSync(join(page, folder, name), join(out, folder, name));
    }
}
write('layout.css', layoutCss());
write('index.html', indexHtml());
for (const name of ['Image16.png', 'printer.png']) {
    write(name, readFileSync(join(root, 'assets', name)));
}
for (const id of controls.pictures) {
    write(`pictures/${id}.jpg`, core.pictureBytes(id));
}
write('manifest.webmanifest', manifest(icons()));

const files = listFiles(out)
    .map((file) => relative(out, file).split('\\').join('/'))
    .filter((name) => name !== 'sw.js')
    .sort();
const version = createHash('sha256');
for (const name of files) {
    version
        .update(name)
        .update('\0')
        .update(readFileSync(join(out, name)));
}
const template = readFileSync(join(page, 'sw.js'), 'utf8');
version.update(template);
// The class's results view's scripts and its module are fetched when that
// view first opens, never by the first visit; the worker keeps them then.
// Its style sheet is small and the page names it, so it is kept at once.
// So are the licences of npm's modules: read by whoever asks for them.
const later = (/** @type {string} */ name) =>
    /^class\/.*\.js$|^horomi-class\.|^licenses\//.test(name);
write(
    'sw.js',
    template
        .replace("'@VERSION@'", JSON.stringify(version.digest('hex').slice(0, 16)))
        .replace(
            "['@FILES@']",
            JSON.stringify([
                './',
                ...files.filter((name) => name !== 'index.html' && !later(name)),
            ]),
        )
        .replace("['@LATER@']", JSON.stringify(files.filter(later))),
);
console.log(`make-site: ${files.length + 1} files in ${out}`);
