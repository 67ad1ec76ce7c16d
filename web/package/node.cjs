// SPDX-License-Identifier: MIT
// node.cjs - require('primova') in CommonJS: load() is asynchronous anyway,
// so it imports the ES module entry, and both share one module.
'use strict';

const load = (options) => import('./node.mjs').then((entry) => entry.load(options));
module.exports = { load, default: load };
