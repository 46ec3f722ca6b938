// The red marks of a marked sheet, as a Japanese teacher draws them: a
// circle over a right answer, a check over a wrong one, and a はなまる (a
// flower of circles around a spiral) on a sheet with every answer right.
// Each is an SVG element whose spoken name the caller gives.

const kSvg = 'http://www.w3.org/2000/svg';

/**
 * @param {string} name
 * @param {string} viewBox
 * @param {string[]} paths
 * @param {string} className
 */
function svg(name, viewBox, paths, className) {
    const element = document.createElementNS(kSvg, 'svg');
    element.setAttribute('viewBox', viewBox);
    element.setAttribute('class', className);
    element.setAttribute('role', 'img');
    element.setAttribute('aria-label', name);
    for (const d of paths) {
        const path = document.createElementNS(kSvg, 'path');
        path.setAttribute('d', d);
        element.append(path);
    }
    return element;
}

// A circle drawn in one stroke that overshoots where it began, as by hand.
/** @param {string} name */
export function circleMark(name) {
    return svg(name, '0 0 100 100', ['M 62 8 C 20 2 4 40 10 66 C 18 96 74 100 90 66 C 104 36 80 6 44 12'],
        'mark mark-right');
}

/** @param {string} name */
export function checkMark(name) {
    return svg(name, '0 0 100 100', ['M 8 48 L 38 88 L 94 6'], 'mark mark-wrong');
}

// Petals around a spiral.
/** @param {string} name */
export function flowerMark(name) {
    const petals = [];
    for (let i = 0; i < 8; ++i) {
        const a = (i * Math.PI) / 4;
        const x = 50 + 28 * Math.cos(a);
        const y = 50 + 28 * Math.sin(a);
        petals.push(`M ${(x + 13).toFixed(1)} ${y.toFixed(1)} a 13 13 0 1 0 -26 0 a 13 13 0 1 0 26 0`);
    }
    let spiral = 'M 50 50';
    for (let t = 0.4; t <= 4 * Math.PI; t += 0.3) {
        spiral += ` L ${(50 + 1.2 * t * Math.cos(t)).toFixed(1)} ${(50 + 1.2 * t * Math.sin(t)).toFixed(1)}`;
    }
    return svg(name, '0 0 100 100', [...petals, spiral], 'mark mark-flower');
}
