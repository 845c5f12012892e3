// The one way a value from records, commands or the user enters markup.

const replacements = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

const SPECIAL = /[&<>"']/;

export function escapeHtml(value) {
  if (value === null || value === undefined) return '';
  const text = String(value);
  // Most texts have nothing to replace: the test is much cheaper than a replace with a callback.
  return SPECIAL.test(text) ? text.replace(/[&<>"']/g, (ch) => replacements[ch]) : text;
}

// An image source taken from an answer: only an inline image (a data URL of an image
// type) is used; anything else gives the empty text, so no answer can make the page
// load from elsewhere.
export function imageDataUrl(value) {
  return typeof value === 'string' && value.startsWith('data:image/') ? value : '';
}
