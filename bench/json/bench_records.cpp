// Library-sized benchmark of the store reader and writer. Generates a library of LocalVideo
// records with Tessaries of about 20 KB each, writes it as library.json, and times:
//   parse:  parse_video_list (the strict store reader) against nlohmann::json::parse;
//   write:  videos_to_pretty and json::to_pretty against nlohmann's dump(2).
// Usage: bench_records FILE [COUNT]. Each figure is the best of five runs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "records/local_video.h"
#include "util/fs/atomic_replace.h"
#include "util/fs/read_file.h"
#include "util/json/write.h"

using namespace kelvaro;

namespace {

// A fixed seed means every run generates the same library, so timings compare like for like.
std::uint64_t state = 88172645463325252ull;
// All calls share one sequence that updates the global state in place, so the order of calls fixes
// every generated value.
std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

// Includes non-ASCII letters, an embedded quote and a newline, so readers and writers must escape
// and decode them.
const char* words[] = {"hook", "product", "close-up", "viewer", "energy", "caption", "problem", "reveal",
                       "before", "after", "price", "smile", "kitchen", "routine", "bold", "quiet",
                       "zoom", "swipe", "testimonial", "unboxing", "é", "naïve", "\"quoted\"", "line\nbreak"};

// Joins count randomly chosen words with single spaces; count 0 gives an empty string.
std::string sentence(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += words[next() % (sizeof words / sizeof *words)];
    }
    return out;
}

// Builds 31 shots laid end to end, each starting where the previous one ended. Each lasts 0.5 to
// 4.499 seconds, since next()%4000 gives 0 to 3999 thousandths added to 0.5. The metrics include a
// negative integer and a very small double to exercise number formatting.
nlohmann::json tessary() {
    nlohmann::json shots = nlohmann::json::array();
    double t = 0;
    for (int i = 0; i < 31; ++i) {
        double length = 0.5 + static_cast<double>(next() % 4000) / 1000.0;
        shots.push_back({{"index", i + 1},
                         {"start_seconds", t},
                         {"end_seconds", t + length},
                         {"visual", sentence(18)},
                         {"spoken_text", sentence(22)},
                         {"on_screen_text", sentence(6)},
                         {"camera", {{"angle", "eye-level"}, {"motion", sentence(2)}, {"zoom", 1.0 + (next() % 100) / 100.0}}},
                         {"tags", {sentence(1), sentence(1), sentence(1)}},
                         {"retention_score", static_cast<double>(next() % 1000) / 1000.0},
                         {"frame_count", next() % 900}});
        t += length;
    }
    return {{"title", sentence(6)},
            {"summary", sentence(60)},
            {"structure", {{"hook", sentence(20)}, {"body", sentence(40)}, {"call_to_action", sentence(12)}}},
            {"shots", shots},
            {"metrics", {{"pace", 1.25}, {"cuts_per_minute", 14}, {"delta", -3}, {"tiny", 0.000001}}},
            {"version", 3}};
}

// Record i is deterministic. Ids, file names and file size derive from i, every record has 12
// frames and 20 shot boundaries, and only the tessary varies with the generator.
LocalVideo video(int i) {
    LocalVideo v;
    // The suffix is always 12 digits, since an int i stays far below 900 billion.
    v.video_id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
    v.original_filename = "clip " + std::to_string(i) + ".mp4";
    v.stored_filename = "vid_" + std::to_string(i) + ".mp4";
    v.display_name = "Clip " + std::to_string(i);
    v.stored_path = "/home/user/.local/share/ai.kelvaro.desktop/accounts/abc/videos/2026-01-01/" + v.stored_filename;
    v.imported_at = "2026-01-01T10:00:00.123+00:00";
    v.status = "tessary_ready";
    v.duration_seconds = 31.5;
    v.width = 1080;
    v.height = 1920;
    v.codec = "h264";
    v.fps = 29.97;
    v.file_size_bytes = 18'000'000 + i;
    v.content_sha256 = std::string(64, 'a');
    for (int f = 1; f <= 12; ++f)
        v.frames.push_back({{"path", "/home/user/evidence/frame_" + std::to_string(f) + ".jpg"}, {"time_seconds", f * 2.5}});
    v.thumbnail_path = "/home/user/evidence/frame_1.jpg";
    v.prepared_at = "2026-01-01T10:00:05.000Z";
    for (int s = 0; s < 20; ++s) v.shot_boundaries.push_back(s * 1.37);
    v.analysis_request_uuid = "r-" + std::to_string(i);
    v.analysis_job_uuid = "j-" + std::to_string(i);
    v.analysis_pricing_duration_seconds = 31.5;
    v.analysis_payment_source = "credits";
    v.analyzed_at = "2026-01-01T10:01:00+00:00";
    v.tessary = tessary();
    return v;
}

// Times run() only; `after` (freeing the previous result) runs outside the timed part, as a
// garbage collector frees the reference's results outside JSON.parse.
double best_ms(const std::function<void()>& run, const std::function<void()>& after = [] {}) {
    // `after` runs before each of the five timed runs, the first included, so the previous result
    // is dropped outside the measurement. The function returns the fastest run.
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        after();
        auto start = std::chrono::steady_clock::now();
        run();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ms < best) best = ms;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_records FILE [COUNT]\n");
        return 2;
    }
    // Defaults to 2000 records; atoi yields 0 for non-numeric text, which gives an empty library.
    int count = argc > 2 ? std::atoi(argv[2]) : 2000;
    std::vector<LocalVideo> library;
    for (int i = 0; i < count; ++i) library.push_back(video(i));
    // The library is written and read back so every timing below works on the same bytes as the
    // file.
    if (auto written = kelvaro::fs::write_file_atomically(argv[1], videos_to_pretty(library)); !written) {
        std::fprintf(stderr, "write failed: %s\n", written.error().c_str());
        return 1;
    }
    auto text = fs::read_whole_file(argv[1]);
    if (!text) return 1;
    std::printf("library.json: %d records, %.1f MB\n", count, text->size() / 1e6);

    // Parsed sizes are added up so the parse result is used and the exit status depends on it.
    std::size_t sink = 0;
    std::vector<LocalVideo> parsed;
    double ours_parse = best_ms(
        [&] {
            auto videos = parse_video_list(*text);
            if (!videos) {
                std::fprintf(stderr, "parse failed: %s\n", videos.error().c_str());
                std::exit(1);
            }
            // Kept so the next `after` call frees it outside the timed region.
            parsed = std::move(*videos);
        },
        [&] {
            sink += parsed.size();
            parsed = {};
        });
    nlohmann::json tree;
    double nlohmann_parse = best_ms([&] { tree = nlohmann::json::parse(*text); }, [&] { tree = nullptr; });
    // A separate, untimed parse supplies the records for the write timings.
    auto videos = *parse_video_list(*text);
    std::string out;
    auto drop = [&] { out = std::string(); };
    double ours_write_records = best_ms([&] { out = videos_to_pretty(videos); }, drop);
    // The file came from videos_to_pretty, so a difference here means a parse-then-write round
    // trip does not reproduce it.
    if (out != *text) std::fprintf(stderr, "warning: written text differs from the file\n");
    // Serializes the same tree nlohmann parsed, so to_pretty and dump(2) are given identical
    // input.
    double ours_write_tree = best_ms([&] { out = json::to_pretty(tree); }, drop);
    double nlohmann_dump = best_ms([&] { out = tree.dump(2); }, drop);

    std::printf("parse  strict store reader (parse_video_list): %8.1f ms\n", ours_parse);
    std::printf("parse  nlohmann::json::parse (reference):     %8.1f ms\n", nlohmann_parse);
    std::printf("write  videos_to_pretty:                      %8.1f ms\n", ours_write_records);
    std::printf("write  json::to_pretty (same tree as dump):   %8.1f ms\n", ours_write_tree);
    std::printf("write  nlohmann dump(2):                      %8.1f ms\n", nlohmann_dump);
    std::printf("ratio  videos_to_pretty / dump(2):            %8.2f\n", ours_write_records / nlohmann_dump);
    std::printf("ratio  to_pretty / dump(2):                   %8.2f\n", ours_write_tree / nlohmann_dump);
    // A machine-readable line carrying only the strict reader's parse time.
    std::printf("# parse_ms %.1f\n", ours_parse);
    sink += parsed.size();
    // Exits 1 when nothing was parsed, so an empty library counts as a failure.
    return sink == 0 ? 1 : 0;
}
