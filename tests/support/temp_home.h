// Helpers for tests that touch files: every test process runs under tests/harness/run-isolated,
// which gives it private XDG folders; these make fresh folders inside that root.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kelvaro::test {

// A new empty folder under the test root (or the system temporary folder).
std::filesystem::path make_temp_dir(const std::string& prefix = "case");

// Writes bytes to a file, creating parent folders.
void write_file(const std::filesystem::path& path, const std::string& bytes);

// Reads a whole file; fails the test when it cannot.
std::string read_file(const std::filesystem::path& path);

// The names of the temporary files ("*.tmp") an atomic replace left in `folder`.
std::vector<std::string> temp_files_in(const std::filesystem::path& folder);

}  // namespace kelvaro::test
