// Writing ZIP packages the way every export of the program does: each entry Deflate-compressed at
// the compressor's default level, dated 1980-01-01 00:00:00 (DOS date 0x0021, time 0) whatever the
// clock says, no directory entries (folders exist only as name prefixes), no extra fields, no
// encryption, no ZIP64. A name is stored exactly as built, with the UTF-8 flag when it is not
// ASCII. Built on zlib's minizip, which writes straight into a file the export opened itself.
//
// Texts: starting an entry and finishing the package fail with the writer's own wording
// (zip_error_text): "invalid Zip archive: Duplicate filename" for a name the package already
// holds, "i/o error: " + the system's text when the file cannot be written. Writing an entry's
// content fails with the system's text alone (io_error_text), or "Large file option has not been
// set" past 4,294,967,295 bytes. Not thread-safe; one writer per file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string_view>

#include "util/fs/file_calls.h"
#include "util/result.h"

namespace kelvaro::zip {

class Writer {
public:
    // Writes into `fd` (open for writing, positioned at 0, not owned: the caller flushes and
    // closes it). Nothing is written before the first entry. The writes go through `calls` (the
    // file layer's fault seam, which tests replace to make a package fail part-way); it must
    // outlive the writer.
    static Result<Writer> create(int fd, const fs::FileCalls& calls = fs::FileCalls::system());
    Writer(Writer&&) noexcept;
    Writer& operator=(Writer&&) noexcept;
    ~Writer();

    // Begins an entry under `name`; the content follows in one write_entry call.
    Result<void> start_entry(std::string_view name);
    // The whole content of the entry started last.
    Result<void> write_entry(std::string_view bytes);
    // Writes the central directory; only a finished package is a valid ZIP.
    Result<void> finish();

    struct State;

private:
    explicit Writer(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace kelvaro::zip
