// SPDX-License-Identifier: MIT
// options.js - reads the page's option form into the values a run takes,
// named as the engine's step() and the tool's options name them.

const numbers = ['shapes', 'alpha', 'candidates', 'mutations', 'workers', 'threads', 'seed', 'size'];

// The form's own constraints (min, max, integers) say what is wrong, next to
// the field, so no second set of checks lives here.
export function readOptions(form) {
  if (!form.reportValidity()) return null;
  const values = {};
  for (const name of numbers) values[name] = Number(form.elements[name].value);
  values.kinds = [...form.querySelectorAll('input[name=kind]:checked')].map((box) => box.value);
  if (values.kinds.length === 0) {
    const first = form.querySelector('input[name=kind]');
    first.setCustomValidity('Pick at least one kind of shape.');
    first.reportValidity();
    first.addEventListener('change', () => first.setCustomValidity(''), { once: true });
    return null;
  }
  return values;
}

// Fields may be preset from the address, e.g. ?shapes=200&kinds=triangle,circle
// so a run can be shared as a link.
export function applyQuery(form, query) {
  const params = new URLSearchParams(query);
  for (const name of numbers) {
    if (params.has(name)) form.elements[name].value = params.get(name);
  }
  if (params.has('kinds')) {
    const wanted = new Set(params.get('kinds').split(','));
    for (const box of form.querySelectorAll('input[name=kind]')) box.checked = wanted.has(box.value);
  }
}
