// Writes library.json with N prepared LocalVideo records into an account folder (the files they
// name need not exist for the start-up). Usage: node seed-library.mjs ACCOUNT_DIR N
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [dir, n] = [process.argv[2], Number(process.argv[3] ?? 200)];
const hex = (i, len) => i.toString(16).padStart(len, '0');
const videos = Array.from({ length: n }, (_, i) => {
  const id = `${hex(i, 8)}-0000-4000-8000-${hex(i, 12)}`;
  return {
    video_id: id,
    original_filename: `clip-${i + 1}.mp4`,
    stored_filename: `${id}.mp4`,
    display_name: `Clip ${i + 1}`,
    stored_path: join(dir, 'videos', `${id}.mp4`),
    source_url: i % 3 === 0 ? `https://www.example.com/watch?v=${hex(i, 11)}` : null,
    imported_at: new Date(Date.UTC(2026, 0, 1) + i * 3600e3).toISOString(),
    status: 'ready',
    duration_seconds: 30 + (i % 90),
    width: 1080,
    height: 1920,
    codec: 'h264',
    fps: 30,
    file_size_bytes: 5_000_000 + i * 1000,
    content_sha256: hex(i, 64),
    frames: [],
    thumbnail_path: join(dir, 'thumbnails', `${id}.jpg`),
    prepared_at: new Date(Date.UTC(2026, 0, 1) + i * 3600e3 + 60e3).toISOString(),
    shot_boundaries: [2.5, 7, 12.25],
  };
});
writeFileSync(join(dir, 'library.json'), JSON.stringify(videos, null, 2));
