/*
 * Implements Writer on minizip by giving it stream callbacks that write through the FileCalls seam
 * into the caller's descriptor, with the heap-held State as minizip's stream handle. create opens
 * the archive over those callbacks. Each entry then takes one start_entry, which rejects repeated
 * names, and one write_entry, which streams the content and closes the entry. finish closes any
 * entry still open and writes the central directory. The first errno a callback meets is kept in
 * State and becomes the failure text.
 */
#include "util/zip/zip_writer.h"

#include <unistd.h>
#include <minizip/zip.h>

#include <cerrno>
#include <cstdint>
#include <set>
#include <string>

#include "util/os_error.h"

namespace kelvaro::zip {

// minizip calls back into these for every byte it writes; the state remembers the errno of the
// first failed call so the text names the system's reason, not minizip's bare Z_ERRNO.
struct Writer::State {
    // fd and calls are borrowed. error holds the first failing errno and is 0 until then. zip is
    // null after finish. names holds every entry name that minizip has accepted.
    int fd = -1;
    const fs::FileCalls* calls = nullptr;
    int error = 0;
    zipFile zip = nullptr;
    bool entry_open = false;
    std::set<std::string, std::less<>> names;
};

namespace {

constexpr unsigned long kDosDate1980 = 0x0021UL << 16;  // date 1980-01-01, time 00:00:00
constexpr unsigned long kUtf8NameFlag = 1UL << 11;
constexpr std::uint64_t kMaxEntryBytes = 0xFFFFFFFFULL;

using State = Writer::State;

// The open callback ignores the file name and returns the State given as opaque. minizip then
// passes it as the stream argument of every other callback.
voidpf open_stream(voidpf opaque, const void*, int) { return opaque; }

uLong read_stream(voidpf, voidpf, void*, uLong) { return 0; }

uLong write_stream(voidpf, voidpf stream, const void* data, uLong size) {
    auto* state = static_cast<State*>(stream);
    const auto* bytes = static_cast<const char*>(data);
    uLong done = 0;
    while (done < size) {
        ssize_t n = state->calls->write(state->fd, bytes + done, size - done);
        // A write interrupted by a signal is retried, and a short write continues from where it
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes records EIO, since errno carries no reason then. Returning
            // fewer bytes than asked makes minizip fail the call.
            if (state->error == 0) state->error = n < 0 ? errno : EIO;
            return done;
        }
        done += static_cast<uLong>(n);
    }
    return done;
}

ZPOS64_T tell_stream(voidpf, voidpf stream) {
    auto* state = static_cast<State*>(stream);
    // The position comes from the descriptor itself, and -1 tells minizip it is unknown.
    off_t at = ::lseek(state->fd, 0, SEEK_CUR);
    if (at < 0 && state->error == 0) state->error = errno;
    return at < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(at);
}

long seek_stream(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* state = static_cast<State*>(stream);
    int whence = origin == ZLIB_FILEFUNC_SEEK_CUR ? SEEK_CUR : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END : SEEK_SET;
    if (::lseek(state->fd, static_cast<off_t>(offset), whence) < 0) {
        if (state->error == 0) state->error = errno;
        return -1;
    }
    return 0;
}

// The file belongs to the caller, who flushes and closes it.
int close_stream(voidpf, voidpf) { return 0; }

// minizip reads this after a failed call; a nonzero value is the kept errno.
int error_stream(voidpf, voidpf stream) { return static_cast<State*>(stream)->error; }

bool is_ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Falls back to the text for EIO when no callback recorded an errno.
std::string io_text(const State& state) { return os_error_text(state.error != 0 ? state.error : EIO); }

}  // namespace

Writer::Writer(std::unique_ptr<State> state) : state_(std::move(state)) {}
Writer::Writer(Writer&&) noexcept = default;
Writer& Writer::operator=(Writer&&) noexcept = default;

// zipClose writes out whatever minizip still holds, and the export then deletes the partial file.
Writer::~Writer() {
    // An unfinished package is abandoned; the export removes its file.
    if (state_ && state_->zip) zipClose(state_->zip, nullptr);
}

Result<Writer> Writer::create(int fd, const fs::FileCalls& file_calls) {
    auto state = std::make_unique<State>();
    state->fd = fd;
    state->calls = &file_calls;
    zlib_filefunc64_def calls{open_stream, read_stream, write_stream, tell_stream,
                              seek_stream, close_stream, error_stream, state.get()};
    // minizip requires a file name, but open_stream ignores it.
    state->zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, &calls);
    if (!state->zip) return fail("i/o error: " + io_text(*state));
    return Writer(std::move(state));
}

Result<void> Writer::start_entry(std::string_view name) {
    State& s = *state_;
    // The check comes before anything is written, so a duplicate name leaves the package
    // unchanged.
    if (s.names.contains(name)) return fail("invalid Zip archive: Duplicate filename");
    std::string owned(name);
    zip_fileinfo info{};
    info.dosDate = kDosDate1980;
    // Raw Deflate (negative window bits), with no extra fields, comment or password, and the UTF-8
    // name flag only for non-ASCII names. The final 0 turns ZIP64 off.
    int rc = zipOpenNewFileInZip4_64(s.zip, owned.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                     Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                     0, 0, is_ascii(name) ? 0 : kUtf8NameFlag, 0);
    if (rc != ZIP_OK) return fail("i/o error: " + io_text(s));
    // A name is recorded only after minizip accepts the entry, so a failed start can be retried
    // under the same name.
    s.names.insert(std::move(owned));
    s.entry_open = true;
    return {};
}

Result<void> Writer::write_entry(std::string_view bytes) {
    State& s = *state_;
    // ZIP64 is off for every entry, so content past this size cannot be stored.
    if (bytes.size() > kMaxEntryBytes) return fail("Large file option has not been set");
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Writes in pieces of at most 1 GiB, because zipWriteInFileInZip takes an unsigned length.
        auto piece = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1U << 30));
        if (zipWriteInFileInZip(s.zip, bytes.data() + done, piece) != ZIP_OK) return fail(io_text(s));
        done += piece;
    }
    // Closing the entry here flushes its compressed tail, so a failing disk shows in this step.
    s.entry_open = false;
    if (zipCloseFileInZip(s.zip) != ZIP_OK) return fail(io_text(s));
    return {};
}

Result<void> Writer::finish() {
    State& s = *state_;
    // Closes an entry that was started without a write_entry. If that fails, the archive is still
    // closed, so State keeps no open handle.
    if (s.entry_open) {
        s.entry_open = false;
        if (zipCloseFileInZip(s.zip) != ZIP_OK) {
            zipClose(s.zip, nullptr);
            s.zip = nullptr;
            return fail("i/o error: " + io_text(s));
        }
    }
    int rc = zipClose(s.zip, nullptr);
    // zip is cleared whatever zipClose returns, so the destructor never closes it a second time.
    s.zip = nullptr;
    if (rc != ZIP_OK) return fail("i/o error: " + io_text(s));
    return {};
}

}  // namespace kelvaro::zip
