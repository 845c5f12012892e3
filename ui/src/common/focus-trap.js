// Modal dialogs keep the keyboard inside themselves: Tab and Shift+Tab wrap around the
// dialog's enabled controls. Escape is left to each dialog, which treats it as its cancel.

const CONTROLS = 'button:not([disabled]), select:not([disabled]), textarea:not([disabled]), input:not([disabled]), a[href]';

export function focusableIn(container, selector = CONTROLS) {
  return [...container.querySelectorAll(selector)].filter((element) => !element.closest('.hidden') && !element.hidden);
}

// Moves the focus for a Tab press inside container; true when the press was handled.
export function wrapTab(event, container, selector = CONTROLS) {
  if (event.key !== 'Tab') return false;
  const items = focusableIn(container, selector);
  if (items.length === 0) {
    event.preventDefault();
    return true;
  }
  const index = items.indexOf(container.ownerDocument.activeElement);
  let next;
  if (event.shiftKey) next = index <= 0 ? items[items.length - 1] : items[index - 1];
  else next = index < 0 || index === items.length - 1 ? items[0] : items[index + 1];
  event.preventDefault();
  next.focus();
  return true;
}

// Gives the focus back to where it was before a dialog opened, if that element is still there.
export function restoreFocus(previous, options) {
  if (previous && typeof previous.focus === 'function' && previous.isConnected) previous.focus(options);
}
