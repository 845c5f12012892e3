// A large library for the page benchmarks: N prepared videos with ~20 KB Tessaries and
// thumbnails, 30 inbox entries, 200 Blueprints and 200 guides that point back at the videos.
const hex = (i, len) => i.toString(16).padStart(len, '0');

function tessary(i) {
  const scenes = Array.from({ length: 24 }, (_, k) => ({
    scene_number: k + 1,
    start_seconds: k * 2.5,
    end_seconds: k * 2.5 + 2.5,
    purpose: `Scene ${k + 1} of clip ${i} sets up the next beat with a clear visual change and a spoken line.`,
    visual_description: 'A creator holds the product toward the camera in warm window light, then turns it to show the label.',
    spoken_text: 'Here is the one thing I wish someone had told me before I started doing this every morning.',
    on_screen_text: 'The one thing nobody tells you',
  }));
  return { tessary_uuid: `t-${hex(i, 8)}`, title: `Tessary ${i}`, summary: 'A short-form structure.', scenes };
}

// A 1 x 1 PNG: the thumbnail answer for every video.
export const THUMBNAIL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==';

export function libraryRecords(n = 2000) {
  const videos = Array.from({ length: n }, (_, i) => {
    const id = `${hex(i, 8)}-0000-4000-8000-${hex(i, 12)}`;
    const analysed = i % 2 === 0;
    return {
      video_id: id, original_filename: `clip-${i + 1}.mp4`, display_name: `Clip ${i + 1}`,
      stored_path: `/acct/videos/${id}.mp4`,
      source_url: i % 3 === 0 ? `https://www.example.com/watch?v=${hex(i, 11)}` : null,
      imported_at: new Date(Date.UTC(2026, 0, 1) + i * 3600e3).toISOString(),
      status: analysed ? 'tessary_ready' : 'ready', duration_seconds: 30 + (i % 90), width: 1080, height: 1920,
      frames: Array.from({ length: 8 }, (_, k) => ({ time_seconds: k * 3, path: `/acct/evidence/${id}/frame_0${k + 1}.jpg` })),
      thumbnail_path: `/acct/evidence/${id}/frame_01.jpg`, analysis_payment_source: analysed ? 'credits' : null,
      tessary: analysed ? tessary(i) : null,
    };
  });
  const inbox = Array.from({ length: 30 }, (_, i) => ({
    inbox_uuid: `in-${i}`, status: i % 5 === 0 ? 'failed' : 'pending', source_url: `https://clips.example/v/${i}`,
    title: `Sent from the web ${i}`, platform: 'TikTok', created_at: new Date(Date.UTC(2026, 5, 1) + i * 60e3).toISOString(),
  }));
  const blueprints = Array.from({ length: 200 }, (_, i) => ({
    blueprint_id: `bp-${i}`, source_video_ids: [videos[(i * 10) % n].video_id], source_video_names: [`Clip ${(i * 10) % n + 1}`],
    created_at: new Date(Date.UTC(2026, 2, 1) + i * 60e3).toISOString(), product_service_name: 'Desk lamp', blueprint: { title: `Plan ${i}` },
  }));
  const guides = Array.from({ length: 200 }, (_, i) => ({
    production_guide_id: `pg-${i}`, blueprint_id: `bp-${i}`, blueprint_title: `Plan ${i}`, name: `Guide ${i}`,
    guide_type: 'ai_platform', platform_key: i % 2 ? 'capcut' : 'heygen', created_at: new Date(Date.UTC(2026, 3, 1) + i * 60e3).toISOString(),
    version_number: 1,
  }));
  return { videos, inbox, blueprints, guides };
}
