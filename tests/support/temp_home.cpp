/*
 * Makes and fills test folders and files. make_temp_dir creates a uniquely named folder under
 * KELVARO_TEST_ROOT, or under the system temporary folder when that variable is unset. The other
 * helpers write, read and list files inside such folders.
 */
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelvaro::test {

std::filesystem::path make_temp_dir(const std::string& prefix) {
    const char* root = std::getenv("KELVARO_TEST_ROOT");
    std::filesystem::path base = root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    std::string pattern = (base / (prefix + ".XXXXXX")).string();
    // mkdtemp replaces the six X's in the pattern's own buffer, so the returned text is the folder
    // it made, for example "ipc." followed by six characters; a failure throws.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // Parents are made first, so a path several levels inside a fresh folder can be written in one
    // call.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened fails the test but still yields an empty string, so the caller
    // goes on.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> temp_files_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    // Only direct entries whose names end in ".tmp" are kept, in directory order, unsorted.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (auto name = entry.path().filename().string(); name.ends_with(".tmp")) names.push_back(name);
    return names;
}

}  // namespace kelvaro::test
