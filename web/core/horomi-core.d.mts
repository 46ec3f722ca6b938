// The interface of horomi-core.mjs, the module web/core/bindings.cpp makes:
// every function and record it binds, as the page, its worker and the site
// generator call them. scripts/check-page.sh checks their code against it,
// and scripts/test-web.sh checks it against what the built module binds
// (web/tools/check-interface.mjs), type by type.

export interface Font {
    face: 'tahoma' | 'pgothic';
    pixelSize: number;
    bold: boolean;
    /** "#rrggbb" */
    colour: string;
}

/** A place in pixels of the window's client area at 96 dpi. */
export interface Place {
    left: number;
    top: number;
    width: number;
    height: number;
}

export interface Control extends Place {
    name: string;
    caption: string;
    font: Font;
}

export interface Button extends Control {
    /** The button's place in the core's button table, as press() takes it. */
    index: number;
    face: 'large' | 'small' | 'plain';
    /** The accessible name, as the desktop's screen readers say it. */
    spoken: string;
    kind: 'worksheet' | 'mixed' | 'printerSettings';
}

export interface CountBox extends Place {
    name: string;
    /** The text the box starts with. */
    text: string;
    /** The caption beside it, which names it. */
    label: string;
    font: Font;
}

export interface Decoration extends Place {
    name: string;
}

export interface Paper {
    key: string;
    caption: string;
    widthMm: number;
    heightMm: number;
    /** Device pixels per inch of the page's items. */
    resolution: number;
    /** The printable area in device pixels from the paper's top-left corner. */
    area: Place;
}

/** The page's own failures, as its message box shows them. */
export interface PageMessages {
    outOfMemory: string;
    picturesNotLoaded: string;
    workStopped: string;
    unexpected: string;
}

export interface Client {
    width: number;
    height: number;
    /** "#rrggbb" */
    colour: string;
}

export interface Controls {
    client: Client;
    title: string;
    buttons: Button[];
    labels: Control[];
    countBox: CountBox;
    checkBoxes: Control[];
    /** The browser's own box: a press opens the practice view instead of printing. */
    practiceBox: Control;
    /** The browser's own button: opens the teacher's view of the class's results. */
    classButton: Control;
    decoration: Decoration;
    papers: Paper[];
    defaultPaper: string;
    messages: PageMessages;
    /** The ids of the sheet pictures, as pictureBytes() and page items name them. */
    pictures: number[];
}

/** The count box's character rules (api/count_text.h) as a table. */
export interface CountTextRules {
    /** Each character that reads as an ASCII one, and that character. */
    ascii: Record<string, string>;
    /** Every character typing may enter. */
    accepted: string;
}

export interface PressAnswer {
    ok: boolean;
    /** Why the press failed, for the message box; empty when ok. */
    message: string;
    pages: number;
    /** What the count box shows after the press. */
    countText: string;
}

export interface PagesAnswer {
    /**
     * For each page in order: n, then n × (picture, left, top, width, height)
     * in device pixels of the printable area. Empty on failure.
     */
    items: Int32Array<ArrayBuffer>;
    /** Why it failed; empty on success. */
    message: string;
}

export interface PdfAnswer {
    /** The PDF, the bytes of the desktop's PDFに保存; empty on failure. */
    bytes: Uint8Array<ArrayBuffer>;
    message: string;
}

/** An answer area in device pixels of the printable area (PagesAnswer's units). */
export interface PracticeArea {
    left: number;
    top: number;
    right: number;
    bottom: number;
}

/** A sheet to solve on screen. */
export interface PracticeSheet {
    rows: number;
    columns: number;
    /** The slots row by row, six numbers each (num, op, num, op, num, =); an empty slot all zeros. */
    slots: number[][];
    /** The sheet's pictures as PagesAnswer gives one page: n, then n × (picture, left, top, width, height). */
    items: Int32Array<ArrayBuffer>;
    /** Each problem's answer area, in reading order. */
    areas: PracticeArea[];
}

export interface PracticePressAnswer {
    ok: boolean;
    /** Why the press failed, for the message box; empty when ok. */
    message: string;
    countText: string;
    /** Sheet k of N; none when the count reads as none. */
    sheets: PracticeSheet[];
}

export interface PracticeSheetAnswer {
    /** False when the slots are no sheet the core makes (kept data gone bad). */
    ok: boolean;
    sheet: PracticeSheet | null;
}

export interface PracticeMarks {
    marks: ('right' | 'wrong')[];
    right: number;
    total: number;
    allRight: boolean;
    /** "20もん中 18もん せいかい" */
    scoreText: string;
    /** "かかった じかん 3ぷん12びょう" */
    timeText: string;
    /** The problems marked wrong, as slots of a sheet of the same grid. */
    missed: number[][];
}

/** What an area's ink reads as: ink in which no number is read is unreadable. */
export interface InkReading {
    kind: 'number' | 'unreadable';
    /** The number read, else -1. */
    number: number;
}

/** What was written in one answer area, as markPractice and resultCodeOf take it. */
export interface WrittenAnswer {
    kind: 'empty' | 'number' | 'unreadable';
    /** For a number: a number outside 0..largestAnswer is marked as unreadable. */
    number?: number;
}

/** What the page keeps of an area's ink, and the largest answer a pupil writes. */
export interface AnswerRules {
    maxStrokes: number;
    maxPoints: number;
    largestAnswer: number;
}

/** One page's workbook: the state between presses and the pages of the last. */
export interface Workbook {
    press(button: number, countText: string, answerKeys: boolean, paper: string): PressAnswer;
    pageCount(): number;
    pageItems(first: number, count: number): PagesAnswer;
    pdf(paper: string): PdfAnswer;
    /** A press for the practice view: its sheets, made as a printed press makes them. */
    practicePress(button: number, countText: string, paper: string): PracticePressAnswer;
    /** The sheet of kept slots on a grid, laid out on paper; not ok for slots of no sheet. */
    practiceSheet(
        slots: number[][],
        rows: number,
        columns: number,
        paper: string,
    ): PracticeSheetAnswer;
    /** The marks of the answers written on the sheet of slots, an answer per area. Null for slots of no sheet. */
    markPractice(
        slots: number[][],
        rows: number,
        columns: number,
        written: WrittenAnswer[],
        elapsedMs: number,
    ): PracticeMarks | null;
    /** Missed problems with their key, as the pages of a press (pageItems, pdf). */
    printMissed(slots: number[][], rows: number, columns: number, paper: string): PressAnswer;
    saveState(): string;
    /** False, and the workbook unchanged, for text that is not a saved state. */
    restoreState(state: string): boolean;
    /** Frees the workbook (embind objects are not garbage collected). */
    delete(): void;
}

/** A pupil's marked sheet as the code the teacher's device reads. */
export interface ResultCode {
    /** The letters, as the QR code holds them. */
    code: string;
    /** As shown under the QR code: groups of four. */
    grouped: string;
    /** The `#` part of a link that carries it. */
    link: string;
    /** The QR code's modules a side. */
    qrSize: number;
    /** qrSize x qrSize modules row by row, 1 dark; the quiet zone is the drawer's. */
    qrModules: Uint8Array<ArrayBuffer>;
}

/** A code read on the teacher's side: typed, scanned or from a link. */
export interface ReadCode {
    ok: boolean;
    /** What the teacher reads: that it was read, or why it was not. */
    message: string;
    code: string;
    seat: number;
    /** The caption of its column: the kind of sheet and the day. */
    column: string;
    right: number;
    total: number;
    seconds: number;
}

export interface HoromiCore {
    controls(): Controls;
    countTextRules(): CountTextRules;
    /** A sheet picture's embedded JPEG; empty for an id that names none. */
    pictureBytes(id: number): Uint8Array<ArrayBuffer>;
    normalizeCountText(text: string): string;
    readSheetCount(text: string): number;
    stepCountText(text: string, delta: number): string;
    /** The pages a press of countText's sheets prints, answer sheets included. */
    plannedPages(countText: string, answerKeys: boolean): number;
    /**
     * Reads an answer area's ink: its size, every point (x, y in turn) and
     * the points of each stroke, in drawing order.
     */
    readInk(
        areaWidth: number,
        areaHeight: number,
        xy: Float32Array,
        strokeSizes: Uint32Array,
    ): InkReading;
    answerRules(): AnswerRules;
    /** The words of the progress and of the look before printing, by the names the page knows them by. */
    printWords(): Record<string, string>;
    /** The practice view's words, by the names the page knows them by. */
    practiceWords(): Record<string, string>;
    /**
     * The code of a marked sheet (slots and written as markPractice takes
     * them; button kNoButton 63 for a sheet no button made; seat 1..45; the
     * pupil's local date), or null when it is no result a code holds.
     */
    resultCodeOf(
        slots: number[][],
        rows: number,
        columns: number,
        written: WrittenAnswer[],
        button: number,
        seat: number,
        elapsedMs: number,
        year: number,
        month: number,
        day: number,
    ): ResultCode | null;
    /** Reads a code as typed or scanned, or a link's `#` part. */
    readResultCode(text: string): ReadCode;
    /** The words of a class's results, by the names the page knows them by. */
    classWords(): Record<string, string>;
    /** Those of them the pupil reads, in the practice view. */
    pupilWords(): Record<string, string>;
    /** "" reads the browser's clock; decimal text is the seed of a replayable run. */
    Workbook: new (seedText: string) => Workbook;
}

export interface HoromiCoreOptions {
    /** The .wasm's bytes, where the module cannot fetch it (Node). */
    wasmBinary?: Uint8Array;
}

export default function createHoromiCore(options?: HoromiCoreOptions): Promise<HoromiCore>;
