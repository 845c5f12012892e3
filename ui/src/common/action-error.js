// Failures of workspace and guide actions as a titled instruction with the raw message
// under "Details": the user learns what to do first and can still share the exact text.

import { escapeHtml } from './escape.js';
import { errorMessage, errorText } from './error-text.js';

const GENERIC_INSTRUCTION = 'Try again. If it still fails, open Details and share the message.';

// First match wins; the order is part of the meaning (a network failure that also says
// "not found" is a connection problem).
const RULES = [
  {
    pattern: /already[\s\S]*(?:prepar|process)|preparation is running|wait before replacing/i,
    title: 'Preparation is in progress',
    instruction: () => 'Wait for the current preparation to finish, then retry this action.',
  },
  {
    pattern: /credits|insufficient.balance|payment.required/i,
    title: 'Credits need attention',
    instruction: () => 'Check your credit balance, then retry the action.',
  },
  {
    pattern: /no finished videos|no finished graphics/i,
    title: 'No compatible media saved',
    instruction: (message) => (/graphic/i.test(message)
      ? 'Upload a finished graphic or generate one for this scene.'
      : 'Use Add finished video to upload a filmed or generated clip.'),
  },
  {
    pattern: /speech[\s\S]*(?:match|recording)|recording[\s\S]*(?:contain|match)|consecutive speech|audio placeholder/i,
    title: 'Recording needs review',
    instruction: () => 'Compare this scene’s script with your recording. Replace only the missing take, then prepare again.',
  },
  {
    pattern: /no audio|audio.only|spoken audio/i,
    title: 'This file cannot supply the required media',
    instruction: () => 'Choose a video with spoken audio for a recording, or a compatible file for this action.',
  },
  {
    pattern: /network|fetch|connection|offline|time ?out|timed ?out/i,
    title: 'Connection interrupted',
    instruction: () => 'Check your internet connection, then retry. Your saved uploads remain available.',
  },
  {
    pattern: /unavailable|not found|no such file|cannot find|missing file/i,
    title: 'Media could not be opened',
    instruction: () => 'Check that the file is still on this computer, or choose a replacement.',
  },
  {
    pattern: /product image|source image|avatar image/i,
    title: 'A required reference needs attention',
    instruction: (message) => message,
  },
];

// The message without any "Error:" in front; an error with an empty message keeps its text form.
function actionMessage(error) {
  const text = errorMessage(error ?? '') || errorText(error ?? '') || 'The action could not finish.';
  return text.replace(/^\s*Error:\s*/, '').trim();
}

export function classifyActionError(error) {
  const message = actionMessage(error);
  for (const rule of RULES) {
    if (rule.pattern.test(message)) return { title: rule.title, instruction: rule.instruction(message), detail: message };
  }
  const instruction = message.length <= 240
    ? `${message} Try again; if it continues, share the Details below.`
    : GENERIC_INSTRUCTION;
  return { title: 'Action could not finish', instruction, detail: message };
}

export function showActionError(element, error, { focus = true } = {}) {
  if (!element) return;
  const { title, instruction, detail } = classifyActionError(error);
  element.classList.add('kv-action-error');
  element.classList.remove('hidden');
  element.setAttribute('role', 'alert');
  element.setAttribute('tabindex', '-1');
  element.innerHTML = `<p class="kv-action-error-title"><strong>⚠ ${escapeHtml(title)}</strong></p>
<p class="kv-action-error-instruction">${escapeHtml(instruction)}</p>
<details class="kv-action-error-details"><summary>Details</summary><pre>${escapeHtml(detail)}</pre></details>`;
  if (focus) {
    element.focus({ preventScroll: true });
    element.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }
}
