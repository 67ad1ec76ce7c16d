// SPDX-License-Identifier: MIT
// threads-node.cjs - require('primova/threads') in CommonJS, as node.cjs.
'use strict';

const load = (options) => import('./threads-node.mjs').then((entry) => entry.load(options));
module.exports = { load, default: load };
