// The one way a value from records, commands or the user enters markup.

const replacements = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (ch) => replacements[ch]);
}

// An image source taken from an answer: only an inline image (a data URL of an image
// type) is used; anything else gives the empty text, so no answer can make the page
// load from elsewhere.
export function imageDataUrl(value) {
  return typeof value === 'string' && value.startsWith('data:image/') ? value : '';
}
