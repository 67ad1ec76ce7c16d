// SPDX-License-Identifier: MIT
// threads.mjs - primova in a browser on threads: needs a cross-origin
// isolated page (SharedArrayBuffer); the single-threaded entry gives the
// same shapes anywhere.
import createPrimovaModule from './primova-threads.mjs';
import { api, memoized } from './api.mjs';

export const load = memoized(async (options) => {
  if (typeof SharedArrayBuffer === 'undefined' || globalThis.crossOriginIsolated === false)
    throw new Error('primova/threads needs a cross-origin isolated page (Cross-Origin-Opener-Policy: same-origin ' +
      'and Cross-Origin-Embedder-Policy: require-corp); import "primova" for the single-threaded module');
  // One worker per core, as the module's threads count them.
  const threads = globalThis.navigator?.hardwareConcurrency || 4;
  return api(await createPrimovaModule({ threads, ...options }), true);
});
export default load;
