// Loads the built module under Node (the site generator, checks and tests):
//   import { loadHoromiCore } from '<repo>/web/core/node-loader.mjs';
//   const core = await loadHoromiCore('build/web');
// The module is built for browsers and workers only, where it fetches its
// .wasm beside it; under Node it is handed the file's bytes instead. Run Node
// with --no-experimental-fetch (Node's own fetch trips the module's loader).
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

/**
 * @param {string} folder
 * @returns {Promise<import('./horomi-core.mjs').HoromiCore>}
 */
export async function loadHoromiCore(folder) {
    const dir = resolve(folder);
    const { default: createHoromiCore } = await import(
        pathToFileURL(`${dir}/horomi-core.mjs`).href
    );
    return createHoromiCore({ wasmBinary: await readFile(`${dir}/horomi-core.wasm`) });
}
