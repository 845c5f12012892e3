// Whether a unit or passage is spoken off camera, read from its free-text delivery mode
// ("voiceover", "Voice-over", "off camera", "narration", ...).

const VOICEOVER = /voice[\s\S]?over|off[\s\S]?camera|narrat/i;

export function isVoiceoverDelivery(unit) {
  const mode = unit?.delivery_mode;
  return typeof mode === 'string' && VOICEOVER.test(mode);
}
