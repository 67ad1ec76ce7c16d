// SPDX-License-Identifier: MIT
// svgfile.js - the SVG file as the command-line tool writes it: every id
// starts with a prefix made of the shapes, so pictures of different runs
// can be inlined in one HTML page, and the text ends with a newline.

// "p", the first 8 hex digits of the FNV-1a 64 hash of the shapes' JSON
// text, and "-", as the tool derives it.
export function contentIdPrefix(shapesJson) {
  let hash = 0xcbf29ce484222325n;
  for (let i = 0; i < shapesJson.length; i += 1) {
    hash = BigInt.asUintN(64, (hash ^ BigInt(shapesJson.charCodeAt(i))) * 0x100000001b3n);
  }
  return `p${(hash >> 32n).toString(16).padStart(8, '0')}-`;
}

// The shapes' JSON text, {"shapes":[...]}, out of a shape document, whose
// last member is that array, byte for byte.
export function shapesJsonOf(documentText) {
  const start = documentText.lastIndexOf('"shapes":\n[');
  return `{${documentText.slice(start).replace(/\n$/, '')}`;
}

export function svgFile(svgText) {
  return svgText.endsWith('\n') ? svgText : `${svgText}\n`;
}

// The SVG as a data: URI for an <img src> or a CSS url("..."), spelt as
// the tool's --data-uri spells it: percent-encoded but for the printable
// ASCII that a URL keeps and an attribute in double quotes does not read
// as markup, with " turned to ' when the text has no ' of its own.
export function svgDataUri(svgText) {
  const svg = svgText.replace(/\n$/, '');
  const swapQuotes = !svg.includes("'");
  let uri = 'data:image/svg+xml,';
  for (const byte of new TextEncoder().encode(svg)) {
    if (byte === 0x22 && swapQuotes) uri += "'";
    else if (byte >= 0x20 && byte < 0x7f && !'"#%<>&[\\]^`{|}'.includes(String.fromCharCode(byte))) uri += String.fromCharCode(byte);
    else uri += `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return uri;
}
