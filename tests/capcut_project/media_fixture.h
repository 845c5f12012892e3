// A signed-in app whose tool folder holds ffmpeg and ffprobe as small logging wrappers around
// the real tools (each run's arguments are appended to <tool>.log, one per line, then "--"),
// media clips made with ffmpeg's lavfi sources, and a runner of the CapCut project commands.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "capcut/prep/local_store.h"
#include "capcut/project/commands.h"
#include "platform/process/child_process.h"
#include "support/signed_in_app.h"
#include "support/temp_home.h"

namespace kelvaro::test {

class MediaApp : public SignedInApp {
public:
    MediaApp() {
        auto bin = fake.paths.tool_dir();
        std::filesystem::create_directories(bin);
        write_tool(bin / "deno", "#!/bin/sh\nexit 0\n");
        for (const char* tool : {"ffmpeg", "ffprobe"})
            write_tool(bin / tool, std::string("#!/bin/sh\nprintf '%s\\n' \"$@\" -- >> '") + log_path(tool).string() +
                                       "'\nexec /usr/bin/" + tool + " \"$@\"\n");
    }

    std::filesystem::path log_path(const std::string& tool) const { return fake.paths.root() / (tool + ".log"); }

    // Every run of the tool so far, each as its argument list.
    std::vector<std::vector<std::string>> runs(const std::string& tool) const {
        std::vector<std::vector<std::string>> all;
        std::error_code error;
        if (!std::filesystem::exists(log_path(tool), error)) return all;
        std::vector<std::string> current;
        std::string text = read_file(log_path(tool));
        std::size_t start = 0;
        for (auto end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
            auto line = text.substr(start, end - start);
            if (line == "--") {
                all.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return all;
    }

    std::filesystem::path capcut_local() const {
        auto folder = capcut::capcut_local_dir(app());
        if (!folder) ADD_FAILURE() << folder.error();
        return folder ? *folder : std::filesystem::path();
    }

    Outcome run(std::string_view name, const nlohmann::json& payload) const {
        return run_command(capcut_project_commands(), app(), name, payload);
    }

    // The answer's JSON; fails the test on an error.
    nlohmann::json ok(std::string_view name, const nlohmann::json& payload) const {
        auto outcome = run(name, payload);
        EXPECT_TRUE(outcome.ok) << name << ": " << outcome;
        return outcome.ok ? nlohmann::json::parse(outcome.text) : nlohmann::json();
    }

private:
    static void write_tool(const std::filesystem::path& path, const std::string& text) {
        write_file(path, text);
        chmod(path.c_str(), 0755);
    }
};

struct ClipSpec {
    double seconds = 1;
    bool video = true;
    bool audio = true;
    std::string size = "160x120";
};

// A clip made by ffmpeg from lavfi sources; the extension of `path` picks the container.
inline void make_clip(const std::filesystem::path& path, const ClipSpec& spec = {}) {
    std::filesystem::create_directories(path.parent_path());
    auto seconds = std::to_string(spec.seconds);
    std::vector<std::string> args = {"-v", "error", "-nostdin", "-y"};
    if (spec.video)
        args.insert(args.end(), {"-f", "lavfi", "-i", "testsrc=duration=" + seconds + ":size=" + spec.size + ":rate=10"});
    if (spec.audio) args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds});
    if (spec.video) args.insert(args.end(), {"-pix_fmt", "yuv420p"});
    args.insert(args.end(), {"-t", seconds, path.string()});
    auto run = platform::run_process("/usr/bin/ffmpeg", args);
    ASSERT_TRUE(run) << run.error();
    ASSERT_EQ(run->code, std::optional<int>(0)) << run->err;
}

}  // namespace kelvaro::test
