// The documents the page hands to the PDF commands, made by the page's own builders.
//
//   node page_documents.mjs records     prints {blueprints, guides, video}: records to save
//   node page_documents.mjs documents   reads {blueprints, guides} as the stores list them on
//                                       standard input and prints [{name, command, payload}]
//
// The Blueprint and guides follow the window tests' stored ones (a Record Myself guide, a CapCut
// guide and a HeyGen guide from one Blueprint), with the lengths a real plan reaches; the video
// is the Tessary screen tests' library record, frames included.

import { readFileSync } from 'node:fs';
import { PageState, resetPageState } from '../../ui/src/common/state.js';
import { buildGuideDocument } from '../../ui/src/guides/guide-document.js';
import { heygenGuideData, withAttachedFileMap } from '../../ui/src/heygen/heygen-guide-data.js';
import { heygenPackageGuide } from '../../ui/src/heygen/heygen-downloads.js';
import { selectedGuideReferences } from '../../ui/src/guides/guide-lookups.js';
import { buildSceneWorkspace } from '../../ui/src/scene/scene-workspace.js';
import { guideDocumentData } from '../../ui/src/workspace/workspace-package-data.js';
import { blueprintDocument } from '../../ui/src/blueprints/blueprint-document.js';
import { tessaryVideo } from '../../ui/test/browser/tessary-fixture.js';

const SCENES = [
  ['Hook', 'Host at the kitchen counter holding the mug up to the window light.', 'Tired of coffee that goes cold before the first meeting ends?'],
  ['Problem', 'Close-up of a plain mug left on a desk beside a laptop, steam gone.', 'Every morning I poured a fresh cup, and every morning it was lukewarm by nine.'],
  ['Product reveal', 'The Thermo Mug slides into frame on a wooden board; slow push in.', 'Then I found the Thermo Mug. Double walls, a sealed lid, and a handle that stays cool.'],
  ['Demonstration', 'Split screen: thermometer readings at 0 and 3 hours, both above 60 °C.', 'Three hours later it is still hot. Not warm. Hot.'],
  ['Social proof', 'Three short quotes from customers appear over a soft gradient.', 'Over twelve thousand people have switched, and the reviews say the same thing.'],
  ['Call to action', 'Host smiles and points at the link; the logo settles in the lower third.', 'Tap the link, pick your colour, and have a hot coffee at ten o’clock tomorrow.'],
];

const blueprint = {
  blueprint_id: 'bp-docs-1', created_at: '2026-12-10T08:00:00Z', source_type: 'single_tessary', source_video_ids: ['v1'],
  source_video_names: ['Mug review.mp4'], comparison_id: null, product_service_id: 7, product_service_mode: 'selected',
  product_service_name: 'Thermo Mug', format_id: null, format_name: 'Problem / solution UGC', job_uuid: 'bj-docs-1', references: null,
  blueprint: {
    title: 'Thermo Mug - Hot Coffee All Morning',
    target_duration_seconds: 30,
    selected_format: { format_name: 'Problem / solution UGC', reason: 'The source video wins attention with a relatable morning problem.' },
    creative_direction: {
      core_concept: 'A relatable morning problem solved on camera, with a measured proof of heat.',
      tone: 'Warm, candid and a little playful', pacing: 'Quick cuts in the first three seconds, then steady',
      visual_language: 'Soft daylight, wooden surfaces, close product shots', audio_direction: 'Light acoustic bed under the voice',
    },
    avatar_plan: { used: false, role: 'Host', setting: 'Bright kitchen', wardrobe: 'Plain knit sweater', continuity_notes: 'Same sweater and mug colour in every shot' },
    cast: [
      { character_id: 'host', role: 'Presenter', presence_type: 'visible_person', name: 'Host' },
      { character_id: 'narrator', role: 'Voice-over', presence_type: 'voice_only', name: 'Narrator' },
    ],
    audio_timeline: SCENES.map(([, , line], i) => ({
      segment_id: `p${i + 1}`, speaker_id: i === 4 ? 'narrator' : 'host', scene_number: i + 1, text: line, start_seconds: i * 5, end_seconds: i * 5 + 5,
    })),
    opening_hook: { line: SCENES[0][2], visual: SCENES[0][1] },
    full_script: SCENES.map(([, , line]) => line).join('\n\n'),
    scenes: SCENES.map(([type, visual, line], i) => ({
      scene_number: i + 1, scene_type: type, start_seconds: i * 5, end_seconds: i * 5 + 5, spoken_text: line,
      visual_direction: visual, on_screen_text: i === 3 ? 'Still hot after 3 hours' : '', generation_prompt: `${visual} Photorealistic, 9:16.`,
      visible_character_ids: i === 4 ? [] : ['host'], audio_segment_ids: [`p${i + 1}`], source_medium: i === 4 ? 'graphic' : 'live_action',
      editing_overlays: i === 5 ? [{ kind: 'caption', content: 'Link in bio', instructions: 'Lower third, 2 seconds' }] : [],
    })),
    cta: { text: 'Tap the link and pick your colour.', placement: 'Final 5 seconds' },
    persuasion_plan: ['Relatable problem first', 'Measured proof of heat', 'Social proof before the ask'],
    asset_requirements: ['Thermo Mug in two colours', 'Kitchen thermometer', 'Customer quotes (with permission)'],
    production_checklist: ['Film in daylight', 'Keep the logo visible in the reveal', 'Record the voice in a quiet room'],
    adaptation_notes: ['Swap the kitchen for an office when the audience is commuters.'],
    uncertainties: ['The source video does not state the exact hold time.'],
  },
};

const guideBody = {
  full_script: blueprint.blueprint.full_script,
  must_hit_points: ['Show the steam in the first shot', 'Say the three-hour claim exactly', 'End on the link'],
  final_checks: ['Watch the whole video once without sound', 'Check the claim against the thermometer shot'],
  recommended_settings: [{ label: 'Resolution', value: '1080 x 1920' }, { label: 'Frame rate', value: '30 fps' }],
  character_prompts: [{ character_id: 'host', role: 'Presenter', avatar_prompt: 'Friendly host in a knit sweater.', voice_prompt: 'Warm, even, conversational.' }],
};

const guides = [
  {
    production_guide_id: 'guide-docs-rm', blueprint_id: blueprint.blueprint_id, blueprint_title: blueprint.blueprint.title, name: 'Thermo Mug self-shoot',
    product_service_name: 'Thermo Mug', product_service_url: 'https://shop.example.com/thermo-mug', guide_type: 'self_shoot', platform_key: null,
    created_at: '2026-12-10T09:00:00Z', job_uuid: 'job-docs-rm', version_number: 1,
    guide: {
      ...guideBody,
      scene_flow: SCENES.map(([type, visual, line], i) => ({
        scene_number: i + 1, scene_label: type, what_to_say: line, what_to_show: visual, start_seconds: i * 5, end_seconds: i * 5 + 5,
        delivery: 'Natural, to the lens', camera_framing: i % 2 ? 'Close-up' : 'Medium shot',
      })),
    },
    references: {},
  },
  {
    production_guide_id: 'guide-docs-cc', blueprint_id: blueprint.blueprint_id, blueprint_title: blueprint.blueprint.title, name: 'Thermo Mug CapCut',
    product_service_name: 'Thermo Mug', product_service_url: 'https://shop.example.com/thermo-mug', guide_type: 'ai_platform', platform_key: 'capcut',
    platform_name: 'CapCut', created_at: '2026-12-10T09:10:00Z', job_uuid: 'job-docs-cc', version_number: 1,
    visual_preferences: { footage_mode: 'record_myself' }, guide: { ...guideBody }, references: { scene_choices: { 5: 'skip' } },
  },
  {
    production_guide_id: 'guide-docs-hg', blueprint_id: blueprint.blueprint_id, blueprint_title: blueprint.blueprint.title, name: 'Thermo Mug HeyGen',
    product_service_name: 'Thermo Mug', guide_type: 'ai_platform', platform_key: 'heygen', platform_name: 'HeyGen',
    created_at: '2026-12-10T09:20:00Z', job_uuid: 'job-docs-hg', version_number: 1,
    guide: { ...guideBody, platform_prompt: 'Make a 30 second vertical video of the Thermo Mug from the attached guide.', platform_instructions: 'Follow the PDF scene by scene.' },
    references: { scene_choices: { 1: 'skip', 2: 'skip' }, master_choice: 'skip' },
  },
];

function documents({ blueprints, guides: stored }) {
  resetPageState();
  PageState.blueprints = blueprints;
  const record = blueprints.find((item) => item.blueprint_id === blueprint.blueprint_id);
  const byId = (id) => stored.find((guide) => guide.production_guide_id === id);
  const recordMyself = byId('guide-docs-rm');
  const capcut = byId('guide-docs-cc');
  const heygen = byId('guide-docs-hg');
  // A package guide as the scene workspace's download makes it.
  const packaged = (guide, kind) => guideDocumentData(buildGuideDocument(guide), guide, record, buildSceneWorkspace(guide, record), {
    kind, references: selectedGuideReferences(guide), productSources: [],
  });
  const data = heygenGuideData(heygen);
  const attached = withAttachedFileMap(data, selectedGuideReferences(heygen), []);
  const heygenPrompts = { data, prompt: attached.prompt, instructions: attached.instructions };
  const guideCommand = (name, guideData) => ({ name, command: 'download_production_guide_pdf', payload: { guideData } });
  return [
    guideCommand('Record Myself guide', buildGuideDocument(recordMyself)),
    guideCommand('Record Myself package guide', packaged(recordMyself, 'self_shoot')),
    guideCommand('CapCut package guide', packaged(capcut, 'capcut')),
    guideCommand('HeyGen package guide', heygenPackageGuide(heygen, record, heygenPrompts, [])),
    { name: 'Blueprint', command: 'export_blueprint_pdf_to_downloads', payload: { blueprint: blueprintDocument(record) } },
  ];
}

const mode = process.argv[2];
if (mode === 'records') process.stdout.write(JSON.stringify({ blueprints: [blueprint], guides, video: tessaryVideo({ id: 'vid-docs', frames: 6 }) }));
else if (mode === 'documents') process.stdout.write(JSON.stringify(documents(JSON.parse(readFileSync(0, 'utf8')))));
else throw new Error('usage: page_documents.mjs records|documents');
