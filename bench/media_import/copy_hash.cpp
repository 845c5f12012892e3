// One import's copy of a chosen file into the store, as build_local_asset makes it: the single
// pass that copies and hashes, then the flush that puts the copy on the disk, timed apart.
// Prints "<digest> <copy seconds> <flush seconds>".
//   bench-media-import SOURCE COPY
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "util/fs/copy_and_hash.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench-media-import SOURCE COPY\n");
        return 2;
    }
    using clock = std::chrono::steady_clock;
    int source = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    int copy = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (source < 0 || copy < 0) {
        std::perror("open");
        return 1;
    }
    auto start = clock::now();
    auto digest = kelvaro::copy_and_hash(source, copy, {});
    auto copied = clock::now();
    int flushed = ::fsync(copy);
    auto end = clock::now();
    ::close(source);
    ::close(copy);
    if (!digest || flushed != 0) {
        std::fprintf(stderr, "%s\n", digest ? "fsync failed" : digest.error().c_str());
        return 1;
    }
    std::printf("%s %.3f %.3f\n", digest->c_str(), std::chrono::duration<double>(copied - start).count(),
                std::chrono::duration<double>(end - copied).count());
    return 0;
}
