// SPDX-License-Identifier: MIT
// nodebinary.js - hands the module its .wasm file, read beside the script:
// this emscripten's glue would otherwise give Node's fetch() a file path.
// Threads' workers get the compiled module from the main thread instead.
if (typeof process === 'object' && typeof __filename === 'string') {
  Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
}
