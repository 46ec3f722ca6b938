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
    return svg(
        name,
        '0 0 100 100',
        ['M 62 8 C 20 2 4 40 10 66 C 18 96 74 100 90 66 C 104 36 80 6 44 12'],
        'mark mark-right',
    );
}

/** @param {string} name */
export function checkMark(name) {
    return svg(name, '0 0 100 100', ['M 8 48 L 38 88 L 94 6'], 'mark mark-wrong');
}

// A はなまる as a teacher draws one: a spiral, then petals looped round it
// in one stroke, each petal a loop out and back.
/** @param {string} name */
export function flowerMark(name) {
    let spiral = 'M 50 50';
    for (let t = 0.4; t <= 5 * Math.PI; t += 0.25) {
        spiral += ` L ${(50 + 1.3 * t * Math.cos(t)).toFixed(1)} ${(50 + 1.3 * t * Math.sin(t)).toFixed(1)}`;
    }
    const petals = 7;
    let loop = '';
    for (let i = 0; i <= petals * 24; ++i) {
        const a = (i / 24) * ((2 * Math.PI) / petals);
        const r = 27 + 19 * Math.abs(Math.sin((a * petals) / 2));
        loop += `${i === 0 ? 'M' : ' L'} ${(50 + r * Math.cos(a - Math.PI / 2)).toFixed(1)} ${(50 + r * Math.sin(a - Math.PI / 2)).toFixed(1)}`;
    }
    const flower = svg(name, '0 0 100 100', [spiral, loop], 'mark-flower');
    for (const path of flower.querySelectorAll('path')) {
        path.setAttribute('pathLength', '1');
    }
    return flower;
}
