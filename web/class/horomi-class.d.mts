// The teacher's module (web/class): the class's table and the QR reader.

/** A code read into the class's table. */
export interface ClassRead {
    outcome: 'added' | 'replaced' | 'again' | 'damaged' | 'foreign';
    /** What the teacher reads. */
    message: string;
    /** 1..45; 0 for a damaged or foreign code. */
    seat: number;
    /** The code without its spaces; "" for a damaged or foreign one. */
    code: string;
}

export interface ClassCell {
    right: number;
    total: number;
    seconds: number;
}

export interface ClassView {
    /** The captions of the columns: the kind of sheet and the day. */
    columns: string[];
    /** Every seat with a name or a result, in order; one cell per column. */
    rows: { seat: number; name: string; cells: (ClassCell | null)[] }[];
    /** Each problem the pupils had, the most missed first. */
    tallies: { problem: string; had: number; missed: number }[];
}

/** A sheet to print with its key through the press's print path. */
export type ClassSheet =
    | { ok: true; message: ''; rows: number; columns: number; slots: number[][] }
    | { ok: false; message: string };

/** The class's results on the teacher's device. */
export interface ClassTable {
    /** Reads a typed, scanned or linked code; a damaged or foreign one changes nothing. */
    read(text: string): ClassRead;
    /** False, and nothing changed, for a seat out of 1..45 or a name that is no text. */
    setName(seat: number, name: string): boolean;
    /** Reads a names CSV; what it says is the message to show. */
    importNames(text: string): string;
    view(): ClassView;
    /**
     * The problems the class missed most (seat 0) or those the pupil at seat
     * missed on their last day; not ok, with the message, when none.
     */
    missedSheet(seat: number): ClassSheet;
    /** The CSV that a spreadsheet opens in Japanese (it begins with a BOM). */
    csv(): string;
    /** The whole class as a file load() reads back. */
    classFile(): string;
    /** False, and the table as it was, for text that is no class file. */
    load(text: string): boolean;
    delete(): void;
}

export interface HoromiClass {
    ClassTable: new () => ClassTable;
    /**
     * The text of the first QR code in an RGBA picture (a canvas's
     * ImageData.data) of width x height pixels, at most 4096 a side; "" when
     * there is none.
     */
    readQrCode(rgba: Uint8ClampedArray | Uint8Array, width: number, height: number): string;
    /** The words of the class's results view, by the names the page knows them by. */
    classWords(): Record<string, string>;
}

export default function createHoromiClass(options?: object): Promise<HoromiClass>;
