// Reference images of Blueprints and Production Guides: the files written (names, bytes, the
// 9:16 cut), the refusals in their order, ids that would lead outside their folder, and images
// whose header claims more pixels than the decoder may allocate.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "image_fixtures.h"
#include "production/work/commands.h"
#include "support/signed_in_app.h"
#include "util/base64.h"

namespace kelvaro {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;
using test::read_file;
using test::write_file;

// A UUID-form guide id. The guide import accepts only UUID forms, while the base64 save also
// accepts ids such as "guide-1" or "g".
constexpr const char* kGuideId = "123e4567-e89b-42d3-a456-426614174000";

// The fixture provides a signed-in app, its storage root, and a separate temp folder "picks" that
// holds the source files for the import commands.
struct References : ::testing::Test {
    test::SignedInApp signed_in;
    stdfs::path root = signed_in.root();
    stdfs::path picks = test::make_temp_dir("picks");

    test::Outcome run(std::string_view command, const json& args) {
        return test::run_command(production_work_commands(), signed_in.app(), command, args);
    }
    // The path a successful command answered.
    stdfs::path stored(const test::Outcome& outcome) {
        EXPECT_TRUE(outcome.ok) << outcome.text;
        return outcome.ok ? stdfs::path(json::parse(outcome.text).get<std::string>()) : stdfs::path();
    }
    // Writes a source file into picks and returns its path; reusing a name overwrites the earlier
    // pick.
    stdfs::path pick(const std::string& name, const std::string& bytes) {
        write_file(picks / name, bytes);
        return picks / name;
    }
    stdfs::path blueprint_folder(const std::string& id = "bp-1") { return root / "blueprints" / id / "references"; }
    stdfs::path guide_folder(const std::string& id = kGuideId) { return root / "production-guides" / id / "references"; }
};

// Nothing but the named files lies in the folder: no temporary file was left behind.
std::vector<std::string> entries(const stdfs::path& folder) { return test::names_beginning(folder, ""); }

// Records a decode failure and returns an empty Image, which all_near then rejects.
image::Image decoded(const std::string& bytes) {
    auto picture = image::decode_image(bytes);
    EXPECT_TRUE(picture) << picture.error();
    return picture ? *picture : image::Image{};
}

// Every pixel within a JPEG's tolerance of the colour.
bool all_near(const image::Image& picture, test::Rgb colour) {
    // Pixels are 4-byte RGBA; only the three colour channels are compared, each within 24, and
    // alpha is ignored.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(picture.rgba[i + c]) - int(colour[c])) > 24) return false;
    // An empty image counts as a mismatch, so a failed decode cannot pass.
    return !picture.rgba.empty();
}

// The blueprint base64 save writes the decoded bytes without checking that they are an image.
// Saving under the same name replaces the file and adds no second entry.
TEST_F(References, blueprint_image_from_base64_is_stored_as_sent_under_its_name) {
    auto first = stored(run("save_blueprint_reference_image",
                            {{"blueprintId", "bp-1"}, {"filename", "scene_01_1700000000000.jpg"},
                             {"b64", base64::encode("not an image at all")}}));
    EXPECT_EQ(first, blueprint_folder() / "scene_01_1700000000000.jpg");
    EXPECT_EQ(read_file(first), "not an image at all");

    auto again = stored(run("save_blueprint_reference_image",
                            {{"blueprintId", "bp-1"}, {"filename", "scene_01_1700000000000.jpg"}, {"b64", "AAEC"}}));
    EXPECT_EQ(again, first);
    EXPECT_EQ(read_file(first), std::string("\x00\x01\x02", 3));
    EXPECT_EQ(entries(blueprint_folder()), std::vector<std::string>{"scene_01_1700000000000.jpg"});
}

// One refused call: the command, its id, filename and base64 text, and the expected error.
struct Refusal {
    const char* command;
    const char* id;
    const char* filename;
    const char* b64;
    const char* error;
};

TEST_F(References, base64_images_are_refused_before_anything_is_written) {
    const std::string hi = base64::encode("hi");
    // Each case has one fault, and every other argument is otherwise accepted. Filenames with a
    // space, a slash or non-ASCII bytes are refused. Empty data gets the size error, and
    // malformed, newline-ended, data-URL, URL-safe or non-canonically padded base64 gets the data
    // error. Empty, dot and traversal ids are refused, and a guide name starting scene_ is
    // decoded, so non-image bytes fail there.
    const Refusal cases[] = {
        {"save_blueprint_reference_image", "bp", "a b.jpg", "aGk=", "Invalid reference filename."},
        {"save_blueprint_reference_image", "bp", "a/b.jpg", "aGk=", "Invalid reference filename."},
        {"save_blueprint_reference_image", "bp", "\xC3\xA9.jpg", "aGk=", "Invalid reference filename."},
        {"save_blueprint_reference_image", "bp", "a.jpg", "", "Invalid reference image size."},
        {"save_blueprint_reference_image", "bp", "a.jpg", "aGk", "Invalid reference image data."},
        {"save_blueprint_reference_image", "bp", "a.jpg", "aGk=\n", "Invalid reference image data."},
        {"save_blueprint_reference_image", "bp", "a.jpg", "data:image/png;base64,aGk=", "Invalid reference image data."},
        {"save_blueprint_reference_image", "bp", "a.jpg", "aGl_", "Invalid reference image data."},
        {"save_blueprint_reference_image", "bp", "a.jpg", "aGl=", "Invalid reference image data."},
        {"save_blueprint_reference_image", "", "a.jpg", "aGk=", "Invalid Blueprint ID."},
        {"save_blueprint_reference_image", "..", "a.jpg", "aGk=", "Invalid Blueprint ID."},
        {"save_blueprint_reference_image", ".", "a.jpg", "aGk=", "Invalid Blueprint ID."},
        {"save_blueprint_reference_image", "../../x", "a.jpg", "aGk=", "Invalid Blueprint ID."},
        {"save_production_guide_reference_image", "g", "a b.jpg", "aGk=", "Invalid reference filename."},
        {"save_production_guide_reference_image", "g", "a.jpg", "", "Invalid reference image size."},
        {"save_production_guide_reference_image", "g", "a.jpg", "aG k=", "Invalid reference image data."},
        {"save_production_guide_reference_image", "..", "a.jpg", "aGk=", "Invalid Production Guide ID."},
        {"save_production_guide_reference_image", "a\\b", "a.jpg", "aGk=", "Invalid Production Guide ID."},
        {"save_production_guide_reference_image", "g", "scene_1.jpg", "aGk=",
         "Could not decode reference image: The image format is not supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " id=" + c.id + " filename=" + c.filename + " b64=" + c.b64);
        // Index 5 is the letter after "save_": 'b' in save_blueprint_... picks blueprintId, and
        // 'p' in save_production_... picks productionGuideId.
        auto outcome = run(c.command, {{c.command[5] == 'b' ? "blueprintId" : "productionGuideId", c.id},
                                       {"filename", c.filename},
                                       {"b64", c.b64}});
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.text, c.error);
    }
    // Neither top folder exists afterwards, so every refusal happened before any folder was made.
    EXPECT_FALSE(stdfs::exists(root / "blueprints"));
    EXPECT_FALSE(stdfs::exists(root / "production-guides"));
}

// An empty filename passes the name rule, but the target path is then the references folder
// itself, so the write fails and nothing is stored in it.
TEST_F(References, empty_filename_passes_the_rule_and_fails_on_the_folder_itself) {
    auto outcome = run("save_blueprint_reference_image", {{"blueprintId", "bp-1"}, {"filename", ""}, {"b64", "aGk="}});
    EXPECT_EQ(outcome.text, "Is a directory (os error 21)");
    EXPECT_TRUE(entries(blueprint_folder()).empty());
}

// Directory links that point outside the root are planted under both id folders. All three
// commands refuse with an id error and write nothing outside. kGuideId is a valid UUID, so that
// refusal comes from the link.
TEST_F(References, a_link_planted_as_the_id_folder_is_not_followed_outside) {
    stdfs::path outside = test::make_temp_dir("outside");
    stdfs::create_directories(root / "blueprints");
    stdfs::create_directories(root / "production-guides");
    stdfs::create_directory_symlink(outside, root / "blueprints" / "evil");
    stdfs::create_directory_symlink(outside, root / "production-guides" / kGuideId);

    EXPECT_EQ(run("save_blueprint_reference_image", {{"blueprintId", "evil"}, {"filename", "a.jpg"}, {"b64", "aGk="}}).text,
              "Invalid Blueprint ID.");
    auto picked = pick("p.png", test::png(test::plain(9, 16)));
    EXPECT_EQ(run("import_blueprint_scene_reference",
                  {{"blueprintId", "evil"}, {"sceneNumber", 1u}, {"sourcePath", picked.string()}})
                  .text,
              "Invalid Blueprint ID.");
    EXPECT_EQ(run("import_production_guide_reference",
                  {{"productionGuideId", kGuideId}, {"kind", "master"}, {"sourcePath", picked.string()}})
                  .text,
              "Invalid Production Guide ID.");
    EXPECT_TRUE(entries(outside).empty());
}

// A signed-out app gives the same storage text for all four image commands, even with otherwise
// valid arguments.
TEST_F(References, image_commands_need_a_signed_in_account) {
    test::SignedInApp signed_out(false);
    auto picked = pick("p.png", test::png(test::plain(9, 16)));
    const char* text = "Local account storage is not initialized. Sign in again.";
    auto run_out = [&](std::string_view command, const json& args) {
        return test::run_command(production_work_commands(), signed_out.app(), command, args).text;
    };
    EXPECT_EQ(run_out("save_blueprint_reference_image", {{"blueprintId", "b"}, {"filename", "a"}, {"b64", "aGk="}}), text);
    EXPECT_EQ(run_out("save_production_guide_reference_image",
                      {{"productionGuideId", "g"}, {"filename", "a"}, {"b64", "aGk="}}),
              text);
    EXPECT_EQ(run_out("import_blueprint_scene_reference",
                      {{"blueprintId", "b"}, {"sceneNumber", 1u}, {"sourcePath", picked.string()}}),
              text);
    EXPECT_EQ(run_out("import_production_guide_reference",
                      {{"productionGuideId", kGuideId}, {"kind", "scene"}, {"sourcePath", picked.string()}}),
              text);
}

// One import case: a label, the source bytes, and either an extension (success) or an error text.
struct SceneCase {
    const char* label;
    std::string bytes;
    const char* answer;  // the extension of the stored copy, or the error text
};

// The format is taken from the content, not the name. 100x180 (ratio 0.5556) still counts as 9:16,
// while 108x180 (0.6) and landscape images are refused. An empty file gets the size error, and an
// image whose header claims 100000x100000 pixels is refused as undecodable.
TEST_F(References, blueprint_scene_import_checks_format_size_and_shape) {
    std::string corrupt = test::png(test::plain(9, 16));
    // Cut to 40 bytes, the PNG keeps its signature, so the format check passes and decoding fails.
    corrupt.resize(40);
    const SceneCase cases[] = {
        {"9x16 PNG", test::png(test::plain(9, 16)), "png"},
        {"90x160 JPEG", test::jpeg(test::plain(90, 160)), "jpg"},
        {"9x16 WebP", test::webp(test::plain(9, 16)), "webp"},
        {"100x180 (0.5556)", test::png(test::plain(100, 180)), "png"},
        {"108x180 (0.6)", test::png(test::plain(108, 180)),
         "Scene reference must be a vertical 9:16 image. Crop it before upload."},
        {"192x108", test::jpeg(test::plain(192, 108)),
         "Scene reference must be a vertical 9:16 image. Crop it before upload."},
        {"GIF", test::kGif, "Use a JPG, PNG, or WebP image."},
        {"TIFF", std::string("II*\0rest", 8), "Use a JPG, PNG, or WebP image."},
        {"text", "just some words", "Selected file is not a supported image."},
        {"empty", "", "Scene image must be 25 MB or less."},
        {"cut PNG", corrupt, "Selected image could not be decoded."},
        {"forged 100000x100000 PNG", test::forged_png(100000, 100000), "Selected image could not be decoded."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case overwrites the same pick, photo.jpg, whatever the real format is.
        auto picked = pick("photo.jpg", c.bytes);  // the extension plays no part
        auto outcome = run("import_blueprint_scene_reference",
                           {{"blueprintId", "bp-1"}, {"sceneNumber", 3u}, {"sourcePath", picked.string()}});
        std::string answer = c.answer;
        // Error texts contain a space and extensions do not, which is how the two kinds of answer
        // are told apart.
        if (answer.find(' ') != std::string::npos) {
            EXPECT_EQ(outcome.text, answer);
            continue;
        }
        auto file = stored(outcome);
        EXPECT_EQ(file.parent_path(), blueprint_folder());
        // The stored name is scene_, the scene number padded to two digits, uploaded_, a
        // lower-case version-4 UUID, and the extension of the detected format.
        EXPECT_TRUE(std::regex_match(file.filename().string(),
                                     std::regex("scene_03_uploaded_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                                "[0-9a-f]{12}\\." + answer)))
            << file;
        EXPECT_EQ(read_file(file), c.bytes);  // copied unchanged
        // Removing each stored file keeps the folder from filling across cases.
        stdfs::remove(file);
    }
}

// Scene numbers 1 to 1000 are accepted; numbers below two digits are padded (7 gives scene_07),
// and 1000 gives scene_1000. 0, 1001, and the ids "bp.1" and "" all give the scene error. A folder
// or missing source asks for a file. A float or string scene number fails argument parsing before
// the command runs.
TEST_F(References, blueprint_scene_import_numbers_and_refusals) {
    auto picked = pick("p.png", test::png(test::plain(9, 16)));
    struct {
        const char* id;
        json scene;
        std::string source;
        const char* answer;  // a file-name prefix, or the error
    } cases[] = {
        {"bp-1", 1u, picked.string(), "scene_01_uploaded_"},
        {"bp-1", 7u, picked.string(), "scene_07_uploaded_"},
        {"bp-1", 12u, picked.string(), "scene_12_uploaded_"},
        {"bp-1", 1000u, picked.string(), "scene_1000_uploaded_"},
        {"bp-1", 0u, picked.string(), "Invalid Blueprint scene."},
        {"bp-1", 1001u, picked.string(), "Invalid Blueprint scene."},
        {"bp.1", 1u, picked.string(), "Invalid Blueprint scene."},
        {"", 1u, picked.string(), "Invalid Blueprint scene."},
        {"bp-1", 1u, picks.string(), "Choose an image file for this scene."},
        {"bp-1", 1u, (picks / "missing.png").string(), "Choose an image file for this scene."},
        {"bp-1", 3.0, picked.string(),
         "invalid args `sceneNumber` for command `import_blueprint_scene_reference`: invalid type: floating point "
         "`3.0`, expected u64"},
        {"bp-1", "3", picked.string(),
         "invalid args `sceneNumber` for command `import_blueprint_scene_reference`: invalid type: string \"3\", "
         "expected u64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " scene " + c.scene.dump() + " " + c.source);
        auto outcome = run("import_blueprint_scene_reference",
                           {{"blueprintId", c.id}, {"sceneNumber", c.scene}, {"sourcePath", c.source}});
        if (std::string(c.answer).starts_with("scene_")) {
            EXPECT_TRUE(stored(outcome).filename().string().starts_with(c.answer)) << outcome.text;
        } else {
            EXPECT_EQ(outcome.text, c.answer);
        }
    }
    // Every import is a new file; earlier picks for the scene stay.
    EXPECT_EQ(test::names_beginning(blueprint_folder(), "scene_01_uploaded_").size(), 1u);
    (void)stored(run("import_blueprint_scene_reference",
                     {{"blueprintId", "bp-1"}, {"sceneNumber", 1u}, {"sourcePath", picked.string()}}));
    EXPECT_EQ(test::names_beginning(blueprint_folder(), "scene_01_uploaded_").size(), 2u);
}

// Column bands: colour `inside` from column `from` up to (not including) `to`, other colours
// outside, so a cut in the wrong place shows.
image::Image banded(std::uint32_t width, std::uint32_t height, std::uint32_t from, std::uint32_t to) {
    // Red lies left of from, green from from up to to, and blue from to onward. Each case puts
    // green exactly where the centred cut should fall, so all_near(kGreen) fails if the cut is off
    // by a column.
    return test::make_image(width, height, [=](std::uint32_t x, std::uint32_t) {
        return x < from ? test::kRed : x < to ? test::kGreen : test::kBlue;
    });
}

// Guide names starting avatar_, master_ or scene_ are cut to a centred 9:16 strip, re-encoded as
// JPEG and stored under the stem plus .jpg. For 33x32, the strip is 32*9/16 = 18 wide; the 15 left
// over split 7 left and 8 right, so columns 7 to 24 remain.
TEST_F(References, avatar_master_and_scene_images_are_cut_to_a_centred_9_16_jpeg) {
    struct {
        const char* filename;
        std::string bytes;
        std::uint32_t width, height;  // of the stored JPEG
        const char* stored_name;
    } cases[] = {
        // 1024 x 1024: the strip is 576 wide, columns 224 to 799.
        {"master_1700000000000.jpg", test::png(banded(1024, 1024, 224, 800)), 576, 1024, "master_1700000000000.jpg"},
        // 1001 x 1600: 900 wide from column 50; the odd column left over goes on the right.
        {"avatar_2.png", test::png(banded(1001, 1600, 50, 950)), 900, 1600, "avatar_2.jpg"},
        {"scene_3.webp", test::webp(banded(33, 32, 7, 25)), 18, 32, "scene_3.jpg"},
        // Exactly 9:16: nothing is cut, but the data is still re-encoded as JPEG.
        {"scene_4", test::png(test::plain(90, 160)), 90, 160, "scene_4.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        auto file = stored(run("save_production_guide_reference_image",
                               {{"productionGuideId", "guide-1"}, {"filename", c.filename}, {"b64", base64::encode(c.bytes)}}));
        EXPECT_EQ(file, guide_folder("guide-1") / c.stored_name);
        std::string written = read_file(file);
        // Every stored file must begin with the JPEG start marker, even when the source was PNG or
        // WebP.
        ASSERT_TRUE(written.starts_with("\xFF\xD8\xFF"));
        auto picture = decoded(written);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_TRUE(all_near(picture, test::kGreen));
    }
}

// All other guide images keep their bytes. scene_5 is narrower than 9:16 and master_6 is one pixel
// high, yet both are stored uncut, and capital-A Avatar_ is not treated as an avatar. Only the
// last extension is dropped ("a.b.c" gives "a.b.jpg"). A leading dot is kept (".hidden.jpg"),
// "..a" keeps "." as its stem, and "", "." and ".." become reference.jpg.
TEST_F(References, other_guide_images_are_stored_as_received_under_the_stem_and_jpg) {
    const std::string narrow = test::png(test::plain(89, 160));  // narrower than 9:16
    const std::string flat = test::png(test::plain(10, 1));      // one pixel high
    const std::string photo = test::png(test::plain(40, 30));
    struct {
        const char* filename;
        std::string bytes;
        const char* stored_name;
    } cases[] = {
        {"scene_5.png", narrow, "scene_5.jpg"},
        {"master_6", flat, "master_6.jpg"},
        {"photo.png", photo, "photo.jpg"},
        {"Avatar_x.jpg", photo, "Avatar_x.jpg"},
        {"notes", "plain text", "notes.jpg"},
        {"a.b.c", "x", "a.b.jpg"},
        {"a.", "x", "a.jpg"},
        {".hidden", "x", ".hidden.jpg"},
        {"..a", "x", "..jpg"},
        {"", "x", "reference.jpg"},
        {".", "x", "reference.jpg"},
        {"..", "x", "reference.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filename);
        auto file = stored(run("save_production_guide_reference_image",
                               {{"productionGuideId", "guide-1"}, {"filename", c.filename}, {"b64", base64::encode(c.bytes)}}));
        EXPECT_EQ(file, guide_folder("guide-1") / c.stored_name);
        EXPECT_EQ(read_file(file), c.bytes);
    }
}

// The import needs a UUID-form id (plain, upper-case, braced, unhyphenated or urn:uuid) and a
// lower-case kind of scene, avatar or master. It has a 5 MB limit on the source file, and only
// scenes must be 9:16. Unlike the blueprint import, the number is not padded (scene_4), a missing
// number gives 0, and master accepts a landscape image with a number.
TEST_F(References, guide_import_checks_the_id_kind_format_size_and_scene_shape) {
    const std::string portrait = test::png(test::plain(9, 16));
    const std::string landscape = test::jpeg(test::plain(192, 108));
    std::string exact = test::png(test::plain(9, 16));
    // 5,242,880 bytes is 5 x 1024 x 1024: exactly at the limit, and accepted. One more byte is
    // refused.
    exact.resize(5'242'880, '\0');  // bytes after the image's end are not read by the decoder
    // The first 40 bytes keep the PNG signature, so the file fails only at decoding.
    std::string corrupt = portrait.substr(0, 40);
    struct {
        const char* id;
        const char* kind;
        json scene;
        std::string bytes;
        const char* answer;  // the error, or "~" and the stored name's pattern
    } cases[] = {
        {kGuideId, "scene", 4u, portrait, "~scene_4_uploaded_.*\\.png"},
        {kGuideId, "avatar", nullptr, test::jpeg(test::plain(50, 50)), "~avatar_0_uploaded_.*\\.jpg"},
        {kGuideId, "master", 9u, landscape, "~master_9_uploaded_.*\\.jpg"},
        {kGuideId, "master", nullptr, test::webp(test::plain(20, 10)), "~master_0_uploaded_.*\\.webp"},
        {kGuideId, "master", nullptr, exact, "~master_0_uploaded_.*\\.png"},
        {"123E4567-E89B-42D3-A456-426614174000", "scene", 1u, portrait, "~scene_1_uploaded_.*"},
        {"{123e4567-e89b-42d3-a456-426614174000}", "scene", 1u, portrait, "~scene_1_uploaded_.*"},
        {"123e4567e89b42d3a456426614174000", "scene", 1u, portrait, "~scene_1_uploaded_.*"},
        {"urn:uuid:123e4567-e89b-42d3-a456-426614174000", "scene", 1u, portrait, "~scene_1_uploaded_.*"},
        {"not-a-uuid", "scene", 1u, portrait, "Invalid guide reference."},
        {"123e4567-e89b-42d3-a456-42661417400g", "scene", 1u, portrait, "Invalid guide reference."},
        {"{123e4567-e89b-42d3-a456-426614174000", "scene", 1u, portrait, "Invalid guide reference."},
        {kGuideId, "Scene", 1u, portrait, "Invalid guide reference."},
        {kGuideId, "style", 1u, portrait, "Invalid guide reference."},
        {kGuideId, "scene", 1u, landscape, "Crop the scene reference to vertical 9:16 before upload."},
        {kGuideId, "master", nullptr, exact + "x", "Use an image of 5 MB or less."},
        {kGuideId, "master", nullptr, "", "Use an image of 5 MB or less."},
        {kGuideId, "master", nullptr, test::kGif, "Choose a JPG, PNG, or WebP image."},
        {kGuideId, "master", nullptr, "words", "Choose a JPG, PNG, or WebP image."},
        {kGuideId, "master", nullptr, corrupt, "Selected image could not be decoded."},
        {kGuideId, "master", nullptr, test::forged_png(60000, 60000), "Selected image could not be decoded."},
        {kGuideId, "scene", 4.0, portrait,
         "invalid args `sceneNumber` for command `import_production_guide_reference`: invalid type: floating point "
         "`4.0`, expected u64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + c.kind + " " + c.scene.dump() + " " + std::to_string(c.bytes.size()));
        auto picked = pick("picked.bin", c.bytes);
        json args = {{"productionGuideId", c.id}, {"kind", c.kind}, {"sourcePath", picked.string()}};
        // With no scene number the argument is left out, so the command's default of 0 shows in
        // the stored name.
        if (!c.scene.is_null()) args["sceneNumber"] = c.scene;
        auto outcome = run("import_production_guide_reference", args);
        std::string answer = c.answer;
        if (!answer.starts_with("~")) {
            EXPECT_EQ(outcome.text, answer);
            continue;
        }
        auto file = stored(outcome);
        EXPECT_EQ(file.parent_path(), guide_folder(c.id));  // the id names the folder as sent
        EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(answer.substr(1)))) << file;
        EXPECT_EQ(read_file(file), c.bytes);
    }
}

// Read errors are prefixed with "Could not read selected image:" and keep the system's text. No
// guide folder is created.
TEST_F(References, guide_import_reports_read_errors_with_the_systems_text) {
    EXPECT_EQ(run("import_production_guide_reference",
                  {{"productionGuideId", kGuideId}, {"kind", "master"}, {"sourcePath", picks.string()}})
                  .text,
              "Could not read selected image: Is a directory (os error 21)");
    EXPECT_EQ(run("import_production_guide_reference",
                  {{"productionGuideId", kGuideId}, {"kind", "master"}, {"sourcePath", (picks / "gone").string()}})
                  .text,
              "Could not read selected image: No such file or directory (os error 2)");
    EXPECT_FALSE(stdfs::exists(root / "production-guides"));
}

}  // namespace
}  // namespace kelvaro
