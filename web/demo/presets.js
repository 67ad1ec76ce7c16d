// SPDX-License-Identifier: MIT
// presets.js - three ready sets of options for the usual uses, applied to
// the option form; the fields they leave out keep their values.

export const presets = {
  // A few soft ellipses on a small grid: what a page shows while the
  // photo itself loads (the tool's --placeholder search).
  placeholder: { shapes: 20, kinds: ['rotated_ellipse'], size: 128, alpha: 128 },
  // Bold flat shapes, few enough to read each one.
  poster: { shapes: 300, kinds: ['rotated_rectangle', 'triangle'], size: 512, alpha: 160 },
  // Many shapes of every kind that fills an area: close to the photo.
  detailed: {
    shapes: 3000,
    kinds: ['rectangle', 'rotated_rectangle', 'triangle', 'ellipse', 'rotated_ellipse', 'circle', 'polyline'],
    size: 512,
    alpha: 128,
  },
};

export function applyPreset(form, name) {
  const preset = presets[name];
  for (const [field, value] of Object.entries(preset)) {
    if (field !== 'kinds') form.elements[field].value = String(value);
  }
  // A preset's alpha is every shape's.
  form.elements.alphaAuto.checked = false;
  const wanted = new Set(preset.kinds);
  for (const box of form.querySelectorAll('input[name=kind]')) box.checked = wanted.has(box.value);
}

// The preset the form now holds, or null once a field differs from it.
export function presetOf(form) {
  const kinds = [...form.querySelectorAll('input[name=kind]:checked')].map((box) => box.value).join(',');
  for (const [name, preset] of Object.entries(presets)) {
    const same = !form.elements.alphaAuto.checked && Object.entries(preset).every(([field, value]) => (field === 'kinds'
      ? value.join(',') === kinds : Number(form.elements[field].value) === value));
    if (same) return name;
  }
  return null;
}
