// One item's card in the import view's progress list: name, message and bar.

import { showRoute } from '../common/navigation.js';
import { startVideoAnalysis } from './analysis-flow.js';
import { openVideoButton } from './open-existing.js';

export function createProgressCard(list, name) {
  const card = document.createElement('div');
  card.className = 'card import-progress-card';
  const title = document.createElement('strong');
  title.className = 'import-progress-name';
  title.textContent = name;
  const message = document.createElement('div');
  message.className = 'muted import-progress-message';
  const bar = document.createElement('div');
  bar.className = 'progress';
  const fill = document.createElement('div');
  fill.style.width = '0%';
  bar.append(fill);
  card.append(title, message, bar);
  if (list) list.append(card);
  return {
    element: card,
    set(text, percent) {
      message.textContent = text;
      if (percent !== undefined) fill.style.width = `${percent}%`;
    },
    fail(text) {
      message.textContent = text;
      message.classList.remove('muted');
      message.style.color = '#dc2626';
      message.style.fontWeight = '600';
      fill.style.width = '100%';
    },
    // "Analyze": to the library, then the analysis on the next frame.
    addAnalyze(videoId) {
      const block = document.createElement('div');
      block.className = 'row-actions';
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'btn btn-primary';
      button.textContent = 'Analyze';
      button.addEventListener('click', () => {
        showRoute('library');
        requestAnimationFrame(() => startVideoAnalysis(videoId, false));
      });
      block.append(button);
      card.append(block);
    },
    addOpenVideo(videoId) {
      card.append(openVideoButton(videoId));
    },
  };
}

// The file name of a path: its last component at "/" or "\".
export function fileNameOf(path) {
  const parts = String(path ?? '').split(/[\\/]/);
  return parts[parts.length - 1] || String(path ?? '');
}
