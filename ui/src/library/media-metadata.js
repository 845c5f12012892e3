// The six metadata fields of a video, read from ffprobe's JSON (-show_format -show_streams).

function numberIn(value) {
  if (value === null || value === undefined || value === '' || typeof value === 'boolean') return null;
  const number = Number(value);
  return Number.isFinite(number) ? number : null;
}

// "30000/1001", "25/1", "25": the frames per second, or null when unknown.
function frameRate(text) {
  if (text === null || text === undefined) return null;
  const value = String(text);
  const slash = value.indexOf('/');
  if (slash < 0) return numberIn(value);
  const a = Number(value.slice(0, slash));
  const b = Number(value.slice(slash + 1));
  if (!Number.isFinite(a) || a === 0) return null;
  return Number.isFinite(b) && b !== 0 ? a / b : a;
}

// Throws the parser's error when the text is not JSON.
export function readMediaMetadata(text) {
  const parsed = JSON.parse(text);
  const format = parsed && typeof parsed.format === 'object' && parsed.format ? parsed.format : {};
  const streams = parsed && Array.isArray(parsed.streams) ? parsed.streams : [];
  const stream = streams.find((item) => item && item.codec_type === 'video') || {};
  const rate = stream.avg_frame_rate !== undefined && stream.avg_frame_rate !== null ? stream.avg_frame_rate : stream.r_frame_rate;
  return {
    duration_seconds: numberIn(format.duration) ?? numberIn(stream.duration) ?? 0,
    width: numberIn(stream.width) ?? 0,
    height: numberIn(stream.height) ?? 0,
    codec: stream.codec_name ?? null,
    fps: frameRate(rate),
    file_size_bytes: numberIn(format.size) ?? 0,
  };
}
