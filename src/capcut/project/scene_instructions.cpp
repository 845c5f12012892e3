/*
 * Brings the scene instructions JSON and the instruction text in line with the files actually
 * staged in the project's Media folder. rewrite_scene_instructions first checks that every scene
 * is an object, then hands each scene to rewrite_scene. That step records the scene's original
 * clip name from the map, withdraws a reference image whose file is missing, and rebuilds the
 * motion prompt as one reference block followed by what is left of the old prompt. The text is
 * patched by exact substring replacement of the old strings. A checklist section is then appended,
 * with one block for each scene whose placeholder is a text.
 */
#include "capcut/project/scene_instructions.h"

#include <string_view>
#include <system_error>
#include <utility>

#include "util/json/member.h"
#include "util/text/replace.h"
#include "util/text/unicode_text.h"

namespace kelvaro::capcut {

namespace {

// These two markers bound the block that rewrite_scene puts in front of each prompt.
// remove_reference_blocks looks for them again, so a prompt rewritten twice still carries a single
// complete block.
constexpr std::string_view kBlockStart = "[SCENE REFERENCE FILES]";
constexpr std::string_view kBlockEnd = "[END SCENE REFERENCE FILES]";
// Every occurrence of this sentence is removed from each prompt before the new block is built.
constexpr std::string_view kRemovedSentence =
    "Use the selected scene reference for appearance and composition when supplied. Keep product and packaging "
    "details consistent with the authentic references.";
// Takes the place of the text's "Reference: <name>" passage when the named image is not found
// under Media.
constexpr std::string_view kWithdrawnReferenceLine =
    "Reference: No image supplied; generate in CapCut from the motion prompt.";
constexpr std::string_view kNoImageLine =
    "Reference image: none supplied. Follow the scene description without assuming an attached image.";
constexpr std::string_view kNoClipLine =
    "Original scene clip: not included. Follow the motion and pacing described below.";
// Appended only when an image or a clip is named; a scene with neither gets just the two "none"
// lines.
constexpr std::string_view kAttachNote =
    "\n\nAttach/select the named files in the generation tool. Filenames in this prompt do not load files "
    "automatically. If video-reference input is unsupported, watch the original clip for guidance.";

std::string image_line(const std::string& name) {
    return "Reference image: " + name +
           ". Use this attached image as the visual starting point. Preserve its scene design, subjects, layout, "
           "colors and visual style while applying the motion described below.";
}

std::string clip_line(const std::string& name) {
    return "Original scene clip: " + name +
           ". Use this attached clip only as a reference for motion, action sequence and pacing. Follow the adapted "
           "scene description and reference image for appearance; do not copy original branding, captions or "
           "narration.";
}


// Takes out every complete reference block, earliest first; an opening marker without a
// closing one stays.
void remove_reference_blocks(std::string& prompt) {
    // Each pass searches from the start again, because erasing shifts the later text. The end
    // marker is searched for only after the opening marker, so an end marker that stands before
    // any opening marker stays.
    for (;;) {
        auto start = prompt.find(kBlockStart);
        if (start == std::string::npos) return;
        // If there is no end marker after the first opening marker, no later block can be complete
        // either, so the loop stops here.
        auto end = prompt.find(kBlockEnd, start);
        if (end == std::string::npos) return;
        // Erases from the opening marker through the last character of the end marker. For
        // example, start 10, end 40 and the 27-character end marker remove 40 + 27 - 10 = 57
        // characters.
        prompt.erase(start, end + kBlockEnd.size() - start);
    }
}

void rewrite_scene(nlohmann::json& scene, std::string& text, const std::filesystem::path& media,
                   const OriginalReferenceMap& originals) {
    // A missing, fractional or negative scene number leaves original_reference_filename as it was.
    // A valid number that is not in the map sets it to null.
    if (auto* number = json::member(scene, "scene_number"); number && is_non_negative_integer(*number)) {
        auto original = originals.find(number->get<std::uint64_t>());
        scene["original_reference_filename"] =
            original == originals.end() ? nlohmann::json(nullptr) : nlohmann::json(original->second);
    }
    // The image is looked up under Media by its recorded name. A file that is missing, or cannot
    // be examined, is withdrawn from both the text line and the JSON.
    if (auto reference = json::text_member(scene, "reference_filename")) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(media / *reference, error)) {
            text = replace_all(std::move(text), "Reference: " + *reference, kWithdrawnReferenceLine);
            scene["reference_filename"] = nullptr;
        }
    }
    auto prompt_member = json::text_member(scene, "motion_prompt");
    // The untouched prompt is kept so that its exact text can be found in the text file later. A
    // scene without a prompt gets a prompt made of the block alone, and its text is not patched.
    const std::string original_prompt = prompt_member ? *prompt_member : std::string();
    std::string prompt = original_prompt;
    remove_reference_blocks(prompt);
    prompt = replace_all(std::move(prompt), kRemovedSentence, "");

    // Read after the withdrawal and the clip update above, so the block names only the files that
    // are still recorded.
    auto reference = json::text_member(scene, "reference_filename");
    auto clip = json::text_member(scene, "original_reference_filename");
    std::string block(kBlockStart);
    block += "\n\n";
    block += reference ? image_line(*reference) : std::string(kNoImageLine);
    block += "\n\n";
    block += clip ? clip_line(*clip) : std::string(kNoClipLine);
    if (reference || clip) block += kAttachNote;
    block += "\n\n";
    block += kBlockEnd;
    block += "\n\n";
    // What is left after removing old blocks and the sentence follows the block, trimmed.
    block += trim_white_space(prompt);

    // Every occurrence of the old prompt in the text is replaced. An empty old prompt is skipped,
    // so the text is not touched for that scene.
    if (!original_prompt.empty()) text = replace_all(std::move(text), original_prompt, block);
    scene["motion_prompt"] = std::move(block);
}

// Called only for scenes whose placeholder is a text, which the dereference of the placeholder
// member below relies on.
void append_checklist_block(std::string& text, const nlohmann::json& scene) {
    auto* number = json::member(scene, "scene_number");
    // A missing or unusable scene number is printed as "Scene 0".
    std::uint64_t scene_number = number && is_non_negative_integer(*number) ? number->get<std::uint64_t>() : 0;
    auto reference = json::text_member(scene, "reference_filename");
    auto original = json::text_member(scene, "original_reference_filename");
    auto prompt = json::text_member(scene, "motion_prompt");
    text += "\n";
    text += std::string(64, '=') + "\n";
    text += "Scene " + std::to_string(scene_number) + "\n";
    text += "Reference image in Media: " + (reference ? *reference : std::string("No image supplied")) + "\n";
    text += "Original video reference in Media: " + (original ? *original : std::string("Not included")) + "\n";
    text +=
        "Use the reference image and the prompt below to generate the visual in CapCut. Use the original clip only "
        "for motion and pacing if your tool supports a video reference.\n";
    text += "\n";
    text += "BEGIN VIDEO PROMPT \u2014 copy only the text between these markers\n";
    text += "\n";
    text += (prompt ? *prompt : std::string()) + "\n";
    text += "\n";
    text += "END VIDEO PROMPT\n";
    text += "\n";
    text += "PRODUCTION NOTES \u2014 do not paste into the video generator\n";
    text += "Replace placeholder: " + *json::text_member(scene, "placeholder") +
            ". Keep the prepared narration and adjust the generated clip to the scene duration.\n";
}

}  // namespace

// Unsigned storage is what parsing gives for a non-negative integer. Signed storage, such as an
// int64 3 built in code, passes when it is at least zero, while 3.0 fails both tests.
bool is_non_negative_integer(const nlohmann::json& value) {
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

Result<void> rewrite_scene_instructions(nlohmann::json& document, std::string& text,
                                        const std::filesystem::path& staging_project,
                                        const OriginalReferenceMap& originals) {
    // A document that is not an object, or has no "scenes" array, rewrites no scene but still gets
    // the checklist heading.
    nlohmann::json* scenes = nullptr;
    if (document.is_object()) {
        auto found = document.find("scenes");
        if (found != document.end() && found->is_array()) scenes = &*found;
    }
    // Every scene is checked before any is rewritten, so a bad element fails with both the
    // document and the text unchanged.
    if (scenes)
        for (const auto& scene : *scenes)
            if (!scene.is_object()) return fail(kSceneNotObjectText);

    // Images are looked up under staging_project/Media.
    auto media = staging_project / "Media";
    if (scenes)
        for (auto& scene : *scenes) rewrite_scene(scene, text, media, originals);

    text +=
        "\n\nPER-SCENE GENERATION CHECKLIST\nOriginal clips are inspiration references in Media only; they are not "
        "part of the finished timeline.\n";
    // Checklist blocks follow the order of the scenes in the array; scenes without a text
    // placeholder are left out.
    if (scenes)
        for (const auto& scene : *scenes)
            if (json::text_member(scene, "placeholder")) append_checklist_block(text, scene);
    return {};
}

}  // namespace kelvaro::capcut
