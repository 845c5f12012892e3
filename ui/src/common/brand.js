// The brand mark (logo and name) that the sign-in page and the sidebar share.

export const LOGO_PATH = '/assets/kv-logo-F748mXG5.png';

export function brandMarkup(className) {
  return `<div class="${className}"><img class="brand-logo" src="${LOGO_PATH}" alt="Kelvaro"><span>Kelvaro</span></div>`;
}
