// The sign-in page: an e-mailed six-digit code signs in, or creates the account when the
// code is verified. Both modes use the same two commands; only the texts differ.

import { PageState } from '../common/state.js';
import { sendLoginCode, verifyLoginCode } from '../api/account.js';
import { showStatus, hideStatus } from '../common/status.js';
import { brandMarkup } from '../common/brand.js';

const TEXTS = {
  signin: {
    eyebrow: 'Desktop sign in',
    heading: 'Welcome back',
    lead: 'Use the same Kelvaro account you use on the web.',
    send: 'Send login code',
    codeHeading: 'Check your email',
    verify: 'Sign in',
    sent: 'Code sent. Check your email.',
  },
  create: {
    eyebrow: 'Start free',
    heading: 'Create your Kelvaro account',
    lead: 'Enter your email and we’ll send a 6-digit verification code. Verifying the code creates your account and signs this computer in.',
    send: 'Create free account',
    codeHeading: 'Verify your email',
    verify: 'Verify & create account',
    sent: 'Verify the code to create your account.',
  },
};

// Exactly six digits after trimming, or null.
export function loginCode(text) {
  const code = String(text ?? '').trim();
  return /^[0-9]{6}$/.test(code) ? code : null;
}

function footMarkup(mode) {
  if (mode === 'create') {
    return 'Already have an account? <button type="button" class="auth-foot-link" id="auth-foot-signin">Sign in</button>';
  }
  return 'New to Kelvaro? <button type="button" class="auth-foot-link" id="auth-foot-create">Create a free account</button>';
}

function pageMarkup(mode) {
  const t = TEXTS[mode];
  const callout = mode === 'create'
    ? `<div class="auth-callout"><strong>Free starter AI credits</strong><span>No credit card required.</span></div>`
    : '';
  return `<div class="login-wrap">
  <div class="login-card desktop-auth-card">
    ${brandMarkup('login-logo')}
    <div class="auth-tabs">
      <button type="button" class="auth-tab${mode === 'signin' ? ' active' : ''}" id="auth-signin-tab">Sign in</button>
      <button type="button" class="auth-tab${mode === 'create' ? ' active' : ''}" id="auth-create-tab">Create free account</button>
    </div>
    <div class="eyebrow">${t.eyebrow}</div>
    <h1 class="auth-heading">${t.heading}</h1>
    <p class="auth-lead">${t.lead}</p>
    ${callout}
    <div class="stack auth-step" id="login-step-email">
      <label class="field"><span>Email</span>
        <input class="input" id="login-email" type="email" autocomplete="email" placeholder="you@example.com">
      </label>
      <button type="button" class="btn btn-primary btn-large" id="send-code">${t.send}</button>
    </div>
    <div class="stack auth-step hidden" id="login-step-code">
      <div>
        <h2 class="section-title auth-code-heading">${t.codeHeading}</h2>
        <p class="muted" id="auth-code-copy">Enter the 6-digit code we sent you.</p>
      </div>
      <label class="field"><span>6-digit code</span>
        <input class="input" id="login-code" inputmode="numeric" maxlength="6" autocomplete="one-time-code" placeholder="000000">
      </label>
      <button type="button" class="btn btn-primary btn-large" id="verify-code">${t.verify}</button>
      <button type="button" class="btn" id="back-email">Use another email</button>
    </div>
    <div id="login-status" class="status hidden"></div>
    <div class="auth-foot">${footMarkup(mode)}</div>
  </div>
</div>`;
}

// onSignedIn: runs once the code is verified (the signed-in start-up).
export function renderSignIn(mode = 'signin', onSignedIn) {
  const current = mode === 'create' ? 'create' : 'signin';
  const app = document.getElementById('app');
  app.innerHTML = pageMarkup(current);
  const t = TEXTS[current];
  const emailField = app.querySelector('#login-email');
  const codeField = app.querySelector('#login-code');
  const emailStep = app.querySelector('#login-step-email');
  const codeStep = app.querySelector('#login-step-code');

  const switchTo = (nextMode) => {
    const typed = emailField.value;
    renderSignIn(nextMode, onSignedIn);
    const field = document.getElementById('login-email');
    field.value = typed;
    field.focus();
  };
  for (const [id, target] of [
    ['auth-signin-tab', 'signin'], ['auth-create-tab', 'create'],
    ['auth-foot-signin', 'signin'], ['auth-foot-create', 'create'],
  ]) {
    const button = app.querySelector(`#${id}`);
    if (button) button.addEventListener('click', () => switchTo(target));
  }

  app.querySelector('#send-code').addEventListener('click', async () => {
    const email = emailField.value.trim();
    if (!email) {
      showStatus('#login-status', 'Enter your email.', 'error');
      return;
    }
    try {
      await sendLoginCode(email);
    } catch (error) {
      showStatus('#login-status', String(error), 'error');
      return;
    }
    PageState.pendingEmail = email;
    PageState.authMode = current;
    emailStep.classList.add('hidden');
    codeStep.classList.remove('hidden');
    app.querySelector('#auth-code-copy').textContent = `We sent a 6-digit code to ${email}.`;
    showStatus('#login-status', t.sent, 'success');
    codeField.focus();
  });

  app.querySelector('#back-email').addEventListener('click', () => {
    codeStep.classList.add('hidden');
    emailStep.classList.remove('hidden');
    hideStatus('#login-status');
  });

  app.querySelector('#verify-code').addEventListener('click', async () => {
    const code = loginCode(codeField.value);
    if (code === null) {
      showStatus('#login-status', 'Enter the 6-digit code from your email.', 'error');
      return;
    }
    try {
      PageState.auth = await verifyLoginCode(PageState.pendingEmail, code);
      await onSignedIn();
      if (PageState.authMode === 'create') {
        console.log('Kelvaro account verified/created and desktop session established.');
      }
    } catch (error) {
      showStatus('#login-status', String(error), 'error');
    }
  });
}
