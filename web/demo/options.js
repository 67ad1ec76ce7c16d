// SPDX-License-Identifier: MIT
// options.js - reads the page's option form into the values a run takes,
// named as the engine's step() and the tool's options name them.

const numbers = ['shapes', 'alpha', 'candidates', 'mutations', 'workers', 'threads', 'seed', 'size', 'paletteSize', 'weightsScale'];

// The form's own constraints (min, max, integers) say what is wrong, next to
// the field, so no second set of checks lives here.
export function readOptions(form) {
  if (!form.reportValidity()) return null;
  const values = {};
  for (const name of numbers) values[name] = Number(form.elements[name].value);
  values.kinds = [...form.querySelectorAll('input[name=kind]:checked')].map((box) => box.value);
  if (values.kinds.length === 0) return refuse(form.querySelector('input[name=kind]'), 'Pick at least one kind of shape.');
  if (form.elements.alphaAuto.checked) values.alpha = 'auto';
  values.palette = paletteOf(form);
  if (values.alpha === 'auto' && values.palette !== null) {
    return refuse(form.elements.alphaAuto, 'A palette takes one alpha: leave alpha auto off, or take any colour.');
  }
  delete values.paletteSize;
  // Where the picture matters: the runner is made with it. An empty scale
  // is the package's default; mask: whether the page's mask file is taken.
  const weighting = form.querySelector('input[name=weights]:checked')?.value ?? '';
  values.focus = weighting === 'centre' ? 'centre' : null;
  values.mask = weighting === 'mask';
  if (form.elements.weightsScale.value === '') delete values.weightsScale;
  return values;
}

// The palette as the engine takes it: null (any colour), the colours
// separated by commas, or the number of the photo's own colours.
function paletteOf(form) {
  const chosen = form.querySelector('input[name=palette]:checked')?.value ?? '';
  if (chosen === 'photo') return Number(form.elements.paletteSize.value);
  return chosen === '' ? null : chosen;
}

function refuse(field, message) {
  field.setCustomValidity(message);
  field.reportValidity();
  field.form.addEventListener('change', () => field.setCustomValidity(''), { once: true });
  return null;
}

// Each palette choice shows its colours; the photo's own once a run has them.
export function showSwatches(form) {
  for (const choice of form.querySelectorAll('input[name=palette]')) {
    if (/^#/.test(choice.value)) fillSwatches(choice.parentElement.querySelector('.swatches'), choice.value.split(','));
  }
}

export function fillSwatches(box, colours) {
  box.replaceChildren(...colours.map((colour) => {
    const swatch = document.createElement('i');
    swatch.style.background = colour;
    return swatch;
  }));
}

// Fields may be preset from the address, e.g. ?shapes=200&kinds=triangle,circle
// so a run can be shared as a link.
export function applyQuery(form, query) {
  const params = new URLSearchParams(query);
  for (const name of numbers) {
    if (params.has(name)) form.elements[name].value = params.get(name);
  }
  if (params.get('alpha') === 'auto') {
    form.elements.alpha.value = '128';
    form.elements.alphaAuto.checked = true;
  }
  // palette=8 takes the photo's own 8 colours; a list, the choice that has it.
  if (params.has('palette')) {
    const wanted = params.get('palette');
    const choice = /^\d+$/.test(wanted) ? 'photo' : wanted.toLowerCase();
    if (choice === 'photo') form.elements.paletteSize.value = wanted;
    for (const radio of form.querySelectorAll('input[name=palette]')) radio.checked = radio.value === choice;
  }
  if (['centre', 'center'].includes(params.get('focus'))) form.querySelector('input[name=weights][value=centre]').checked = true;
  if (params.has('kinds')) {
    const wanted = new Set(params.get('kinds').split(','));
    for (const box of form.querySelectorAll('input[name=kind]')) box.checked = wanted.has(box.value);
  }
}
