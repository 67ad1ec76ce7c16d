// SPDX-License-Identifier: MIT
// index.mjs - primova in a browser (or a bundle): the single-threaded
// module, its .wasm found beside this file.
import createPrimovaModule from './primova.mjs';
import { api, memoized } from './api.mjs';

export const load = memoized(async (options) => api(await createPrimovaModule({ ...options }), false));
export default load;
