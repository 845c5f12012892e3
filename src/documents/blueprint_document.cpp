/*
 * Turns the Blueprint JSON into one printable HTML page and exports it as a PDF. blueprint_html
 * places the header (logo, title, product, format, duration) first, then one card per non-empty
 * section in kSections order, then the scenes card. export_blueprint_pdf_worker checks the chosen
 * path first, then renders that HTML with kBlueprintMargins and saves it through save_export_file.
 * It answers with the saved path. export_blueprint_pdf_to_downloads runs the same worker through
 * run_blocking.
 */
#include "documents/blueprint_document.h"

#include <array>

#include "documents/brand.h"
#include "documents/export_files.h"
#include "documents/export_names.h"
#include "documents/html_helpers.h"
#include "documents/pdf_renderer.h"
#include "documents/pdf_worker.h"
#include "documents/print_style.h"
#include "util/fs/path_text.h"
#include "util/text/white_space.h"

namespace kelvaro::documents {

namespace {

// The page's size and margins are the renderer's, not a page rule of the document.
constexpr const char* kStyle =
    "*{box-sizing:border-box}"
    "body{font:13px Arial,sans-serif;line-height:1.55;color:#17213a;background:#fff}"
    "header{border-bottom:3px solid #695bf5;padding:0 0 20px;margin-bottom:22px}"
    "header img{width:34px;vertical-align:middle;margin-right:9px}"
    "h1{font-size:27px;margin:16px 0 4px}"
    "h2{font-size:18px;color:#332e79;border-bottom:1px solid #e4e7f2;padding-bottom:8px}"
    "h3{font-size:15px;margin:14px 0 7px}"
    ".meta{color:#607088}"
    ".card{border:1px solid #e3e7f1;border-radius:10px;padding:14px 18px;margin:0 0 16px;page-break-inside:avoid;break-inside:avoid}"
    ".scene{border-top:1px solid #e3e7f1;page-break-inside:avoid;break-inside:avoid}"
    ".field{margin:8px 0}"
    ".field strong{color:#3b4380}"
    ".value{white-space:pre-wrap}"
    "ul{padding-left:22px}"
    "li{margin:6px 0}";

// heading is printed escaped as the card title; key is the blueprint member the card shows.
struct Section {
    std::string_view heading;
    std::string_view key;
};

// The array order is the order of the cards in the document, and a key missing from the blueprint
// simply drops its card.
constexpr std::array<Section, 14> kSections{{
    {"Creative Direction", "creative_direction"},
    {"Cast", "cast"},
    {"Audio Timeline", "audio_timeline"},
    {"Presenter", "avatar_plan"},
    {"Opening Hook", "opening_hook"},
    {"Full Script", "full_script"},
    {"Recording Sections \u2014 Complete Lines", "recording_sections"},
    {"Call to Action", "cta"},
    {"Persuasion", "persuasion_plan"},
    {"Assets", "asset_requirements"},
    {"Production Checklist", "production_checklist"},
    {"Adaptation Notes", "adaptation_notes"},
    {"Screenshot References", "screenshot_reference_recommendations"},
    {"Uncertainties", "uncertainties"},
}};

// Blueprint pages: A4 with 16 mm on every side.
constexpr PageMargins kBlueprintMargins{16, 16, 16, 16};

// Header values go through escape_html, so blueprint text can never add markup to the header.
std::string shown(const nlohmann::json& blueprint, std::string_view key) {
    return escape_html(json_value_text(member(blueprint, key)));
}

}  // namespace

// A non-array, or an empty array, yields an empty string, and blueprint_html then leaves out the
// whole scenes card. Numbers count from 1 by position: three elements give "Scene 1", "Scene 2",
// "Scene 3".
std::string render_blueprint_scene(const nlohmann::json& scenes) {
    std::string out;
    if (!scenes.is_array()) return out;
    std::size_t n = 0;
    for (const auto& scene : scenes)
        out += "<article class=\"scene\"><h3>Scene " + std::to_string(++n) + "</h3>" + render_json_html(scene) + "</article>";
    return out;
}

// A section is skipped when its member is absent, null or an empty string, or when
// render_json_html gives no HTML for it. For example, "cta": "" produces no Call to Action card.
std::string blueprint_html(const nlohmann::json& blueprint) {
    std::string cards;
    for (const auto& section : kSections) {
        const nlohmann::json* value = member(blueprint, section.key);
        // Only the empty string is caught here; a string of spaces goes on to render_json_html.
        if (!value || value->is_null() || (value->is_string() && value->get_ref<const std::string&>().empty())) continue;
        std::string html = render_json_html(*value);
        if (html.empty()) continue;
        cards += "<section class=\"card\"><h2>" + escape_html(section.heading) + "</h2>" + html + "</section>";
    }
    std::string scenes_card;
    // The explanatory note is written only when at least one scene article exists, so a blueprint
    // without scenes gets no empty card.
    if (const nlohmann::json* scenes = member(blueprint, "scenes")) {
        if (std::string articles = render_blueprint_scene(*scenes); !articles.empty())
            scenes_card = "<section class=\"card\"><h2>Scene-by-Scene Blueprint</h2><p>These are visual timing cues. A "
                          "sentence may continue across picture cuts. Record the complete sections above, or one "
                          "continuous performance; do not record isolated word fragments.</p>" + articles + "</section>";
    }
    // kPrintedTextStyle comes before kStyle, so a kStyle rule of equal specificity wins. The
    // duration is printed as its value's text followed by " target".
    return "<!doctype html><html><head><meta charset=\"utf-8\"><style>" + std::string(kPrintedTextStyle) + kStyle +
           "</style></head><body><header><img src=\"" + logo_data_url() + "\"><strong>Kelvaro</strong><h1>" +
           shown(blueprint, "title") + "</h1><div class=\"meta\">" + shown(blueprint, "product_service_name") +
           " \u00B7 " + shown(blueprint, "format_name") + " \u00B7 " + shown(blueprint, "target_duration_seconds") +
           " target</div></header>" + cards + scenes_card + "</body></html>";
}

Result<std::string> export_blueprint_pdf_worker(const App& app, const std::string& target_path,
                                                const nlohmann::json& blueprint) {
    // Surrounding white space is trimmed first. The extension test ignores letter case, so "
    // plan.PDF " is accepted as "plan.PDF".
    std::filesystem::path path(std::string(text::trim_white_space(target_path)));
    if (path.empty() || !has_extension(path, "pdf")) return fail("Choose a PDF filename and location.");
    std::error_code error;
    // A bare file name has no parent and is refused. The folder must already exist, because
    // nothing here creates it. The error_code overload keeps is_directory from throwing; its error
    // is not read.
    if (path.parent_path().empty() || !fs::check_path_text(path.parent_path().native()) ||
        !std::filesystem::is_directory(path.parent_path(), error))
        return fail("The selected PDF folder is unavailable.");
    // Rendering starts only after every path check has passed, so a refused path costs no render.
    auto pdf = TRY(render_html_to_pdf(app, blueprint_html(blueprint), "Blueprint", kBlueprintMargins));
    TRY(save_export_file(path, pdf, "Could not save Blueprint PDF: "));
    return answer_ok_path(path);
}

Result<std::string> export_blueprint_pdf_to_downloads(const App& app, const std::string& target_path,
                                                      nlohmann::json blueprint) {
    // The lambda holds its own copy of target_path and takes ownership of the moved blueprint, so
    // the worker does not read the caller's arguments; app is captured by reference.
    return run_blocking(app, kExportWorkerFailure, [&app, target_path, blueprint = std::move(blueprint)] {
        return export_blueprint_pdf_worker(app, target_path, blueprint);
    });
}

}  // namespace kelvaro::documents
