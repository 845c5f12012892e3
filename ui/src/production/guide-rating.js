// The rating page after a Record Myself guide is finished: one to five stars, saved as soon
// as one is chosen, then an optional comment; both go to the service.

import { PageState } from '../common/state.js';
import { showRoute } from '../common/navigation.js';
import { commentOnProductionGuide, rateProductionGuide } from '../api/guides.js';
import { guideDisplayName } from '../guides/guide-lookups.js';
import { errorMessage } from '../common/error-text.js';

const STAR_LABELS = ['1 star', '2 stars', '3 stars', '4 stars', '5 stars'];

export function leaveGuideToHome() {
  PageState.productionGuideId = null;
  PageState.videoPlanGuided = null;
  showRoute('home');
}

export function showGuideRating(guide, page = globalThis.document.getElementById('page')) {
  page.innerHTML = `<div class="card production-feedback">
  <h1 class="page-title">How is Your Video Looking?</h1>
  <p class="muted">Choose a rating from 1 to 5 stars. Your rating is saved as soon as you select it.</p>
  <div class="feedback-stars" role="radiogroup" aria-label="Rate your video">
    ${STAR_LABELS.map((label, index) => `<button type="button" class="feedback-star" role="radio" aria-checked="false" data-feedback-rating="${index + 1}" aria-label="${label}">★</button>`).join('')}
  </div>
  <div id="production-feedback-rating-label" class="feedback-rating-label">Select a star rating</div>
  <div id="production-feedback-status" class="production-feedback-status" aria-live="polite"></div>
  <div id="production-feedback-comment" class="feedback-comment">
    <label for="production-feedback-comment-text">Would you like to tell us more? <span class="muted">Optional</span></label>
    <textarea id="production-feedback-comment-text" class="input" maxlength="5000" rows="5" placeholder="Share any comments about your Production Guide or finished video."></textarea>
    <div class="page-actions">
      <button type="button" class="btn" id="production-feedback-skip">Skip Comment</button>
      <button type="button" class="btn btn-primary" id="production-feedback-submit">Submit Comment</button>
    </div>
  </div>
</div>`;
  const root = page.firstElementChild;
  const stars = [...root.querySelectorAll('[data-feedback-rating]')];
  const status = root.querySelector('#production-feedback-status');
  const label = root.querySelector('#production-feedback-rating-label');
  const comment = root.querySelector('#production-feedback-comment');
  const submit = root.querySelector('#production-feedback-submit');
  const setStatus = (text, kind = '') => {
    status.className = `production-feedback-status${kind ? ` ${kind}` : ''}`;
    status.textContent = text;
  };
  let feedbackUuid = '';

  for (const star of stars) {
    star.addEventListener('click', async () => {
      const rating = Number(star.getAttribute('data-feedback-rating'));
      for (const other of stars) other.disabled = true;
      setStatus('Saving your rating…');
      try {
        feedbackUuid = await rateProductionGuide({
          productionGuideId: guide.production_guide_id, productionGuideName: guideDisplayName(guide), rating,
        });
        for (const other of stars) {
          const chosen = Number(other.getAttribute('data-feedback-rating')) <= rating;
          other.classList.toggle('selected', chosen);
          other.setAttribute('aria-checked', other === star ? 'true' : 'false');
        }
        label.textContent = `${rating} star${rating === 1 ? '' : 's'} selected`;
        setStatus('Thank you — your rating was saved.', 'success');
        comment.classList.add('visible');
      } catch (error) {
        setStatus(errorMessage(error), 'error');
        for (const other of stars) other.disabled = false;
      }
    });
  }
  root.querySelector('#production-feedback-skip').addEventListener('click', leaveGuideToHome);
  submit.addEventListener('click', async () => {
    const text = root.querySelector('#production-feedback-comment-text').value.trim();
    if (text === '') {
      setStatus('Enter a comment or choose Skip Comment.', 'error');
      return;
    }
    submit.disabled = true;
    setStatus('Submitting your comment…');
    try {
      await commentOnProductionGuide(feedbackUuid, text);
      leaveGuideToHome();
    } catch (error) {
      setStatus(errorMessage(error), 'error');
      submit.disabled = false;
    }
  });
}
