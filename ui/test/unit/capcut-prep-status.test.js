import test from 'node:test';
import assert from 'node:assert/strict';
import { capcutStatusText, classifyCapcutError } from '../../src/capcut/capcut-prep-status.js';

const job = (status, extra = {}) => ({ job_uuid: 'j', status, result: {}, ...extra });

test('the CapCut status line follows the first rule that applies', () => {
  const cases = [
    [{ job: job('completed'), last_install: { project_name: 'Kelvaro AB12' } }, {}, 'Project sent. Open CapCut and look for Kelvaro AB12.'],
    [{ job: job('failed'), last_install: { project_name: 'Kelvaro AB12' } }, {}, 'Preparation stopped. Your original recording is unchanged. See the next step below.'],
    [{ job: job('completed'), last_install: { project_name: 'X' }, progress: 'Busy' }, { preparing: true }, 'Project sent. Open CapCut and look for X.'],
    [{ job: job('processing'), progress: 'Transcribing…' }, { preparing: true }, 'Transcribing…'],
    [{ job: job('processing') }, { preparing: true }, 'Checking your recordings and the Video Prep price…'],
    [{ job: job('completed'), progress: 'Reference image for scene 2: saving.' }, { referenceStepRunning: true }, 'Reference image for scene 2: saving.'],
    [{ job: job('completed') }, { referenceStepRunning: true }, 'Preparing reference images. Your edited footage is already saved.'],
    [{ job: job('refund_pending') }, {}, 'Preparation stopped. Confirming your credit refund; keep the app open.'],
    [{ job: job('settlement_pending') }, {}, 'Your edited footage is prepared. Confirming the processing charge…'],
    [{ job: job('prepared') }, {}, 'Your edited footage is prepared. Confirming the processing charge…'],
    [{ job: job('queued') }, {}, 'Matching speech and preparing scene clips and captions locally. Keep this app open.'],
    [{ job: job('processing') }, {}, 'Matching speech and preparing scene clips and captions locally. Keep this app open.'],
    [{ job: job('needs_recording', { footage_mode: 'all_ai' }) }, {}, 'Recording needs attention. Review the unmatched passages in Audio.'],
    [{ job: job('needs_recording', { footage_mode: 'record_myself' }) }, {}, 'Recording needs attention. Review the unmatched passages in Recordings.'],
    [{ job: job('failed') }, {}, 'Preparation stopped. Your original recording is unchanged. See the next step below.'],
    [{ job: job('completed', { result: { has_audio_placeholders: true } }), image_skips: [{ scene_number: 2 }] }, {},
      'Audio and video processing complete. Some speech could not be matched or uses audio placeholders. Review your recordings and Timeline.'],
    [{ job: job('completed'), image_skips: [{ scene_number: 2 }] }, {},
      'Audio and video processing complete. Some reference images were skipped. Review Scene Visuals and Timeline for any remaining items.'],
    [{ job: job('completed'), image_skips: [] }, {}, 'Audio and video processing complete. Review Scene Visuals and Timeline for any remaining items.'],
    [{ job: null, assets: [{ asset_uuid: 'a' }] }, {}, 'Recording selected. Open Prepare & Send to arrange your scenes.'],
    [{}, {}, 'Start with the script, then select your completed recording or narration.'],
  ];
  for (const [capcut, state, expected] of cases) {
    assert.equal(capcutStatusText({ capcut }, state), expected, JSON.stringify([capcut, state]));
  }
  assert.equal(capcutStatusText(null), 'Start with the script, then select your completed recording or narration.');
});

test('errors are classified by their text, in order, then by the failed action', () => {
  const reach = 'Could not reach Kelvaro';
  const close = 'Close CapCut before sending';
  const credit = 'Credit authorization needs attention';
  const upload = 'The recording could not be imported';
  const send = 'The project could not be sent';
  const images = 'Some reference images could not be prepared';
  const other = 'Local preparation could not finish';
  const cases = [
    ['POST quote.php failed', 'capcut-send', reach],
    ['Could not reach the service', null, reach],
    ['Failed to connect to host', null, reach],
    ['Network is unreachable; close CapCut', 'capcut-send', reach],
    ['The request TIMED OUT', null, reach],
    ['fetch failed', null, reach],
    ['Close CapCut completely, then click Send to CapCut again.', 'capcut-send', close],
    ['CapCut is still running', null, close],
    ['Could not check whether CapCut is closed: denied', null, close],
    ['KV_INSUFFICIENT_CREDITS::Not enough credits', 'capcut-prepare', credit],
    ['Your balance is too low', null, credit],
    ['Payment required', null, credit],
    ['Choose a supported video or audio recording.', 'capcut-upload', upload],
    ['A reference image failed', 'capcut-upload', upload],
    ["CapCut's standard project folder was not found. Open CapCut once to create it.", 'capcut-send', send],
    ['Local project folder missing', 'capcut-send', send],
    ['Something odd', 'capcut-retry-images', images],
    ['Avatar reference generation returned no image.', 'capcut-prepare', images],
    ['Add a PHOTO', null, images],
    ['Blueprint context missing', 'capcut-prepare', other],
    ['', undefined, other],
  ];
  for (const [text, phase, title] of cases) {
    assert.equal(classifyCapcutError(text, phase).title, title, `${text} / ${phase}`);
  }
  assert.deepEqual(classifyCapcutError('Close CapCut completely', 'capcut-send'), {
    title: close,
    advice: 'Quit CapCut completely, then select Send to CapCut again. Existing projects will not be overwritten.',
  });
  assert.equal(classifyCapcutError('x', null).advice,
    'Your original files are unchanged. Retry preparation using the selected recording. If it fails again, copy the technical details below for support.');
});
