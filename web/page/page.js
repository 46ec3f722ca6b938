// The page's parts, made and wired together (main.js starts the core first).
import { Choices } from './choices.js';
import { CountBox } from './count-box.js';
import { failureText } from './failure.js';
import { MessageBox } from './message-box.js';
import { ModalWork } from './modal-work.js';
import { pageState } from './page-state.js';
import { Pictures } from './pictures.js';
import { Presses } from './press.js';
import { Preview } from './preview.js';
import { PrintView } from './print-view.js';
import { PracticePage } from './practice/practice-page.js';

/** @typedef {import('./main.js').SiteData} SiteData */
/** @typedef {import('./worker-client.js').CoreWorker} CoreWorker */

/**
 * @template {HTMLElement} T
 * @param {string} id
 * @param {new () => T} type
 * @returns {T}
 */
function part(id, type) {
    const element = document.getElementById(id);
    if (!(element instanceof type)) {
        throw new Error(`the page has no ${type.name} #${id}`);
    }
    return element;
}

/**
 * Makes the page's parts and wires them; the page is ready to press once
 * the core is.
 * @param {SiteData} site
 * @param {CoreWorker} core
 * @param {Promise<void>} ready  the core's start
 */
export function wirePage(site, core, ready) {
    const windowArea = part('window', HTMLElement);
    const work = new ModalWork({
        window: windowArea,
        dialog: part('progress', HTMLDialogElement),
        text: part('progress-text', HTMLElement),
        bar: part('progress-bar', HTMLProgressElement),
        cancel: part('progress-cancel', HTMLButtonElement),
        sheetsDone: site.printWords.sheetsDone,
    });
    const messageBox = new MessageBox(
        part('message', HTMLDialogElement),
        part('message-text', HTMLElement),
        part('message-ok', HTMLButtonElement),
    );
    const choices = new Choices({
        papers: site.papers,
        defaultPaper: site.defaultPaper,
        answerKeys: part('AnswerKeyBoxInput', HTMLInputElement),
        preview: part('PreviewBoxInput', HTMLInputElement),
        practice: part('PracticeBoxInput', HTMLInputElement),
        settings: part('printer-settings', HTMLDialogElement),
        ok: part('printer-settings-ok', HTMLButtonElement),
        cancel: part('printer-settings-cancel', HTMLButtonElement),
    });
    const countBox = new CountBox(
        part('count', HTMLInputElement),
        /** @type {NodeListOf<HTMLButtonElement>} */ (document.querySelectorAll('.spin button')),
        site.countText,
        (text, delta) => core.stepCount({ text, delta }),
        () => work.busy,
    );
    const view = new PrintView(part('print-view', HTMLElement));
    const pictures = new Pictures(site.pictures, site.messages.picturesNotLoaded);
    const preview = new Preview(
        view,
        {
            dialog: part('preview', HTMLDialogElement),
            area: part('preview-area', HTMLElement),
            page: part('preview-page', HTMLElement),
            pageOf: site.printWords.pageOf,
            previous: part('preview-previous', HTMLButtonElement),
            next: part('preview-next', HTMLButtonElement),
            print: part('preview-print', HTMLButtonElement),
            pdf: part('preview-pdf', HTMLButtonElement),
            close: part('preview-close', HTMLButtonElement),
        },
        () => presses.savePdf(),
    );
    const presses = new Presses({
        core,
        work,
        view,
        preview,
        countBox,
        choices,
        pictures,
        messageBox,
        messages: site.messages,
    });
    const commands = [...document.querySelectorAll('button.command')].filter(
        (button) => button instanceof HTMLButtonElement,
    );
    const practice = new PracticePage({
        core,
        presses,
        view,
        messageBox,
        messages: site.messages,
        words: site.practiceWords,
        answerRules: site.answerRules,
        pupilWords: site.pupilWords,
        papers: site.papers,
        buttons: commands
            .filter((b) => b.dataset.kind !== 'printerSettings')
            .map((b) => ({
                index: Number(b.dataset.index),
                spoken: b.getAttribute('aria-label') ?? '',
            })),
        paper: () => choices.paper,
        setCount: (text) => {
            countBox.value = text;
        },
        busy: () => work.busy || pageState.get() === 'loading',
    });

    for (const button of commands) {
        const { kind, index } = button.dataset;
        button.addEventListener('click', () => {
            if (kind !== 'printerSettings' && choices.practice) {
                practice.press(Number(index), countBox.value);
            } else if (kind !== 'printerSettings') {
                presses.press({ index: Number(index), mixed: kind === 'mixed' });
            } else if (!work.busy) {
                choices.openPrinterSettings();
            }
        });
    }

    // クラスのけっか, and a result link opened on the teacher's device: the
    // view and its module load only then.
    const classButton = part('ClassButton', HTMLButtonElement);
    const showFailure = (/** @type {unknown} */ error) =>
        messageBox.show(failureText(error, site.messages));
    /** @type {import('./class/class-view.js').ClassPrints} */
    const classPrints = {
        printMissed: (slots, rows, columns) =>
            presses.printMissed(slots, rows, columns, choices.paper),
        showFailure,
    };
    classButton.addEventListener('click', () => {
        if (!work.busy) {
            openClassView(classPrints).catch(showFailure);
        }
    });
    const readResultLink = () => {
        if (location.hash.startsWith('#result/')) {
            const link = location.hash;
            history.replaceState(null, '', location.pathname + location.search);
            openClassView(classPrints)
                .then((classView) => classView.read(link))
                .catch(showFailure);
        }
    };
    window.addEventListener('hashchange', readResultLink);

    // The window fitted into the browser's.
    const stage = part('stage', HTMLElement);
    const fitWindow = () => {
        const room = Math.min(
            (window.innerWidth - 8) / windowArea.offsetWidth,
            (window.innerHeight - 8) / windowArea.offsetHeight,
        );
        stage.style.setProperty('--scale', String(Math.max(0.1, Math.min(1, room))));
    };
    window.addEventListener('resize', fitWindow);
    fitWindow();
    view.reset();
    document.body.dataset.presses = '0';

    // Ready once the core is: the pictures load meanwhile, and a press waits
    // for any it still lacks before its view counts as ready to print.
    pictures.load().catch(() => {});
    ready.then(
        () => {
            pageState.set('ready');
            const first = document.querySelector('button.command');
            if (document.activeElement === document.body && first instanceof HTMLElement) {
                first.focus();
            }
            registerServiceWorker();
            practice.start();
            readResultLink();
        },
        (error) => messageBox.show(failureText(error, site.messages), 'loading'),
    );
}

/** @type {Promise<import('./class/class-view.js').ClassResultsView> | null} */
let classView = null;
/**
 * The class's results view, made when it first opens.
 * @param {import('./class/class-view.js').ClassPrints} prints
 */
async function openClassView(prints) {
    classView ??= import('./class/class-view.js').then(
        ({ ClassResultsView }) =>
            new ClassResultsView(() => document.getElementById('ClassButton')?.focus(), prints),
    );
    const opened = await classView;
    await opened.open();
    return opened;
}

// Registered once the page is ready, so that filling its cache does not
// slow the first load.
function registerServiceWorker() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') {
        return;
    }
    navigator.serviceWorker.register('sw.js').catch(() => {
        // Without it the page still works; it only cannot work offline.
    });
}
