// What the script review dialog knows apart from its page: the service's last answer and
// review, the draft being edited and whether it has unsaved edits, the claim in view and its
// passage, and the claims skipped. The dialog draws from it and reports the user's edits and
// choices to it; nothing here touches the DOM.

import { sameScriptDraft } from '../../../src/capcut/engine/scene-inputs.mjs';
import { actionPayload, locatedClaims, removeQuote } from './claim-model.js';

const clone = (value) => JSON.parse(JSON.stringify(value ?? null));

function draftOf(value) {
  const draft = clone(value) || { turns: [] };
  if (!Array.isArray(draft.turns)) draft.turns = [];
  return draft;
}

export class ScriptReviewModel {
  // answer: the service's answer to "get".
  constructor(answer) {
    this.last = answer;
    this.review = (answer && answer.review) || {};
    this.draft = draftOf(this.review.draft);
    this.edited = false;
    this.selectedId = null;
    this.activeTurnId = null;
    this.skipped = new Set();
  }

  claims() {
    return Array.isArray(this.review.claims) ? this.review.claims : [];
  }

  turnById(id) {
    return this.draft.turns.find((turn) => turn && turn.id === id);
  }

  located(turn) {
    return locatedClaims(this.claims(), turn.id, turn.text);
  }

  // The arguments of a request, from the review as last answered.
  payload(action, extra = {}) {
    return actionPayload(action, this.review, extra);
  }

  take(answer) {
    this.last = answer || {};
    if (this.last.review) this.review = this.last.review;
  }

  // A passage's new wording; false when it is what the passage already says.
  edit(turn, text) {
    if (turn.text === text) return false;
    turn.text = text;
    this.edited = true;
    return true;
  }

  // The next save: nothing to save, a draft the service already holds, or a copy to send
  // (the draft as it stands now; later edits wait for the save after it).
  beginSave() {
    if (!this.edited) return { kind: 'none' };
    const copy = clone(this.draft);
    this.edited = false;
    if (sameScriptDraft(copy, this.review.draft)) return { kind: 'same' };
    return { kind: 'save', draft: copy };
  }

  saveFailed() {
    this.edited = true;
  }

  // After a save is answered: the save line's text. With no edits since, the draft takes the
  // call to action the service settled on.
  saved() {
    if (!this.edited && this.review.draft) this.draft.cta_spoken_text = this.review.draft.cta_spoken_text;
    return this.edited ? 'Unsaved edits' : 'Saved';
  }

  // The claim to show for a passage: the one at the caret, else the one in view, else the
  // first not skipped, else the first.
  chooseClaimFor(turn, caret) {
    const located = this.located(turn);
    if (caret !== undefined) {
      const hit = located.find((item) => caret >= item.start && caret <= item.end);
      if (hit) return hit.claim.id;
    }
    if (located.some((item) => item.claim.id === this.selectedId)) return this.selectedId;
    const open = located.find((item) => !this.skipped.has(item.claim.id));
    if (open) return open.claim.id;
    return located.length > 0 ? located[0].claim.id : null;
  }

  activate(turn, caret) {
    this.activeTurnId = turn.id;
    this.selectedId = this.chooseClaimFor(turn, caret);
  }

  pick(turnId, claimId) {
    if (turnId !== undefined) this.activeTurnId = turnId;
    this.selectedId = claimId;
  }

  // The claim panel's content: the passage in view, its claims and the one selected. A
  // selected claim the wording no longer holds gives way to the first one not skipped.
  panel() {
    const turn = this.activeTurnId !== null ? this.turnById(this.activeTurnId) : null;
    if (!turn) return null;
    const located = this.located(turn);
    if (this.selectedId && !located.some((item) => item.claim.id === this.selectedId)) {
      const open = located.find((item) => !this.skipped.has(item.claim.id));
      this.selectedId = open ? open.claim.id : null;
    }
    return { turn, located, selected: located.find((item) => item.claim.id === this.selectedId) };
  }

  closeClaim() {
    this.selectedId = null;
    this.activeTurnId = null;
  }

  // Skips a claim and moves to the next one not skipped that its passage still holds.
  skip(claimId) {
    this.skipped.add(claimId);
    const next = this.claims().find((item) => {
      if (!item || this.skipped.has(item.id)) return false;
      const owner = this.turnById(item.turn_id);
      return owner && locatedClaims([item], owner.id, owner.text).length > 0;
    });
    this.selectedId = next ? next.id : null;
    if (next) this.activeTurnId = next.turn_id;
  }

  // Takes a claim's words out of its passage; false when the passage no longer holds them.
  removeClaim(turn, claim) {
    const current = locatedClaims([claim], turn.id, turn.text)[0];
    if (!current) return false;
    turn.text = removeQuote(turn.text, current.start, claim.quote.length);
    this.edited = true;
    return true;
  }

  // An earlier version becomes the draft; value is the version list's choice.
  restore(value) {
    const version = Number(value);
    const entry = (Array.isArray(this.review.history) ? this.review.history : []).find((item) => item && Number(item.version) === version);
    if (!entry || value === '') throw new Error('Select a saved version first.');
    this.draft = draftOf(entry.draft);
    this.edited = true;
  }

  // A script already confirmed with this very wording needs no new confirmation.
  unchangedSinceConfirmed() {
    return this.last.job_status !== 'awaiting_script' && sameScriptDraft(this.draft, this.review.confirmed);
  }

  // The scenes an apply would change, or the service's reason it cannot.
  applyImpact() {
    const impact = this.last.impact || {};
    if (impact.error) throw new Error(impact.error);
    return impact.affected_scenes;
  }
}
