// The window's behaviour in the browser. The page's thread only renders and
// takes input; presses, their pages and PDFs are made by the core in a
// worker. The worker starts first, so that the core compiles while the
// page's parts load (page.js wires them):
//
//   worker-client.js  the calls to the core     core-service.js, worker.js  its side
//   press.js          a press and its PDF        print-view.js, sheet-layers.js  the sheets
//   preview.js        the look before printing   modal-work.js  progress and cancel
//   count-box.js      枚数; count-text.js its rules  choices.js  what is remembered
//   message-box.js    the message box            page-state.js  body.dataset for the tests
//   practice/         画面でとく: sheets solved on screen, read and marked (practice-page.js)
import { connectCore } from './worker-client.js';

/**
 * What make-site.mjs hands the page from the core's tables.
 * @typedef {object} SiteData
 * @property {import('./horomi-core.mjs').Paper[]} papers
 * @property {string} defaultPaper
 * @property {import('./horomi-core.mjs').PageMessages} messages
 * @property {number[]} pictures
 * @property {import('./horomi-core.mjs').CountTextRules} countText
 * @property {Record<string, string>} printWords  the progress's and the look before printing's, by name
 * @property {Record<string, string>} practiceWords  the practice view's, by name
 * @property {import('./horomi-core.mjs').AnswerRules} answerRules  what an answer area keeps and takes
 * @property {Record<string, string>} pupilWords  the pupil's of a class's results, by name
 */

/** @type {SiteData} */
const site = JSON.parse(document.getElementById('site-data')?.textContent ?? 'null');

// The core decides what a seed is: any other text reads the clock.
const core = connectCore(() => new Worker('worker.js', { type: 'module' }), {
    seed: new URLSearchParams(location.search).get('seed') ?? '',
    messages: site.messages,
});
const ready = core.ready(); // started now; page.js says how it went
ready.catch(() => {});

const { wirePage } = await import('./page.js');
wirePage(site, core, ready);
