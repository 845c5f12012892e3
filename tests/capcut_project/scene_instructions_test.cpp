// The instruction files after the guide's media are in place: withdrawn images, original clips,
// one reference block per prompt and the checklist, compared as whole texts.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "capcut/project/scene_instructions.h"
#include "support/temp_home.h"

namespace kelvaro::capcut {
namespace {

using nlohmann::json;

// The lines scene 12's block must carry once its image is in Media and the map passed to the
// rewrite names its original clip.
const std::string kImageLine12 =
    "Reference image: S012_REFERENCE.jpg. Use this attached image as the visual starting point. Preserve its scene "
    "design, subjects, layout, colors and visual style while applying the motion described below.";
const std::string kClipLine12 =
    "Original scene clip: S012_ORIGINAL_REFERENCE.mp4. Use this attached clip only as a reference for motion, "
    "action sequence and pacing. Follow the adapted scene description and reference image for appearance; do not "
    "copy original branding, captions or narration.";
// Lines used when a scene has no image or no original clip; scenes 4 and 7 get both.
const std::string kNoImage =
    "Reference image: none supplied. Follow the scene description without assuming an attached image.";
const std::string kNoClip = "Original scene clip: not included. Follow the motion and pacing described below.";
// In these tests the attach note appears only in scene 12's block, the only scene with both an
// image and a clip.
const std::string kAttach =
    "\n\nAttach/select the named files in the generation tool. Filenames in this prompt do not load files "
    "automatically. If video-reference input is unsupported, watch the original clip for guidance.";
// A sentence the rewrite strips from prompts: scene 12's prompt contains it and its rewritten
// block does not.
const std::string kRemoved =
    "Use the selected scene reference for appearance and composition when supplied. Keep product and packaging "
    "details consistent with the authentic references.";

// Expected shape of a rewritten motion prompt: one reference block at the top, then the prompt's
// own text with earlier closed blocks, the removed sentence and trailing spaces gone, as scene 12
// shows.
std::string block(const std::string& image, const std::string& clip, bool attach, const std::string& rest) {
    return "[SCENE REFERENCE FILES]\n\n" + image + "\n\n" + clip + (attach ? kAttach : "") +
           "\n\n[END SCENE REFERENCE FILES]\n\n" + rest;
}

std::string checklist_block(const std::string& number, const std::string& reference, const std::string& original,
                            const std::string& prompt, const std::string& placeholder) {
    // One checklist entry: a rule of 64 '=' characters and the scene number as text, so a scene
    // whose number is not an integer appears as "0".
    return "\n" + std::string(64, '=') + "\nScene " + number + "\nReference image in Media: " + reference +
           "\nOriginal video reference in Media: " + original +
           "\nUse the reference image and the prompt below to generate the visual in CapCut. Use the original clip "
           "only for motion and pacing if your tool supports a video reference.\n\n"
           "BEGIN VIDEO PROMPT \u2014 copy only the text between these markers\n\n" +
           prompt + "\n\nEND VIDEO PROMPT\n\nPRODUCTION NOTES \u2014 do not paste into the video generator\n" +
           "Replace placeholder: " + placeholder +
           ". Keep the prepared narration and adjust the generated clip to the scene duration.\n";
}

// Appended once to the instructions text, starting with two new lines, even when no scene has a
// placeholder and so no entry follows.
const std::string kHeading =
    "\n\nPER-SCENE GENERATION CHECKLIST\nOriginal clips are inspiration references in Media only; they are not part "
    "of the finished timeline.\n";

// Scene 4 names an image that is not in Media and an original clip the map leaves out, scene 12
// has both, and scene 7 has a string number, no files and an extra key; the rewrite must make each
// match what Media and the map hold.
TEST(SceneInstructions, brings_both_files_in_line_with_the_media_folder) {
    auto project = test::make_temp_dir("scenes");
    // Only scene 12's image exists in Media, so scene 4's named image counts as withdrawn.
    test::write_file(project / "Media" / "S012_REFERENCE.jpg", "jpeg");
    // Two closed blocks and the removed sentence around the real text "Walk in.", with trailing
    // spaces; everything but that text is replaced.
    const std::string prompt12 = "[SCENE REFERENCE FILES]old[END SCENE REFERENCE FILES] Walk in. " + kRemoved +
                                 "[SCENE REFERENCE FILES]older[END SCENE REFERENCE FILES]  ";
    // Scene 12's null placeholder keeps it out of the checklist.
    json document = {
        {"review_source_ids", json::array()},
        {"scenes", json::array({
                       {{"scene_number", 4},
                        {"reference_filename", "S004_REFERENCE.jpg"},
                        {"original_reference_filename", "engine.mp4"},
                        {"placeholder", "S004_PLACEHOLDER.mp4"},
                        {"motion_prompt", "Pan left."}},
                       {{"scene_number", 12},
                        {"reference_filename", "S012_REFERENCE.jpg"},
                        {"placeholder", nullptr},
                        {"motion_prompt", prompt12}},
                       {{"scene_number", "7"}, {"placeholder", "S007_PLACEHOLDER.mp4"}, {"keep", true}},
                   })},
    };
    // The text repeats scene 4's prompt and holds scene 12's old prompt, so every occurrence must
    // be replaced, not only the first.
    std::string text = "Reference: S004_REFERENCE.jpg\nPan left.\nAgain: Pan left.\n" + prompt12 + "\n";
    // The map gives an original clip for scene 12 only; scene 4's engine.mp4 is not in it and is
    // cleared.
    ASSERT_TRUE(rewrite_scene_instructions(document, text, project, {{12, "S012_ORIGINAL_REFERENCE.mp4"}}));

    const auto prompt4 = block(kNoImage, kNoClip, false, "Pan left.");
    const auto new12 = block(kImageLine12, kClipLine12, true, "Walk in.");
    // Scene 7 had no motion prompt, so its block ends with an empty rest.
    const auto prompt7 = block(kNoImage, kNoClip, false, "");
    const auto& scenes = document["scenes"];
    EXPECT_EQ(scenes[0]["reference_filename"], nullptr);
    EXPECT_EQ(scenes[0]["original_reference_filename"], nullptr);
    EXPECT_EQ(scenes[0]["motion_prompt"], prompt4);
    EXPECT_EQ(scenes[1]["reference_filename"], "S012_REFERENCE.jpg");
    EXPECT_EQ(scenes[1]["original_reference_filename"], "S012_ORIGINAL_REFERENCE.mp4");
    EXPECT_EQ(scenes[1]["motion_prompt"], new12);
    // Scene 7 had no original_reference_filename key and gets none, while scene 4's existing key
    // becomes null; the unknown keep key survives.
    EXPECT_FALSE(scenes[2].contains("original_reference_filename"));
    EXPECT_EQ(scenes[2]["motion_prompt"], prompt7);
    EXPECT_EQ(scenes[2]["keep"], true);

    // Expected text: the withdrawn filename line reworded, every old prompt swapped for its new
    // block, then the heading and entries for scenes 4 and 7 in document order.
    const std::string expected =
        "Reference: No image supplied; generate in CapCut from the motion prompt.\n" + prompt4 + "\nAgain: " +
        prompt4 + "\n" + new12 + "\n" + kHeading +
        checklist_block("4", "No image supplied", "Not included", prompt4, "S004_PLACEHOLDER.mp4") +
        checklist_block("0", "No image supplied", "Not included", prompt7, "S007_PLACEHOLDER.mp4");
    EXPECT_EQ(text, expected);
}

// An opening marker with no closing marker is not taken as an old block: it stays in the prompt
// after the new block.
TEST(SceneInstructions, keeps_an_unclosed_block_and_adds_only_the_heading_without_placeholders) {
    auto project = test::make_temp_dir("scenes");
    json document = {{"scenes", json::array({{{"scene_number", 1}, {"motion_prompt", "[SCENE REFERENCE FILES] zoom"}}})}};
    std::string text = "Intro\n";
    ASSERT_TRUE(rewrite_scene_instructions(document, text, project, {}));
    EXPECT_EQ(document["scenes"][0]["motion_prompt"], block(kNoImage, kNoClip, false, "[SCENE REFERENCE FILES] zoom"));
    // No scene has a placeholder, so only the heading is appended.
    EXPECT_EQ(text, "Intro\n" + kHeading);
}

// The second scene is the number 5; every scene must be checked before the first, valid one is
// touched.
TEST(SceneInstructions, refuses_a_scene_that_is_not_an_object_before_changing_anything) {
    auto project = test::make_temp_dir("scenes");
    json document = {{"scenes", json::array({{{"scene_number", 1}, {"motion_prompt", "x"}}, 5})}};
    auto before = document;
    std::string text = "x";
    auto rewritten = rewrite_scene_instructions(document, text, project, {});
    ASSERT_FALSE(rewritten);
    EXPECT_EQ(rewritten.error(), kSceneNotObjectText);
    // Neither the document nor the text changed, so a refused rewrite leaves nothing half applied.
    EXPECT_EQ(document, before);
    EXPECT_EQ(text, "x");
}

}  // namespace
}  // namespace kelvaro::capcut
