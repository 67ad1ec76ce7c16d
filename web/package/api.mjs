// SPDX-License-Identifier: MIT
// api.mjs - the API object every entry hands out, made of a loaded module.

export function api(module, threaded) {
  return Object.freeze({
    Runner: module.Runner,
    workingPicture: module.workingPicture,
    AnimatedWebP: module.AnimatedWebP,
    kinds: Object.freeze(module.kinds()),
    version: module.version(),
    threaded,
  });
}

// One module per entry for load() without options; with options, a new one.
export function memoized(make) {
  let loading = null;
  return (options) => {
    if (options !== undefined) return make(options);
    loading ??= make({});
    return loading;
  };
}
