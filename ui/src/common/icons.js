// Line icons drawn in the colour of the text around them. The page uses these instead of
// symbol characters that the fonts of a Linux machine may not have.

const PATHS = {
  microphone: '<rect x="9" y="3" width="6" height="11" rx="3"></rect><path d="M5 11a7 7 0 0 0 14 0M12 18v3M9 21h6"></path>',
  info: '<circle cx="12" cy="12" r="9"></circle><path d="M12 11v5.5M12 7.8v.01"></path>',
};

/** The icon's markup; decorative (hidden from assistive technology), so the control that
 * holds it carries the name. */
export function lineIcon(name, className) {
  return `<svg class="${className}" viewBox="0 0 24 24" width="24" height="24" fill="none" stroke="currentColor"`
    + ` stroke-width="1.7" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true" focusable="false">${PATHS[name] ?? ''}</svg>`;
}
