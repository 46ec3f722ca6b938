// Ink on an answer area's canvas: strokes in area coordinates (page units),
// drawn at the view's scale and the screen's pixel density. A new piece of
// a stroke is drawn as its points arrive, in the same frame. A canvas given
// another size is blank: the strokes drawn are kept and drawn again.

// The pen's width, a part of the area's height, as a child's pencil line
// stands to a row of the printed sheet.
/** @param {number} areaHeight */
export function penWidth(areaHeight) {
    return Math.max(4, areaHeight / 22);
}

export class AreaInk {
    /**
     * @param {HTMLCanvasElement} canvas
     * @param {number} areaWidth in page units
     * @param {number} areaHeight
     */
    constructor(canvas, areaWidth, areaHeight) {
        this.canvas = canvas;
        this.areaWidth = areaWidth;
        this.areaHeight = areaHeight;
        this.context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));
        this.scale = 1;
        /** @type {number[][]} the strokes on the canvas, as they were given */
        this.drawn = [];
    }

    /**
     * The canvas for a scale in CSS pixels per page unit.
     * @param {number} scale
     * @param {number} [density]
     */
    resize(scale, density = globalThis.devicePixelRatio || 1) {
        this.scale = scale * density;
        const width = Math.max(1, Math.round(this.areaWidth * this.scale));
        const height = Math.max(1, Math.round(this.areaHeight * this.scale));
        const resized = this.canvas.width !== width || this.canvas.height !== height;
        if (resized) {
            this.canvas.width = width;
            this.canvas.height = height;
        }
        const c = this.context;
        c.setTransform(this.scale, 0, 0, this.scale, 0, 0);
        c.lineCap = 'round';
        c.lineJoin = 'round';
        c.lineWidth = penWidth(this.areaHeight);
        c.strokeStyle = '#1a1a1a';
        c.fillStyle = '#1a1a1a';
        if (resized) {
            this.redraw([...this.drawn]);
        }
    }

    clear() {
        this.drawn = [];
        const c = this.context;
        c.save();
        c.setTransform(1, 0, 0, 1, 0, 0);
        c.clearRect(0, 0, this.canvas.width, this.canvas.height);
        c.restore();
    }

    /** @param {number[][]} strokes */
    redraw(strokes) {
        this.clear();
        for (const points of strokes) {
            this.extend(points, 0);
        }
    }

    /**
     * Draws points from index `from` on (x and y in turn), joined to the
     * point before them; a lone point is a dot.
     * @param {number[]} points
     * @param {number} from
     */
    extend(points, from) {
        if (this.drawn[this.drawn.length - 1] !== points && !this.drawn.includes(points)) {
            this.drawn.push(points);
        }
        const c = this.context;
        if (points.length === 2) {
            c.beginPath();
            c.arc(points[0], points[1], c.lineWidth / 2, 0, 2 * Math.PI);
            c.fill();
            return;
        }
        const start = Math.max(0, from - 2);
        c.beginPath();
        c.moveTo(points[start], points[start + 1]);
        for (let i = start + 2; i < points.length; i += 2) {
            c.lineTo(points[i], points[i + 1]);
        }
        c.stroke();
    }
}
