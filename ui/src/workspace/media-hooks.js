// The workspace's hooks for files and media: picking and importing recordings and visuals,
// saving recorded takes, previews, and opening prepared media outside the page. Everything
// reaches the native side through the page's one invoke seam.

import { invoke, openFileDialog } from '../api/native.js';
import { capcutAudioPreview, capcutMediaPreview, importCapcutVisual, openCapcutVideo, uploadCapcutRecording } from '../api/capcut.js';
import { chooseFinishedMedia } from '../references/finished-media-picker.js';
import { finishedMediaCandidates } from '../references/finished-media.js';
import { openMediaModal } from '../common/media-modal.js';
import { playModalAudio } from '../references/modal-audio.js';
import { recordedWorkspaceJob as recordedJob } from '../capcut/capcut-prep-workspace.js';
import { recordingMediaFunctions } from './recording-media.js';
import { isObject } from '../guides/guide-values.js';

const SAFE_NAME = /^[A-Za-z0-9_.-]+$/;
const VIDEO_EXTENSIONS = ['mp4', 'mov', 'm4v', 'webm', 'mkv'];
const AUDIO_EXTENSIONS = ['mp3', 'wav', 'm4a', 'aac', 'ogg', 'flac'];
const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'webp'];
const NOT_PREPARED = 'Prepare the scene before opening its media.';

const slashes = (path) => String(path).replace(/\\/g, '/');
const fileNameOf = (path) => slashes(path).split('/').filter(Boolean).at(-1) ?? '';
const single = (answer) => (Array.isArray(answer) ? answer[0] ?? null : answer);

/** The open-dialog filter of a speech upload: `video` is true, false or "either". */
export function speechFilter(video) {
  if (video === 'either') return { name: 'Video with speech', extensions: [...VIDEO_EXTENSIONS, ...AUDIO_EXTENSIONS] };
  if (video === true) return { name: 'Video with speech', extensions: [...VIDEO_EXTENSIONS] };
  return { name: 'Spoken audio', extensions: [...AUDIO_EXTENSIONS] };
}

function mediaFolder(guide) {
  const folder = recordedJob(guide)?.result?.media_folder;
  return typeof folder === 'string' && folder !== '' ? slashes(folder) : null;
}

/**
 * ctx: `guide` (the live guide record), `model`() (the mounted workspace model), `status`(text)
 * (the workspace status line) and `playSavedSpeech`(asset, {audioPreview, start, end}).
 */
export function mediaHooks(ctx) {
  const { guide } = ctx;
  const assets = () => (isObject(guide.scene_workspace?.assets) ? guide.scene_workspace.assets : {});
  const sceneOf = (n) => ctx.model().scenes.find((scene) => Number(scene.number) === Number(n)) ?? null;

  const audioPreview = async (asset) => capcutAudioPreview(asset.asset_uuid);
  const mediaPreview = async (path) => capcutMediaPreview(path);
  const importExisting = async (path) => importCapcutVisual(path);
  const openVideo = (path) => openCapcutVideo(path);

  async function uploadSpeech({ video } = {}) {
    const path = single(await openFileDialog({ multiple: false, filters: [speechFilter(video)] }));
    if (!path) return null;
    ctx.status('Saving this recording on your laptop…');
    return { ...(await uploadCapcutRecording(path)), filename: fileNameOf(path) };
  }

  // The recorder's own save: the size refusal and the sliced Base64 live there.
  const { saveRecording } = recordingMediaFunctions();

  async function uploadVisual(_, graphic) {
    const filter = graphic
      ? { name: 'Finished graphic', extensions: [...IMAGE_EXTENSIONS] }
      : { name: 'Finished video', extensions: [...VIDEO_EXTENSIONS] };
    const path = single(await openFileDialog({ multiple: false, filters: [filter] }));
    if (!path) return null;
    ctx.status('Saving this visual on your laptop…');
    return { ...(await importExisting(path)), filename: fileNameOf(path) };
  }

  async function chooseExisting(n) {
    const graphic = sceneOf(n)?.role === 'graphic';
    const candidates = finishedMediaCandidates(assets(), recordedJob(guide), { graphic, references: guide.references });
    if (candidates.length === 0) {
      throw new Error(graphic
        ? 'No finished graphics saved yet. Upload a graphic or generate one.'
        : 'No finished videos saved yet. Use Add finished video to upload a filmed or generated clip.');
    }
    return chooseFinishedMedia({ candidates, graphic, overlay: openMediaModal, invoke, importExisting });
  }

  async function openRecording(id) {
    const asset = assets()[id];
    if (!asset?.has_video) throw new Error('This recording has no saved video.');
    return openVideo(asset.path);
  }

  async function playMedia(filename, kind) {
    const folder = mediaFolder(guide);
    if (!SAFE_NAME.test(String(filename ?? '')) || !folder) throw new Error(NOT_PREPARED);
    const path = `${folder}/${filename}`;
    if (kind !== 'audio') return openVideo(path);
    const dialog = openMediaModal('Scene audio', '<audio controls data-player></audio>');
    playModalAudio(dialog, { data_url: await mediaPreview(path) });
    return dialog;
  }

  async function playVisual(n) {
    const scene = sceneOf(n);
    let asset = scene?.asset?.has_video ? scene.asset : null;
    if (!asset && scene?.thumbnailAsset) asset = assets()[scene.thumbnailAsset] ?? null;
    let path = asset?.has_video ? asset.path : null;
    const folder = mediaFolder(guide);
    if (!path && scene?.actual?.visual_filename && !scene.actual.placeholder && folder) path = `${folder}/${scene.actual.visual_filename}`;
    if (!path) throw new Error('Add or prepare this scene’s finished video first.');
    return openVideo(path);
  }

  return {
    uploadSpeech,
    saveRecording,
    audioPreview,
    recordingVideoPreview: (asset) => mediaPreview(asset.path),
    recordingAudioPreview: (asset) => (asset?.has_video ? audioPreview(asset) : mediaPreview(asset.path)),
    importExisting,
    uploadVisual,
    chooseExisting,
    openRecording,
    playMedia,
    playVisual,
    previewAssignedAudio: (id, start, end) => ctx.playSavedSpeech(assets()[id], { audioPreview, start, end }),
  };
}
