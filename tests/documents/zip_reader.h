// Reading a ZIP back with an independent reader (Python's zipfile): every entry's name, method,
// DOS date and time fields, flags and content, in the order of the central directory.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/run_ipc.h"
#include "util/base64.h"

namespace kelvaro::test {

struct ZipEntry {
    std::string name;
    int method = -1;
    int dos_date = -1;
    int dos_time = -1;
    int flags = 0;
    std::string content;
};

inline std::vector<ZipEntry> read_zip(const std::filesystem::path& path) {
    const char* script =
        "import base64, json, struct, sys, zipfile\n"
        "out = []\n"
        "with zipfile.ZipFile(sys.argv[1]) as z:\n"
        "    for i in z.infolist():\n"
        "        y, mo, d, h, mi, s = i.date_time\n"
        "        date = ((y - 1980) << 9) | (mo << 5) | d\n"
        "        time = (h << 11) | (mi << 5) | (s // 2)\n"
        "        out.append({'name': i.filename, 'method': i.compress_type, 'date': date, 'time': time,\n"
        "                    'flags': i.flag_bits, 'content': base64.b64encode(z.read(i)).decode()})\n"
        "print(json.dumps(out))\n";
    auto run = run_ipc("/usr/bin/python3", {"-c", script, path.string()});
    std::vector<ZipEntry> entries;
    if (run.exit_code != 0) return entries;
    for (const auto& item : nlohmann::json::parse(run.out)) {
        ZipEntry entry;
        entry.name = item["name"];
        entry.method = item["method"];
        entry.dos_date = item["date"];
        entry.dos_time = item["time"];
        entry.flags = item["flags"];
        auto decoded = base64::decode(item["content"].get<std::string>());
        entry.content = decoded ? *decoded : std::string("(not Base64)");
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The entries' names in the archive's order.
inline std::vector<std::string> names_of(const std::vector<ZipEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.name);
    return names;
}

// What a folder holds, sorted: an export must leave nothing beside what it was asked to write.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace kelvaro::test
