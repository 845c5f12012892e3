// The copy buttons of the guide pages and the workspace share one clipboard write and its
// "Copied" feedback.

// Writes text to the clipboard and says "Copied" on the button for 1.2 s.
export async function copyTextWithFeedback(text, button) {
  try {
    await globalThis.navigator.clipboard.writeText(String(text ?? ''));
    if (!button) return;
    const label = button.textContent;
    button.textContent = 'Copied';
    setTimeout(() => { button.textContent = label; }, 1200);
  } catch (error) {
    console.error('Clipboard copy failed', error);
  }
}
