// The HeyGen assets package written for real under a private display and read back by an
// independent reader: entry order, scene folders, selected files given inline and from the
// account storage, renamed duplicates, naming in Downloads, the safe replacement of a file the
// user chose, and the refusals of selected files, which leave that file as it was.
#include <gtest/gtest.h>

#include <fstream>

#include "documents/blueprint_zip.h"
#include "documents/commands.h"
#include "documents/render_support.h"
#include "documents/zip_reader.h"
#include "production_work/image_fixtures.h"
#include "support/signed_in_app.h"
#include "util/base64.h"
#include "util/fs/read_file.h"

namespace kelvaro::test {
namespace {

namespace fsys = std::filesystem;
using nlohmann::json;

// A file of `size` bytes that takes no room on the disk: the size rules read its length only.
void sparse_file(const fsys::path& path, std::uint64_t size) {
    // Creating the parent folders first lets the helper take a fresh path; the empty file is then
    // grown with resize_file, which fills with zeros, so the 25'000'001-byte video reads back as
    // zeros without being written.
    fsys::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).close();
    fsys::resize_file(path, size);
}

// Nothing is inserted between the header and the encoded bytes, so the header must already end
// with ";base64,"; a malformed header is passed as a raw string instead, as the refusal cases do.
std::string data_url(std::string_view header, std::string_view bytes) {
    return std::string(header) + base64::encode(bytes);
}

// Each test builds its own SignedInApp, and every helper below takes its folders from that app's
// fake paths or its storage root.
struct HeygenAssetsZip : ::testing::Test {
    SignedInApp signed_in;
    const App& app() const { return signed_in.app(); }
    fsys::path downloads() const { return *signed_in.fake.paths.downloads_dir(); }
    // The folder is created on demand so a test can put a chosen target there before any export
    // runs; calling this again is harmless because create_directories accepts an existing folder.
    fsys::path out() const {
        auto folder = signed_in.fake.paths.root() / "out";
        fsys::create_directories(folder);
        return folder;
    }
    // Selected files are written under the storage root's media folder, because a selected path
    // outside the app storage is refused, as the second test shows.
    fsys::path stored(const std::string& name, std::string_view bytes) {
        auto path = signed_in.root() / "media" / name;
        fsys::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The command is looked up by name in the documents command table and run on a worker with a
    // UI loop, in the same way for every export in this file.
    Outcome run(const json& payload) {
        return on_worker_with_ui(
            [&] { return run_command(documents_commands(), app(), "export_production_guide_assets_to_downloads", payload); });
    }
    // Returns the first entry with exactly this name; a missing name records a non-fatal failure
    // and returns an empty string, so the caller's EXPECT still runs and shows the mismatch.
    static std::string content(const std::vector<ZipEntry>& entries, const std::string& name) {
        for (const auto& entry : entries)
            if (entry.name == name) return entry.content;
        ADD_FAILURE() << "no entry " << name;
        return {};
    }
};

TEST_F(HeygenAssetsZip, writes_every_entry_in_order_into_downloads_and_names_a_second_copy_apart) {
    const std::string hero = jpeg(plain(8, 8, kBlue));
    const std::string logo = png(plain(4, 4, kRed));
    const std::string swatch = webp(plain(4, 4));
    // The hero is stored once but selected twice below, which brings in the renamed duplicate.
    auto hero_path = stored("hero.jpg", hero);
    // Over the 25 MB picture limit, within the 500 MB one of a video.
    auto take_path = signed_in.root() / "media" / "take.mp4";
    sparse_file(take_path, 25'000'001);
    // "Guide: June!" loses its colon and exclamation mark and becomes "Guide June"; the second
    // scene has no scene_number, so it becomes scene-00 yet stays in plan order; the zip_path of
    // the last element replaces its label.
    json payload = {
        {"preferredFilename", "Guide: June!"},
        {"targetPath", nullptr},
        {"guide",
         {{"title", "June"},
          {"avatar_prompt", "Friendly host"},
          {"voice_prompt", "   "},
          {"cast", nullptr},
          {"scene_plan",
           {{{"scene_number", 1}, {"script", "Say hello"}, {"scene_prompt", "Wave"}, {"image_prompt", "A wave"}},
            {{"script", "Only a script"}}}}}},
        {"selectedImages",
         {{{"path", hero_path.string()}, {"label", "Hero"}},
          {{"path", hero_path.string()}, {"label", "Hero"}},
          {{"data_url", data_url("data:image/png;base64,", logo)}, {"label", "Logo"}},
          {{"path", take_path.string()}, {"kind", "video"}, {"label", "Take"}},
          {{"data_url", data_url("data:image/webp;base64,", swatch)}, {"label", "ignored"}, {"zip_path", "inline/swatch.webp"}}}},
    };
    auto first = run(payload);
    ASSERT_TRUE(first.ok) << first;
    // With a null targetPath the package goes to Downloads, and the answer gives both the cleaned
    // name and its full path there.
    EXPECT_EQ(first.text, documents::answer_named_file("Guide June.zip", downloads() / "Guide June.zip"));
    auto entries = read_zip(downloads() / "Guide June.zip");
    // Entries come in this order: the PDF, the prompts, each scene's three files in plan order,
    // then the selected files in selection order; the second Hero becomes "Hero-2", and each name
    // is the label with the source's extension.
    EXPECT_EQ(names_of(entries), (std::vector<std::string>{
                                     "Guide June/production-guide.pdf",
                                     "Guide June/prompts.txt",
                                     "Guide June/scenes/scene-01/script.txt",
                                     "Guide June/scenes/scene-01/prompt.txt",
                                     "Guide June/scenes/scene-01/image-prompt.txt",
                                     "Guide June/scenes/scene-00/script.txt",
                                     "Guide June/scenes/scene-00/prompt.txt",
                                     "Guide June/scenes/scene-00/image-prompt.txt",
                                     "Guide June/Hero.jpg",
                                     "Guide June/Hero-2.jpg",
                                     "Guide June/Logo.png",
                                     "Guide June/Take.mp4",
                                     "Guide June/inline/swatch.webp",
                                 }));
    // Every entry is deflated (method 8), the video included, and every entry has the same fixed
    // DOS date and a zero time.
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.method, 8) << entry.name;
        EXPECT_EQ(entry.dos_date, 0x0021) << entry.name;
        EXPECT_EQ(entry.dos_time, 0) << entry.name;
    }
    EXPECT_TRUE(content(entries, "Guide June/production-guide.pdf").starts_with("%PDF-"));
    // The underline has one "=" per character of "Avatar Prompt"; the voice prompt, which is only
    // spaces, is left out, while the null cast is printed as "null".
    EXPECT_EQ(content(entries, "Guide June/prompts.txt"), "Avatar Prompt\n=============\n\nFriendly host\n\n\nCast\nnull\n");
    EXPECT_EQ(content(entries, "Guide June/scenes/scene-01/image-prompt.txt"), "A wave");
    EXPECT_EQ(content(entries, "Guide June/scenes/scene-00/script.txt"), "Only a script");
    // A scene with no scene_prompt still gets its prompt.txt, and that file is empty.
    EXPECT_EQ(content(entries, "Guide June/scenes/scene-00/prompt.txt"), "");
    EXPECT_EQ(content(entries, "Guide June/Hero.jpg"), hero);
    EXPECT_EQ(content(entries, "Guide June/Hero-2.jpg"), hero);
    EXPECT_EQ(content(entries, "Guide June/Logo.png"), logo);
    // The sparse zeros come back whole, which shows the video was copied and not cut at the
    // picture limit.
    EXPECT_EQ(content(entries, "Guide June/Take.mp4"), std::string(25'000'001, '\0'));
    EXPECT_EQ(content(entries, "Guide June/inline/swatch.webp"), swatch);

    // The name is taken now: the second package gets a name of its own, the first stays.
    auto second = run({{"preferredFilename", "Guide: June!"}, {"guide", json::object()}, {"selectedImages", json::array()}});
    ASSERT_TRUE(second.ok) << second;
    auto answer = json::parse(second.text);
    std::string name = answer["filename"].get<std::string>();
    // Size 23 means 11 characters of "Guide June-", 4 of ".zip" and 8 in between that set this
    // name apart.
    EXPECT_TRUE(name.starts_with("Guide June-") && name.ends_with(".zip") && name.size() == 23) << name;
    EXPECT_EQ(answer["path"], (downloads() / name).string());
    // The first 19 characters (23 minus ".zip") are the root folder, so the folder follows the new
    // name and not "Guide June".
    EXPECT_EQ(names_of(read_zip(downloads() / name)),
              (std::vector<std::string>{name.substr(0, 19) + "/production-guide.pdf", name.substr(0, 19) + "/prompts.txt"}));
    // The first package still has all of its entries, so writing the second did not overwrite it.
    EXPECT_EQ(read_zip(downloads() / "Guide June.zip").size(), entries.size());
    EXPECT_EQ(folder_names(downloads()), (std::vector<std::string>{name, "Guide June.zip"}));
}

TEST_F(HeygenAssetsZip, replaces_a_chosen_file_only_with_a_whole_package) {
    // The mixed-case ".Zip" suffix is accepted for a chosen target.
    auto target = out() / "Chosen.Zip";
    // This content is checked after every refusal to show the target was never touched.
    std::ofstream(target) << "previous";
    auto hero_path = stored("hero.jpg", jpeg(plain(8, 8)));
    auto big = signed_in.root() / "media" / "long.mp4";
    sparse_file(big, 500'000'001);
    auto large_picture = signed_in.root() / "media" / "large.jpg";
    sparse_file(large_picture, 25'000'001);
    auto outside = signed_in.fake.paths.root() / "outside.jpg";
    std::ofstream(outside) << "x";
    // One byte over 5 × 1024 × 1024, just past the inline limit.
    const std::string too_big_inline(5'242'881, 'p');
    struct {
        json element;
        std::string error;
    } refusals[] = {
        {{{"path", hero_path.string()}, {"label", "Hero shot"}}, "Invalid export image path."},
        {{{"path", hero_path.string()}, {"zip_path", "../hero.jpg"}}, "Invalid export image path."},
        {{{"path", hero_path.string()}, {"zip_path", "/hero.jpg"}}, "Invalid export image path."},
        {{{"data_url", "data:image/gif;base64,R0lGODlh"}}, "The Product Image type is not supported."},
        {{{"data_url", "data:image/png;base64,"}}, "The Product Image must be 5 MB or smaller."},
        {{{"data_url", data_url("data:image/png;base64,", too_big_inline)}}, "The Product Image must be 5 MB or smaller."},
        {{{"data_url", "data:image/png;base64,@@@@"}}, "The Product Image data is invalid."},
        {{{"data_url", "data:image/png;base64"}}, "The Product Image data is invalid."},
        {{{"path", big.string()}, {"kind", "video"}}, "A Production Guide asset has an invalid size."},
        {{{"path", large_picture.string()}}, "A Production Guide asset has an invalid size."},
        {{{"path", outside.string()}}, "A Production Guide reference is outside Kelvaro app storage."},
        {{{"label", "no path"}}, "A Production Guide reference path is missing."},
    };
    // Each bad element comes after a valid one, so a refusal must come before anything is written,
    // even though the first element alone would succeed.
    for (const auto& c : refusals) {
        auto outcome = run({{"preferredFilename", "Ignored"},
                            {"targetPath", target.string()},
                            {"guide", json::object()},
                            {"selectedImages", {{{"path", hero_path.string()}, {"label", "First"}}, c.element}}});
        // The dump is cut to 200 characters because one case holds over five million inline bytes.
        EXPECT_FALSE(outcome.ok) << c.element.dump().substr(0, 200);
        EXPECT_EQ(outcome.text, c.error) << c.element.dump().substr(0, 200);
    }
    // After twelve refusals no temporary or partial file is left beside the target.
    EXPECT_EQ(folder_names(out()), std::vector<std::string>{"Chosen.Zip"});
    EXPECT_EQ(*fs::read_whole_file(target), "previous");

    // The chosen name stands for the suggested one and, whole, for the package's root folder.
    auto replaced = run({{"preferredFilename", "Ignored"},
                         {"targetPath", target.string()},
                         {"guide", json::object()},
                         {"selectedImages", {{{"path", hero_path.string()}, {"label", "Hero"}}}}});
    // The same valid hero now replaces the target in full.
    ASSERT_TRUE(replaced.ok) << replaced;
    EXPECT_EQ(replaced.text, documents::answer_named_file("Chosen.Zip", target));
    EXPECT_EQ(names_of(read_zip(target)), (std::vector<std::string>{"Chosen.Zip/production-guide.pdf",
                                                                    "Chosen.Zip/prompts.txt", "Chosen.Zip/Hero.jpg"}));
    EXPECT_EQ(folder_names(out()), std::vector<std::string>{"Chosen.Zip"});
    // A chosen target keeps Downloads unused: it either does not exist or is empty.
    EXPECT_TRUE(!fsys::exists(downloads()) || fsys::is_empty(downloads()));
}

}  // namespace
}  // namespace kelvaro::test
