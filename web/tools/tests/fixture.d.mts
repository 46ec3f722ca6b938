// A small module's declarations, as check-interface.test.mjs binds it.
export interface Place {
    left: number;
    top: number;
}

export interface Dot extends Place {
    kind: 'dot' | 'ring';
    /** Its corners, row by row. */
    corners: Int32Array<ArrayBuffer>;
}

export interface Board {
    size(): number;
    dot(at: number): Dot | null;
    delete(): void;
}

export interface Dots {
    dots(): Dot[];
    name(id: number): string;
    Board: new (seed: string) => Board;
}

export default function createDots(options?: object): Promise<Dots>;
