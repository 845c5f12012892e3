// Free-form guide and Blueprint values read as text. The service writes directions as text,
// lists of texts or objects with the text under one of a few keys; each view reads them in
// its own way, named here.

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

function keyedText(value, keys, itemText, separator) {
  if (typeof value === 'string') return value;
  if (Array.isArray(value)) return value.map(itemText).filter((text) => text.trim() !== '').join(separator);
  if (isObject(value)) {
    for (const key of keys) {
      const text = itemText(value[key]);
      if (text !== '') return text;
    }
  }
  return '';
}

/** Scene model texts: lists one item a line; objects by instructions, description, text, notes. */
export function valueText(value) {
  return keyedText(value, ['instructions', 'description', 'text', 'notes'], valueText, '\n');
}

/** Scene summary texts: lists joined by " · "; objects by instructions, description, prompt,
 * style, notes. */
export function displayText(value) {
  return keyedText(value, ['instructions', 'description', 'prompt', 'style', 'notes'], displayText, ' · ');
}

/** Avatar texts: every key of an object on its own line as "key words: value". */
export function plainText(value) {
  if (typeof value === 'string') return value;
  if (Array.isArray(value) && value.length > 0) return value.map(plainText).join('\n');
  if (isObject(value)) {
    return Object.entries(value).map(([key, item]) => `${key.replace(/_/g, ' ')}: ${plainText(item)}`).join('\n');
  }
  return value === undefined || value === null ? '' : String(value);
}

/** The first non-empty text of the values as `read` reads them; empty when none has text. */
export function firstText(read, ...values) {
  for (const value of values) {
    const text = read(value);
    if (text !== '') return text;
  }
  return '';
}

/** Prompt texts: lists joined by "; "; objects by description, action, text, instructions;
 * trimmed. */
export function promptText(value) {
  return keyedText(value, ['description', 'action', 'text', 'instructions'], promptText, '; ').trim();
}
