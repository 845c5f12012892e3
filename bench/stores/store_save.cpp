// One library save (read, add a record, replace library.json with its backup, under the store
// lock), timed inside each of WRITERS processes that start together. With SEPARATE, each process
// saves into a library of its own (no lock shared), which shows what 64 processes cost the
// machine without the lock. Prints one line per save: nanoseconds from asking for the lock to
// the save's return.
//   bench-store-save FOLDER WRITERS [SEPARATE]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/library_file.h"

namespace {

kelvaro::LocalVideo record(int writer) {
    kelvaro::LocalVideo video;
    video.video_id = "writer-" + std::to_string(writer) + "-" + std::to_string(::getpid());
    video.original_filename = "clip.mp4";
    video.stored_filename = video.video_id + ".mp4";
    video.display_name = "Clip " + std::to_string(writer);
    video.stored_path = "/videos/" + video.stored_filename;
    video.imported_at = "2026-12-13T10:00:00Z";
    video.status = "ready";
    return video;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER WRITERS [SEPARATE]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int writers = std::atoi(argv[2]);
    const bool separate = argc > 3;

    // The children wait for the start pipe to close, so that all ask for the lock together.
    int start[2], results[2];
    if (::pipe(start) != 0 || ::pipe(results) != 0) return 1;
    for (int i = 0; i < writers; ++i) {
        if (::fork() != 0) continue;
        ::close(start[1]);
        char byte;
        while (::read(start[0], &byte, 1) > 0) {
        }
        auto file = separate ? folder / std::to_string(i) / "library.json" : folder / "library.json";
        std::filesystem::create_directories(file.parent_path());
        auto began = std::chrono::steady_clock::now();
        auto saved = kelvaro::modify_library(file, [&](kelvaro::LibraryRead& read) -> kelvaro::Result<bool> {
            read.videos.push_back(record(i));
            return true;
        });
        auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began);
        std::string line = saved ? std::to_string(took.count()) + "\n" : "failed " + saved.error() + "\n";
        if (::write(results[1], line.data(), line.size()) < 0) _exit(1);
        _exit(saved ? 0 : 1);
    }
    ::close(start[0]);
    ::close(start[1]);
    ::close(results[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(results[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(got));
    int failed = 0;
    for (int status; ::wait(&status) > 0;)
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    std::fputs(out.c_str(), stdout);
    return failed == 0 ? 0 : 1;
}
