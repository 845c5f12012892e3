// Media made at test time with ffmpeg's lavfi sources (no binary fixtures), and a child-process
// runner that takes an argument vector (no shell).
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace kelvaro::test {

// Runs a program found on PATH; answers its exit status (-1 when it could not start).
inline int run_program(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A short clip with picture and sound (`seconds` long), in the container the extension names.
inline void make_clip(const std::filesystem::path& path, double seconds = 1.0, const std::string& color = "red") {
    std::filesystem::create_directories(path.parent_path());
    int rc = run_program({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                          "color=c=" + color + ":s=160x120:r=10:d=" + std::to_string(seconds), "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=16000:d=" + std::to_string(seconds), "-shortest",
                          path.string()});
    ASSERT_EQ(rc, 0) << "ffmpeg could not make " << path;
}

// One JPEG still from a test pattern.
inline void make_jpeg(const std::filesystem::path& path, const std::string& color = "blue") {
    std::filesystem::create_directories(path.parent_path());
    int rc = run_program({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                          "color=c=" + color + ":s=64x48", "-frames:v", "1", path.string()});
    ASSERT_EQ(rc, 0) << "ffmpeg could not make " << path;
}

// 16 kHz mono speech-like audio as WAV.
inline void make_wav(const std::filesystem::path& path, double seconds = 0.5) {
    std::filesystem::create_directories(path.parent_path());
    int rc = run_program({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                          "sine=frequency=300:sample_rate=16000:d=" + std::to_string(seconds), "-ac", "1",
                          path.string()});
    ASSERT_EQ(rc, 0) << "ffmpeg could not make " << path;
}

}  // namespace kelvaro::test
