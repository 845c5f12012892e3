/*
 * Binds the document and export commands to their functions. Each adapter reads its named
 * arguments with TRY, so the first missing or mistyped argument fails the command before the
 * function runs; otherwise the values are forwarded unchanged. kCommands pairs each command name
 * with its Mode and adapter, and documents_commands hands out that table.
 */
#include "documents/commands.h"

#include "documents/blueprint_document.h"
#include "documents/blueprint_zip.h"
#include "documents/guide_commands.h"
#include "documents/heygen_zip.h"
#include "documents/scene_exports.h"
#include "documents/tessary_export.h"

namespace kelvaro {

namespace {

using namespace documents;

// This command takes no arguments and ignores any it is given.
Result<std::string> create_download_workspace_command(const App& app, const Args&) {
    return create_download_workspace(app);
}

// The parsed guide is moved into the call rather than copied.
Result<std::string> download_production_guide_pdf_command(const App& app, const Args& args) {
    auto guide = TRY(args.json("guideData"));
    auto target = TRY(args.text("targetPath"));
    return download_production_guide_pdf(app, std::move(guide), target);
}

Result<std::string> download_reference_image_command(const App& app, const Args& args) {
    auto source = TRY(args.text("sourcePath"));
    auto target = TRY(args.text("targetPath"));
    return download_reference_image(app, source, target);
}

Result<std::string> email_production_guide_pdf_command(const App& app, const Args& args) {
    auto guide = TRY(args.json("guideData"));
    auto recipient = TRY(args.text("recipientEmail"));
    return email_production_guide_pdf(app, guide, recipient);
}

// targetPath is read before blueprint, so a request missing both reports targetPath.
Result<std::string> export_blueprint_pdf_to_downloads_command(const App& app, const Args& args) {
    auto target = TRY(args.text("targetPath"));
    auto blueprint = TRY(args.json("blueprint"));
    return export_blueprint_pdf_to_downloads(app, target, std::move(blueprint));
}

// The arguments are read in order: preferredFilename, blueprint, then selectedImages. Each element
// of selectedImages is one entry request for the package.
Result<std::string> export_blueprint_to_downloads_command(const App& app, const Args& args) {
    auto preferred = TRY(args.text("preferredFilename"));
    auto blueprint = TRY(args.json("blueprint"));
    auto selected = TRY(args.json_list("selectedImages"));
    return export_blueprint_to_downloads(app, preferred, blueprint, selected);
}

// targetPath is optional here, unlike in the other adapters. The fields are filled in order, and
// the first failing read stops the command.
Result<std::string> export_production_guide_assets_to_downloads_command(const App& app, const Args& args) {
    HeygenExport request;
    request.preferred_filename = TRY(args.text("preferredFilename"));
    request.target_path = TRY(args.optional_text("targetPath"));
    request.guide = TRY(args.json("guide"));
    request.selected = TRY(args.json_list("selectedImages"));
    return export_production_guide_assets_to_downloads(app, std::move(request));
}

Result<std::string> export_scene_images_zip_command(const App& app, const Args& args) {
    auto target = TRY(args.text("targetPath"));
    auto selected = TRY(args.json_list("selectedImages"));
    return export_scene_images_zip(app, target, selected);
}

Result<std::string> export_tessary_assets_command(const App& app, const Args& args) {
    auto video_id = TRY(args.text("videoId"));
    auto target = TRY(args.text("targetPath"));
    return export_tessary_assets(app, video_id, target);
}

// Only the text arguments are needed, and App is not used.
Result<std::string> save_tessary_json_export_command(const App&, const Args& args) {
    auto target = TRY(args.text("targetPath"));
    auto text = TRY(args.text("jsonText"));
    return save_tessary_json_export(target, text);
}

// The strings are the names the page calls. Five entries are marked async and five sync;
// export_blueprint_pdf_to_downloads is async and also runs its worker through run_blocking.
constexpr CommandSpec kCommands[] = {
    {"create_download_workspace", Mode::sync, create_download_workspace_command},
    {"download_production_guide_pdf", Mode::async, download_production_guide_pdf_command},
    {"download_reference_image", Mode::sync, download_reference_image_command},
    {"email_production_guide_pdf", Mode::async, email_production_guide_pdf_command},
    {"export_blueprint_pdf_to_downloads", Mode::async, export_blueprint_pdf_to_downloads_command},
    {"export_blueprint_to_downloads", Mode::sync, export_blueprint_to_downloads_command},
    {"export_production_guide_assets_to_downloads", Mode::async, export_production_guide_assets_to_downloads_command},
    {"export_scene_images_zip", Mode::sync, export_scene_images_zip_command},
    {"export_tessary_assets", Mode::async, export_tessary_assets_command},
    {"save_tessary_json_export", Mode::sync, save_tessary_json_export_command},
};

}  // namespace

// The span views a static constant array, so it stays valid for the whole run.
std::span<const CommandSpec> documents_commands() { return kCommands; }

}  // namespace kelvaro
