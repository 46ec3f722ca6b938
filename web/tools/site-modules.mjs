// The modules the site serves from npm's packages beside the page's own, each
// under the name the page imports it by ('./comlink.mjs'), and where
// scripts/install-web-tools.sh installed it with its licence. make-site.mjs copies them into
// the site; as a hook of Node's loader (node-site-modules.mjs) this file
// lets the page's unit tests import them as the browser does.
import { dirname, join, resolve as resolvePath } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolvePath(dirname(fileURLToPath(import.meta.url)), '../..');

const installed = join(root, 'build/web-tools/node_modules');

/**
 * The site's name of each module → its file among the installed packages,
 * and its licence's, which the site serves as licenses/NAME.txt.
 * @type {Map<string, { file: string, licence: string }>}
 */
export const siteModules = new Map([
    [
        'comlink.mjs',
        {
            file: join(installed, 'comlink/dist/esm/comlink.mjs'),
            licence: join(installed, 'comlink/LICENSE'),
        },
    ],
]);

const pageFolder = pathToFileURL(join(root, 'web/page/')).href;

/**
 * Node's resolve hook: a site module named from the page's folder is the
 * installed one.
 * @param {string} specifier
 * @param {{ parentURL?: string }} context
 * @param {(specifier: string, context: object) => Promise<{ url: string }>} nextResolve
 */
export async function resolve(specifier, context, nextResolve) {
    if (context.parentURL && specifier.startsWith('.')) {
        const url = new URL(specifier, context.parentURL).href;
        const file = url.startsWith(pageFolder)
            ? siteModules.get(url.slice(pageFolder.length))?.file
            : undefined;
        if (file) {
            return { url: pathToFileURL(file).href, shortCircuit: true };
        }
    }
    return nextResolve(specifier, context);
}
