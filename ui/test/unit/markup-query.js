// Reading rendered markup in node tests without a DOM: the opening tags that carry an
// attribute, and the visible text with the page's escapes undone.

const ENTITIES = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };
const decode = (text) => text.replace(/&(amp|lt|gt|quot|#39);/g, (entity) => ENTITIES[entity]);

function parseAttrs(source) {
  const attrs = {};
  for (const match of source.matchAll(/([\w-:]+)(?:="([^"]*)")?/g)) attrs[match[1]] = match[2] === undefined ? '' : decode(match[2]);
  return attrs;
}

/** Every element whose opening tag has the attribute (optionally with the value): its tag,
 * attributes and the text up to its first child tag. */
export function withAttr(html, name, value) {
  const found = [];
  for (const match of html.matchAll(/<([a-z0-9]+)((?:\s+[\w-:]+(?:="[^"]*")?)*)\s*>([^<]*)/gi)) {
    const attrs = parseAttrs(match[2]);
    if (!(name in attrs)) continue;
    if (value !== undefined && attrs[name] !== String(value)) continue;
    found.push({ tag: match[1].toLowerCase(), attrs, text: decode(match[3]) });
  }
  return found;
}

/** The labels of the buttons carrying the hook, in order. */
export const hookLabels = (html, hook, value) => withAttr(html, hook, value).filter((el) => el.tag === 'button').map((el) => el.text);

/** The markup's text as read, tags dropped and escapes undone, whitespace collapsed. */
export const visibleText = (html) => decode(html.replace(/<[^>]*>/g, ' ')).replace(/\s+/g, ' ').trim();
