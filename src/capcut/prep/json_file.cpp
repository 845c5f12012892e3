#include "capcut/prep/json_file.h"

#include "util/fs/atomic_replace.h"
#include "util/fs/create_dirs.h"
#include "util/fs/read_file.h"
#include "util/json/reader.h"
#include "util/json/write.h"

namespace kelvaro::capcut {

Result<void> write_json_atomically(const std::filesystem::path& target, const nlohmann::json& value) {
    if (target.has_parent_path()) TRY(fs::create_dir_all(target.parent_path()));
    // A unique sibling per call: the job and a status poll may replace one record at once, and
    // each must rename a whole file of its own.
    return fs::write_file_atomically(target, json::to_pretty(value));
}

Result<nlohmann::json> read_json_file(const std::filesystem::path& path) {
    auto bytes = TRY(fs::read_whole_file(path));
    return json::parse_strict(bytes);
}

}  // namespace kelvaro::capcut
