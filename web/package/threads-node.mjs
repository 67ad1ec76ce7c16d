// SPDX-License-Identifier: MIT
// threads-node.mjs - primova in Node on threads. The module's workers are
// unref'd, so that they never keep Node from exiting: steps run
// synchronously, and nothing waits for a worker between them.
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { cpus } from 'node:os';
import { fileURLToPath } from 'node:url';
import { api, memoized } from './api.mjs';

const require = createRequire(import.meta.url);

function unrefWorkers(pthreads) {
  for (const worker of [...pthreads.unusedWorkers, ...pthreads.runningWorkers]) worker.unref();
}

export const load = memoized(async (options) => {
  const createPrimovaModule = require('./primova-threads-node.cjs');
  const wasmBinary = await readFile(new URL('./primova-threads.wasm', import.meta.url));
  const here = new URL('.', import.meta.url);
  const module = await createPrimovaModule({
    wasmBinary,
    // One worker per core, as the module's threads count them.
    threads: cpus().length,
    // The worker script is CommonJS in a package of ES modules.
    locateFile: (path) => fileURLToPath(new URL(path.replace(/\.worker\.js$/, '.worker.cjs'), here)),
    ...options,
  });
  const pthreads = module.PThread;
  unrefWorkers(pthreads);
  // Workers made later, should a step need more, are let go the same way,
  // once their message handlers (which hold them) are on.
  const loadWorker = pthreads.loadWasmModuleToWorker;
  pthreads.loadWasmModuleToWorker = function (worker, ...rest) {
    const loaded = loadWorker.call(this, worker, ...rest);
    worker.unref();
    return loaded;
  };
  return api(module, true);
});
export default load;
