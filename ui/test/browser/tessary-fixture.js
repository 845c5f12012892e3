// A library record with a full Tessary (about 20 KB of JSON) and its prepared frames, for the
// Tessary screen's tests, screenshots and benchmark. `mark` is put into every text and every
// free-form key, so a hostile pass can check that none of it becomes markup.

const SECTION_TEXT = 'The presenter holds the product close to the lens while the caption repeats the promise';

export function tessaryVideo({ id = 'vid-1', frames = 40, mark = '' } = {}) {
  const m = (text) => `${mark}${text}`;
  const key = (name) => (mark ? `${mark}${name}` : name);
  const duration = 40;
  const cuts = [0, 4.2, 9.6, 15, 21.4, 28, 34.5];
  const shotMap = cuts.map((start, index) => ({
    shot_number: index + 1,
    start_seconds: start,
    end_seconds: index + 1 < cuts.length ? cuts[index + 1] : duration,
    reference_time_seconds: Math.round((start + (cuts[index + 1] ?? duration)) * 500) / 1000,
    boundary_status: ['user_reviewed', 'candidate_needs_review', 'visually_grouped_v2'][index % 3],
  }));
  const evidence = (time) => [
    { time_seconds: time, evidence_type: m('frame'), observation: m(`${SECTION_TEXT} at ${time} s.`) },
    { time_seconds: time + 0.8, evidence_type: 'transcript', text: m('“You have to try this.”') },
  ];
  const structure = shotMap.map((shot, index) => ({
    structure_type: m(['hook', 'problem', 'demonstration', 'proof', 'benefit', 'offer', 'call_to_action'][index]),
    start_seconds: shot.start_seconds,
    end_seconds: shot.end_seconds,
    description: m(`${SECTION_TEXT}; beat ${index + 1} moves the story forward with a new angle.`),
    spoken_text: m(`Line ${index + 1}: this is exactly what I needed every single morning.`),
    visual_description: m('Handheld close-up, warm light, bold white caption in the lower third.'),
    purpose: m('Keeps attention by answering the question the previous beat raised.'),
    evidence: evidence(shot.start_seconds + 0.4),
  }));
  const tessary = {
    summary: m('A fast first-person demonstration that turns a daily annoyance into a one-step fix, closing on a limited offer.'),
    primary_format: { format_name: m('Problem / Solution Demo'), confidence: 0.876, reason: m('Opens on the problem, demonstrates, then proves.') },
    source_video_metadata: { duration_seconds: duration, width: 1080, height: 1920, shot_boundaries: cuts },
    transcript: m('This is exactly what I needed. Every morning the same mess, and now one step. Look at that. Get yours today.'),
    transcript_segments: Array.from({ length: 12 }, (_, index) => ({
      start_seconds: index * 3.3, end_seconds: index * 3.3 + 3.1, text: m(`Segment ${index + 1} of the spoken script, word for word.`),
    })),
    opening_hook: {
      start_seconds: 0, end_seconds: 4.2, [key('hook_type')]: m('pattern_interrupt'),
      [key('why_it_works')]: m('The mess is shown before any product appears.'), strength: 0.8, evidence: evidence(0.5),
    },
    structure,
    shot_map: shotMap,
    visual_analysis: {
      visual_style: m('UGC handheld'), setting: m('Kitchen counter'), people_shown: true, product_visible: true,
      camera_style: m('Close, handheld, quick push-ins'), captions_present: true, text_overlays_present: true,
      demonstration_present: true, production_quality: m('Phone-shot, clean audio'), notes: 'not listed', evidence: evidence(2),
    },
    avatar_details: {
      presenter_presence: m('On camera throughout'), apparent_archetype: m('Busy parent'), apparent_age_range: '30-40',
      appearance_and_style: m('Casual, natural make-up'), wardrobe: m('Grey hoodie'), expression: m('Relieved, amused'),
      framing_and_placement: m('Centre frame, chest up'), why_it_works: m('Feels like a friend’s tip.'), evidence: evidence(6),
    },
    audio_analysis: {
      music_present: true, music_style: m('Light acoustic'), mood: m('Upbeat'), speaker_type: m('Presenter voice'),
      speech_pacing: m('Fast, clipped'), sound_effects_present: false, pacing: m('Cuts every 4-6 s'), extra: 'hidden',
    },
    tone_and_format: { [key('tone')]: m('Conversational'), [key('format')]: m('Vertical 9:16'), [key('energy_level')]: 7.5 },
    cta_analysis: { time_seconds: 37.2, [key('cta_text')]: m('Get yours today'), [key('cta_type')]: m('verbal + caption'), urgency: true },
    closing: { [key('ending_type')]: m('Offer and logo'), [key('loop_back')]: false },
    persuasion: {
      primary_promise: m('One step instead of five'), problem: m('Daily mess'), solution: m('The product'),
      benefits: [m('Saves time'), m('Less cleaning')], social_proof: m('“Thousands switched”'), urgency: m('Today only'),
      scarcity: '', fear: null,
    },
    notable_moments: [
      { time_seconds: 9.8, evidence_type: m('visual_change'), observation: m('Hard cut to the before/after split.') },
      { time_seconds: 21.6, evidence_type: 'caption', observation: m('Caption turns red for the price.') },
    ],
    what_appears_to_work: [m('Problem shown in the first second'), { observation: m('Real hands, real mess') }],
    weaknesses: [{ [key('issue')]: m('Logo is small'), [key('severity')]: 'low' }],
    reusable_elements: [m('Before/after split'), { text: m('Price caption in red') }],
    uncertainties: [{ description: m('Voice may be dubbed') }],
    evidence_frame_timestamps: shotMap.map((shot) => shot.reference_time_seconds),
  };
  return {
    video_id: id,
    original_filename: m('kitchen-demo.mp4'),
    stored_filename: 'kitchen-demo.mp4',
    display_name: m('Kitchen demo: before/after'),
    stored_path: `/data/videos/${id}.mp4`,
    source_url: null,
    imported_at: '2026-12-01T10:00:00Z',
    status: 'tessary_ready',
    duration_seconds: duration,
    width: 1080,
    height: 1920,
    codec: 'h264',
    fps: 30,
    file_size_bytes: 5_000_000,
    content_sha256: 'a'.repeat(64),
    frames: Array.from({ length: frames }, (_, index) => ({
      time_seconds: Math.round((index + 0.5) * (duration / frames) * 1000) / 1000,
      path: `/data/evidence/${id}/frame_${String(index + 1).padStart(2, '0')}.jpg`,
    })),
    thumbnail_path: `/data/evidence/${id}/thumbnail.jpg`,
    prepared_at: '2026-12-01T10:01:00Z',
    shot_boundaries: cuts,
    analysis_request_uuid: null,
    analysis_job_uuid: 'job-1',
    analysis_pricing_duration_seconds: duration,
    analysis_payment_source: 'platform_credits',
    analysis_error: null,
    analyzed_at: '2026-12-01T10:05:00Z',
    tessary,
  };
}

// A small JPEG-typed data URL whose picture is a solid colour block (an SVG is enough for the page).
export function frameDataUrl(seconds) {
  const hue = Math.round(Number(seconds) * 9) % 360;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="90" height="160"><rect width="90" height="160" fill="hsl(${hue},55%,55%)"/></svg>`;
  return `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;
}

// The nearest-frame answer the native side would give for the record's frames.
export function nearestFrame(video, seconds) {
  let best = null;
  video.frames.forEach((frame, index) => {
    if (!best || Math.abs(frame.time_seconds - seconds) < Math.abs(best.frame.time_seconds - seconds)) best = { frame, index };
  });
  return best ? { data_url: frameDataUrl(best.frame.time_seconds), time_seconds: best.frame.time_seconds, frame_index: best.index } : null;
}
