// SPDX-License-Identifier: MIT
// node.mjs - primova in Node: the single-threaded module. Its glue is
// CommonJS (the ES module glue needs __dirname there), and it is handed the
// .wasm bytes, which it would otherwise fetch() by file name.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { api, memoized } from './api.mjs';

const require = createRequire(import.meta.url);

export const load = memoized(async (options) => {
  const createPrimovaModule = require('./primova-node.cjs');
  const wasmBinary = await readFile(new URL('./primova.wasm', import.meta.url));
  return api(await createPrimovaModule({ wasmBinary, ...options }), false);
});
export default load;
