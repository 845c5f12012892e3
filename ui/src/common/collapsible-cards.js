// Section cards of the long analysis pages open and close by their headings. Each card's
// state is remembered per page key for as long as the application runs (never on disk);
// a card never opened starts closed.

const openCards = new Map();
let contentCounter = 0;

const CHEVRON = '<svg width="20" height="20" viewBox="0 0 20 20" aria-hidden="true" focusable="false">'
  + '<path d="M5 7.5l5 5 5-5" fill="none" stroke="currentColor" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/></svg>';

function newCards(page) {
  return [...page.querySelectorAll('section.tessary-card:not([data-collapsible])')]
    .filter((card) => card.querySelector('h3.section-title'));
}

function makeCollapsible(card, key) {
  const doc = card.ownerDocument;
  const title = card.querySelector('h3.section-title');
  const row = title.closest('.section-heading-row');
  const heading = row && row.parentElement === card ? row : title;

  const headingBox = doc.createElement('div');
  headingBox.className = 'kv-collapse-heading';
  const content = doc.createElement('div');
  content.className = 'kv-collapse-content';
  contentCounter += 1;
  content.id = `kv-card-content-${contentCounter}`;
  const toggle = doc.createElement('button');
  toggle.type = 'button';
  toggle.className = 'kv-collapse-toggle';
  toggle.setAttribute('aria-controls', content.id);
  toggle.innerHTML = CHEVRON;

  headingBox.appendChild(heading);
  while (card.firstChild) content.appendChild(card.firstChild);
  headingBox.appendChild(toggle);
  card.appendChild(headingBox);
  card.appendChild(content);
  card.setAttribute('data-collapsible', 'true');

  const setOpen = (open) => {
    content.classList.toggle('hidden', !open);
    card.classList.toggle('is-collapsed', !open);
    toggle.setAttribute('aria-expanded', open ? 'true' : 'false');
    const label = title.textContent.trim();
    toggle.setAttribute('aria-label', `${open ? 'Collapse' : 'Expand'} ${label}`);
    toggle.title = open ? 'Collapse' : 'Expand';
    openCards.set(key, open);
  };
  card.kvExpand = () => setOpen(true);
  card.kvCollapse = () => setOpen(false);
  setOpen(openCards.get(key) === true);

  toggle.addEventListener('click', () => setOpen(card.classList.contains('is-collapsed')));
  headingBox.addEventListener('click', (event) => {
    if (event.target.closest('button, a, input, select')) return;
    toggle.click();
  });
}

function collapsibleCards(page) {
  return [...page.querySelectorAll('[data-collapsible="true"]')];
}

// page: the view's element; keyPrefix: "tessary:<video id>" or "blueprint:<blueprint id>".
export function makeCardsCollapsible(page, keyPrefix) {
  if (!page) return;
  const cards = newCards(page);
  if (cards.length === 0) return;
  cards.forEach((card, position) => {
    makeCollapsible(card, `${keyPrefix}:${card.id || position}`);
  });

  if (!page.querySelector('.kv-collapse-all')) {
    const bar = page.ownerDocument.createElement('div');
    bar.className = 'kv-collapse-all';
    bar.innerHTML = '<button type="button" class="btn btn-compact" data-expand-all>Expand all</button>'
      + '<button type="button" class="btn btn-compact" data-collapse-all>Collapse all</button>';
    cards[0].parentElement.insertBefore(bar, cards[0]);
    bar.querySelector('[data-expand-all]').addEventListener('click', () => {
      for (const card of collapsibleCards(page)) card.kvExpand?.();
    });
    bar.querySelector('[data-collapse-all]').addEventListener('click', () => {
      for (const card of collapsibleCards(page)) card.kvCollapse?.();
    });
  }

  // Capture phase, so the card is open before the view's own handler scrolls to it.
  for (const link of page.querySelectorAll('[data-jump], [data-bp-jump]')) {
    link.addEventListener('click', () => {
      const id = link.hasAttribute('data-bp-jump')
        ? `blueprint-${link.getAttribute('data-bp-jump')}`
        : `tessary-${link.getAttribute('data-jump')}`;
      const target = page.ownerDocument.getElementById(id);
      if (target && target.kvExpand) target.kvExpand();
    }, true);
  }
}
