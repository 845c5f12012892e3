/*
 * Checks that every engine file the program carries matches the file of the same name in the
 * engine source folder byte for byte. It also checks that exactly these sixteen names are carried:
 * ten modules and six JSON templates under templates/. A name carried but not expected, or
 * expected but not carried, fails the set comparison.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "capcut/engine/engine_files.h"
#include "support/temp_home.h"

namespace kelvaro::capcut {
namespace {

TEST(EngineFiles, are_the_source_files_byte_for_byte) {
    const std::filesystem::path folder = KELVARO_ENGINE_DIR;
    std::set<std::string> names;
    for (const auto& file : engine_files()) {
        names.insert(std::string(file.name));
        EXPECT_EQ(std::string(file.bytes), test::read_file(folder / file.name)) << file.name;
    }
    const std::set<std::string> expected = {
        "capcut-draft.mjs", "capcut-planning.mjs", "engine.mjs", "job-files.mjs", "media-tools.mjs",
        "recording-alignment.mjs", "recording-layers.mjs", "scene-inputs.mjs", "script-alignment.mjs",
        "text-layout.mjs", "templates/attachments.json", "templates/empty.json",
        "templates/meta.json", "templates/project.json", "templates/sample.json", "templates/text.json"};
    EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace kelvaro::capcut
