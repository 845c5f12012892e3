// A signed-in account for the preparation suites: the loopback double with the account's token,
// a tool folder holding the real ffmpeg, ffprobe and Deno (or fakes a test writes there), and
// helpers that make lavfi media, seed media assets and store a guide with its Blueprint.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "account/session_token.h"
#include "capcut/prep/json_file.h"
#include "capcut/prep/local_asset.h"
#include "platform/process/child_process.h"
#include "production/guide_store.h"
#include "service/service_double.h"
#include "support/signed_in_app.h"
#include "support/temp_home.h"
#include "util/crypto/sha256.h"

namespace kelvaro::test {

inline constexpr const char* kGuideId = "guide-1";

// The state of a process from /proc: 0 when it is gone, else its state letter.
inline char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

inline bool operator==(const Outcome& a, const Outcome& b) { return a.ok == b.ok && a.text == b.text; }

// Makes a clip with ffmpeg's lavfi sources; fails the test when ffmpeg does.
inline void make_clip(const std::filesystem::path& path, double seconds, bool video = true, bool audio = true,
                      int width = 320, int height = 568) {
    std::vector<std::string> args{"-v", "error", "-y"};
    std::string d = std::to_string(seconds);
    if (video) {
        for (auto a : {"-f", "lavfi", "-i"}) args.push_back(a);
        args.push_back("testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=30:d=" + d);
    }
    if (audio) {
        for (auto a : {"-f", "lavfi", "-i"}) args.push_back(a);
        args.push_back("sine=f=330:sample_rate=48000:d=" + d);
    }
    if (video)
        for (auto a : {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}) args.push_back(a);
    if (audio)
        for (auto a : {"-c:a", "aac"}) args.push_back(a);
    args.push_back(path.string());
    std::filesystem::create_directories(path.parent_path());
    auto made = platform::run_process("/usr/bin/ffmpeg", args);
    ASSERT_TRUE(made && made->code == 0) << (made ? made->err : made.error());
}

// A fresh file: a link in its place (to a real tool) is removed first, never written through.
inline void write_script(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::remove(path);
    write_file(path, "#!/bin/sh\n" + text);
    ::chmod(path.c_str(), 0755);
}

struct PrepWorld {
    explicit PrepWorld(bool real_tools = true) : service(ServiceDouble::start()), account(true, service->base_url()) {
        service->accept_token("token-1");
        auto stored = store_session_token(app(), "token-1");
        EXPECT_TRUE(stored.has_value());
        std::filesystem::create_directories(bin());
        if (real_tools) {
            std::filesystem::create_symlink("/usr/bin/ffmpeg", bin() / "ffmpeg");
            std::filesystem::create_symlink("/usr/bin/ffprobe", bin() / "ffprobe");
            std::filesystem::create_symlink(KELVARO_DENO, bin() / "deno");
        }
    }

    const App& app() const { return account.app(); }
    std::filesystem::path bin() const { return account.fake.paths.tool_dir(); }
    std::filesystem::path local() const { return account.root() / "capcut-local"; }
    std::filesystem::path asset_dir(const std::string& id) const { return local() / "assets" / id; }

    // Copies a media file into the store under its SHA-256 and writes its record; `record`
    // members replace the usual ones.
    std::string seed_asset(const std::filesystem::path& media, double duration, bool video = true, bool audio = true,
                           const nlohmann::json& record = nlohmann::json::object()) {
        std::string id = *crypto::sha256_file_hex(media);
        auto folder = asset_dir(id);
        std::filesystem::create_directories(folder);
        auto source = folder / ("source" + media.extension().string());
        std::filesystem::copy_file(media, source, std::filesystem::copy_options::overwrite_existing);
        capcut::LocalMediaAsset asset;
        asset.asset_uuid = id;
        asset.sha256 = id;
        asset.duration_seconds = duration;
        asset.filename = media.filename().string();
        asset.has_audio = audio;
        asset.has_video = video;
        asset.path = source.string();
        auto value = capcut::local_media_asset_json(asset);
        for (const auto& [key, member] : record.items()) value[key] = member;
        EXPECT_TRUE(capcut::write_json_atomically(folder / "asset.json", value).has_value());
        return id;
    }

    // An asset record without media: enough for the steps before a recording is read.
    std::string seed_record(const std::string& id, double duration, const nlohmann::json& record = nlohmann::json::object()) {
        capcut::LocalMediaAsset asset;
        asset.asset_uuid = id;
        asset.sha256 = id;
        asset.duration_seconds = duration;
        asset.filename = "take.mp4";
        asset.has_audio = true;
        asset.has_video = true;
        asset.path = (asset_dir(id) / "source.mp4").string();
        auto value = capcut::local_media_asset_json(asset);
        for (const auto& [key, member] : record.items()) value[key] = member;
        EXPECT_TRUE(capcut::write_json_atomically(asset_dir(id) / "asset.json", value).has_value());
        return id;
    }

    void cache_transcript(const std::string& id, const nlohmann::json& words) {
        EXPECT_TRUE(capcut::write_json_atomically(asset_dir(id) / "words-whisper-1.json", {{"words", words}}));
    }

    // Stores the guide kGuideId with its Blueprint inside it; `extra` holds further top-level
    // members (scene_workspace ...).
    void save_guide(const nlohmann::json& blueprint, const nlohmann::json& guide_body = {{"scene_plan", nlohmann::json::array()}},
                    const std::map<std::string, nlohmann::json>& extra = {},
                    std::optional<std::string> platform_key = std::nullopt,
                    std::optional<nlohmann::json> visual_preferences = std::nullopt) {
        LocalProductionGuide guide;
        guide.production_guide_id = kGuideId;
        guide.blueprint_id = "bp-1";
        guide.guide_type = "capcut";
        guide.created_at = "2026-12-01T10:00:00+00:00";
        guide.job_uuid = "gj-1";
        guide.platform_key = std::move(platform_key);
        guide.visual_preferences = std::move(visual_preferences);
        guide.guide = guide_body;
        guide.extra_fields["_blueprint_record"] = {{"blueprint", blueprint}};
        for (const auto& [key, value] : extra) guide.extra_fields[key] = value;
        auto saved = save_local_production_guide(app(), guide);
        EXPECT_TRUE(saved.has_value()) << saved.error();
    }

    std::vector<RecordedRequest> requests_to(const std::string& api_path) const {
        std::vector<RecordedRequest> found;
        for (auto& request : service->requests())
            if (request.path == "/api" + api_path) found.push_back(request);
        return found;
    }

    std::unique_ptr<ServiceDouble> service;
    SignedInApp account;
};

// A short words list that keeps every timing rule for a recording of at least 2 s.
inline nlohmann::json two_words() {
    return nlohmann::json::array({{{"word", "Hello"}, {"start", 0.1}, {"end", 0.5}}, {{"word", "there"}, {"start", 0.6}, {"end", 1.0}}});
}

}  // namespace kelvaro::test
