#include "util/fs/copy_and_hash.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "util/crypto/sha256.h"
#include "util/os_error.h"

namespace kelvaro {

namespace {

// Reads and writes go in pieces of this size. A piece is hashed right after it is read, on the
// same thread, while it is still in that processor's cache (hashing on a thread of its own cost
// about a third more processor time, and more time in all). Writing in pieces matters too: on the kernels we measured, one 1 MiB write into fresh
// page cache cost several times what eight 128 KiB writes cost.
constexpr std::size_t kPieceBytes = 128 * 1024;

// Enough buffers (8 MiB in all) that the writer can fall behind for a moment, as it does on a
// busy machine, without holding up the reading and hashing.
constexpr std::size_t kBufferCount = 8;

// Answers the bytes read into data (0 at the end of the source) or the failure text.
Result<std::size_t> read_piece(const fs::FileCalls& calls, int fd, unsigned char* data, std::size_t size,
                               const std::string& read_prefix) {
    for (;;) {
        ssize_t got = calls.read(fd, data, size);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return fail(read_prefix + os_error_text(errno));
    }
}

// Reads up to one chunk into data, hashing each piece as it arrives; answers the chunk's size
// (less than a chunk only at the end of the source).
Result<std::size_t> read_and_hash_chunk(const fs::FileCalls& calls, int fd, unsigned char* data,
                                        crypto::Sha256& digest, const std::string& read_prefix) {
    std::size_t filled = 0;
    while (filled < kStreamChunkBytes) {
        std::size_t got = TRY(read_piece(calls, fd, data + filled, std::min(kPieceBytes, kStreamChunkBytes - filled),
                                         read_prefix));
        if (got == 0) break;
        digest.update(data + filled, got);
        filled += got;
    }
    return filled;
}

// The reader (on the calling thread, reading and hashing) fills chunk n into buffer n % count
// once the writer is done with chunk n - count; the writer takes the chunks in order. Progress
// is published through atomics, and a side that must wait sleeps on one generation counter that
// every change bumps, so no mutex is taken per chunk.
class CopyRing {
public:
    CopyRing() {
        for (auto& buffer : buffers_) buffer = std::make_unique<unsigned char[]>(kStreamChunkBytes);
    }

    void read_all(const fs::FileCalls& calls, int fd, crypto::Sha256& digest, const std::string& read_prefix) {
        for (std::uint64_t chunk = 0;; ++chunk) {
            if (!wait_until([&] { return chunk < written_.load(std::memory_order_acquire) + kBufferCount; })) return;
            auto slot = chunk % kBufferCount;
            auto size = read_and_hash_chunk(calls, fd, buffers_[slot].get(), digest, read_prefix);
            if (!size) return stop(size.error());
            if (*size > 0) {
                sizes_[slot] = *size;
                filled_.store(chunk + 1, std::memory_order_release);
            }
            if (*size < kStreamChunkBytes) {
                ended_.store(true, std::memory_order_release);
                bump();
                return;
            }
            bump();
        }
    }

    void write_all(const fs::FileCalls& calls, int fd, const std::string& write_prefix) {
        for (std::uint64_t chunk = 0;; ++chunk) {
            bool more = false;
            if (!wait_until([&] {
                    return (more = chunk < filled_.load(std::memory_order_acquire)) ||
                           ended_.load(std::memory_order_acquire);
                }))
                return;
            if (!more && chunk >= filled_.load(std::memory_order_acquire)) return;  // the source has ended
            auto slot = chunk % kBufferCount;
            const unsigned char* data = buffers_[slot].get();
            for (std::size_t done = 0; done < sizes_[slot];) {
                ssize_t wrote = calls.write(fd, data + done, std::min(sizes_[slot] - done, kPieceBytes));
                if (wrote < 0) {
                    if (errno == EINTR) continue;
                    return stop(write_prefix + os_error_text(errno));
                }
                done += static_cast<std::size_t>(wrote);
            }
            written_.store(chunk + 1, std::memory_order_release);
            bump();
        }
    }

    std::optional<std::string> failure() {
        std::lock_guard lock(failure_mutex_);
        return failure_;
    }

private:
    // Waits for the condition; false when the copy was stopped by a failure.
    template <typename Ready>
    bool wait_until(Ready ready) {
        for (;;) {
            auto seen = generation_.load(std::memory_order_acquire);
            if (stopped_.load(std::memory_order_acquire)) return false;
            if (ready()) return true;
            generation_.wait(seen, std::memory_order_acquire);
        }
    }

    void bump() {
        generation_.fetch_add(1, std::memory_order_acq_rel);
        generation_.notify_all();
    }

    void stop(std::string text) {
        {
            std::lock_guard lock(failure_mutex_);
            if (!failure_) failure_ = std::move(text);  // the first failure is the one reported
        }
        stopped_.store(true, std::memory_order_release);
        bump();
    }

    std::unique_ptr<unsigned char[]> buffers_[kBufferCount];
    std::size_t sizes_[kBufferCount] = {};

    std::atomic<std::uint32_t> generation_{0};
    std::atomic<std::uint64_t> filled_{0};   // chunks read and hashed
    std::atomic<std::uint64_t> written_{0};  // chunks written
    std::atomic<bool> ended_{false};         // the source has ended; filled_ is final
    std::atomic<bool> stopped_{false};
    std::mutex failure_mutex_;
    std::optional<std::string> failure_;
};

}  // namespace

Result<std::string> copy_and_hash(int source_fd, int dest_fd, const CopyFailureTexts& texts,
                                  const fs::FileCalls& calls) {
    CopyRing ring;
    crypto::Sha256 digest;
    std::thread writer([&] { ring.write_all(calls, dest_fd, texts.write_prefix); });
    ring.read_all(calls, source_fd, digest, texts.read_prefix);
    writer.join();
    if (auto failure = ring.failure()) return fail(std::move(*failure));
    return digest.finish_hex();
}

Result<std::string> hash_stream(int source_fd, const std::string& read_prefix, const fs::FileCalls& calls) {
    auto buffer = std::make_unique<unsigned char[]>(kStreamChunkBytes);
    crypto::Sha256 digest;
    while (TRY(read_and_hash_chunk(calls, source_fd, buffer.get(), digest, read_prefix)) == kStreamChunkBytes) {
    }
    return digest.finish_hex();
}

}  // namespace kelvaro
