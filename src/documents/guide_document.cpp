/*
 * Builds the Production Guide as one HTML text from the guide JSON and prints it to PDF with fixed
 * guide margins. Small local readers turn missing members into a shared null value or a fallback
 * text. Each section comes from a renderer in guide_sections and is left out when that renderer
 * returns "". The exceptions are the Script section and the three info grids (5, 6, 8), which
 * always print. The sections are then joined in a fixed order after the shared print style and
 * this document's own style.
 */
#include "documents/guide_document.h"

#include <array>

#include "documents/brand.h"
#include "documents/guide_sections.h"
#include "documents/html_helpers.h"
#include "documents/pdf_renderer.h"
#include "documents/print_style.h"
#include "util/url/url.h"

#include "util/text/replace.h"

namespace kelvaro::documents {

namespace {

// The page's size and margins are the renderer's (the document declares no page rule, which
// WebKit would otherwise apply on top of the print settings and scale the output).
constexpr const char* kStyle = R"css(
* { box-sizing: border-box; }
html, body { margin: 0; padding: 0; }
body { font-family: Inter, "Segoe UI", Arial, sans-serif; color: #182034; background: #fff; font-size: 10.2pt; line-height: 1.48; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.header { display: flex; align-items: center; gap: 15px; border-bottom: 2px solid #ecebff; padding: 0 0 17px; margin-bottom: 18px; }
.logo { width: 44px; height: 44px; border-radius: 11px; }
.brand { font-size: 8.5pt; font-weight: 800; letter-spacing: .15em; text-transform: uppercase; color: #655df5; margin-bottom: 3px; }
h1 { font-size: 21pt; line-height: 1.12; margin: 0; color: #161d2d; }
.subtitle { color: #6d7384; margin-top: 5px; font-size: 9.5pt; }
.product { margin-left: auto; max-width: 215px; text-align: right; font-size: 8.7pt; color: #62697a; }
.product strong { display: block; color: #20283b; font-size: 9.2pt; }
.product a { color: #655df5; text-decoration: none; word-break: break-all; }
.card { border: 1px solid #e4e7ef; border-radius: 13px; padding: 16px 17px; margin: 0 0 15px; break-inside: auto; }
.section-head { display: flex; align-items: center; gap: 9px; margin-bottom: 12px; }
.section-num { width: 25px; height: 25px; border-radius: 8px; background: #655df5; color: #fff; display: inline-flex; align-items: center; justify-content: center; font-weight: 800; font-size: 9pt; }
h2 { font-size: 13.5pt; margin: 0; color: #161d2d; }
.hit-grid { display: grid; grid-template-columns: 1fr 1fr; gap: 8px 14px; }
.hit { display: grid; grid-template-columns: 24px 1fr; gap: 8px; align-items: start; padding: 8px 0; break-inside: avoid; }
.hit-num { width: 22px; height: 22px; border-radius: 50%; background: #f0efff; color: #5d54e8; font-weight: 800; display: flex; align-items: center; justify-content: center; font-size: 8.5pt; }
table { width: 100%; border-collapse: separate; border-spacing: 0; table-layout: fixed; font-size: 9.3pt; }
col.time { width: 16%; } col.type { width: 16%; } col.script { width: 68%; }
thead { display: table-header-group; }
th { background: #f5f6fb; color: #666d7d; text-transform: uppercase; letter-spacing: .06em; font-size: 7.8pt; text-align: left; padding: 8px 9px; border-bottom: 1px solid #dfe3ed; }
th:first-child { border-radius: 8px 0 0 0; }
th:last-child { border-radius: 0 8px 0 0; }
td { vertical-align: top; padding: 10px 9px; border-bottom: 1px solid #eceef4; break-inside: avoid; }
td.time { font-weight: 750; color: #4f46d8; }
td.script { line-height: 1.5; }
.type-pill { display: inline-block; background: #efeeff; color: #5d54df; border-radius: 999px; padding: 3px 7px; font-size: 7.7pt; font-weight: 800; text-transform: uppercase; }
.subhead { font-size: 10.5pt; font-weight: 800; color: #242c40; margin: 16px 0 7px; padding-top: 12px; border-top: 1px solid #eceef4; }
.full-script { font-size: 10.5pt; line-height: 1.62; color: #2b3346; }
.full-script p { margin: 0 0 9px; }
.info-grid { display: grid; grid-template-columns: 1fr 1fr; gap: 10px 14px; }
.info-item { background: #f8f9fc; border: 1px solid #eceef4; border-radius: 9px; padding: 10px 11px; break-inside: avoid; }
.info-label { font-size: 7.7pt; font-weight: 850; letter-spacing: .07em; text-transform: uppercase; color: #655df5; margin-bottom: 4px; }
.info-value { font-size: 9.4pt; color: #293146; line-height: 1.45; }
.scene-card { border-top: 1px solid #eceef4; padding: 11px 0; break-inside: avoid; }
.scene-card:first-of-type { border-top: 0; padding-top: 0; }
.scene-title { display: flex; justify-content: space-between; gap: 15px; margin-bottom: 7px; color: #242c40; }
.scene-title span { color: #5d54df; font-weight: 750; }
.detail-line { display: grid; grid-template-columns: 120px 1fr; gap: 9px; padding: 3px 0; }
.detail-line strong { font-size: 8pt; text-transform: uppercase; color: #6b7280; }
.detail-line span { font-size: 9.2pt; }
.detail-list { margin: 0; padding-left: 20px; }
.detail-list li { margin: 0 0 7px; break-inside: avoid; }
.checks-card { padding-top: 13px; padding-bottom: 12px; }
.checks-card .section-head { margin-bottom: 8px; }
.checks-card li { font-size: 9pt; line-height: 1.35; margin-bottom: 4px; }
.footer { margin-top: 10px; padding-top: 7px; border-top: 1px solid #eceef4; color: #858b99; font-size: 7.8pt; display: flex; justify-content: space-between; }
.keep { break-inside: avoid; })css";

// Labels for the keys of the guide's creative_direction object, given to render_info_items.
constexpr std::array<LabelledKey, 6> kCreativeDirection{{{"Core Concept", "core_concept"},
                                                         {"Preparation", "preparation"},
                                                         {"Tone", "tone"},
                                                         {"Pacing", "pacing"},
                                                         {"Visual Language", "visual_language"},
                                                         {"Audio Direction", "audio_direction"}}};
constexpr std::array<LabelledKey, 7> kSpeakerPlan{{{"Use Avatar", "use_avatar"},
                                                   {"Role", "role"},
                                                   {"Presenter Description", "presenter_description"},
                                                   {"Delivery Style", "delivery_style"},
                                                   {"Setting", "setting"},
                                                   {"Wardrobe", "wardrobe"},
                                                   {"Continuity Notes", "continuity_notes"}}};
// Read from the top level of the guide. render_platform_text_sections prints one card for each of
// these keys in this order, skipping blank or non-string values.
constexpr std::array<LabelledKey, 2> kPlatformText{
    {{"HeyGen Instructions", "heygen_instructions"}, {"HeyGen Main Prompt", "heygen_prompt"}}};

// Guide page margins: 0.55 in at top and bottom, 0.58 in at the sides.
constexpr PageMargins kGuideMargins{13.97, 14.732, 13.97, 14.732};

// A static null value, so the reference that at() returns stays valid after the call.
const nlohmann::json kNull;

// A missing key yields null. The item renderers treat null as a non-array and return "", so the
// section that depends on it is dropped.
const nlohmann::json& at(const nlohmann::json& guide, std::string_view key) {
    const nlohmann::json* value = member(guide, key);
    return value ? *value : kNull;
}

// The fallback is used whenever the display text is empty, not only when the key is absent.
std::string text_or(const nlohmann::json& guide, std::string_view key, std::string fallback) {
    std::string text = json_value_text(member(guide, key));
    return text.empty() ? fallback : text;
}

// extra_class is appended straight after "card", so it must start with a space: " checks-card"
// gives class="card checks-card". number and title go in unescaped, and every caller passes fixed
// literals.
std::string numbered_section(std::string_view number, std::string_view title, std::string_view extra_class,
                             std::string_view body_open, const std::string& body, std::string_view body_close) {
    return "<section class=\"card" + std::string(extra_class) + "\"><div class=\"section-head\"><span class=\"section-num\">" +
           std::string(number) + "</span><h2>" + std::string(title) + "</h2></div>" + std::string(body_open) + body +
           std::string(body_close) + "</section>";
}

// The grid is emitted even when items is "", which leaves an empty numbered card.
std::string info_grid_section(std::string_view number, std::string_view title, const std::string& items) {
    return numbered_section(number, title, "", "<div class=\"info-grid\">", items, "</div>");
}

}  // namespace

// The same escaped address serves as both the href and the visible text. A mailto address or an
// unparsable one prints as plain escaped text.
std::string product_link_html(const std::string& address) {
    if (address.empty()) return "";
    auto parsed = url::parse(address);
    if (parsed && (parsed->scheme == "http" || parsed->scheme == "https"))
        return "<a href=\"" + escape_html(address) + "\">" + escape_html(address) + "</a>";
    return escape_html(address);
}

std::string production_guide_html(const nlohmann::json& guide) {
    std::string title = text_or(guide, "title", "Production Guide");
    std::string guide_type = text_or(guide, "guide_type", "Production");
    std::string product = text_or(guide, "product_service_name", "Product / Service");
    // Passed raw, because product_link_html does its own escaping.
    std::string link = product_link_html(json_value_text(member(guide, "product_service_url")));

    // The logo is embedded as a data URL, so the page refers to no outside file. Title, type and
    // product are escaped here; link is already markup.
    std::string header = "<header class=\"header\"><img class=\"logo\" src=\"" + logo_data_url() +
                         "\"><div><div class=\"brand\">Kelvaro</div><h1>" + escape_html(title) +
                         "</h1><div class=\"subtitle\">" + escape_html(guide_type) +
                         " - Production Guide</div></div><div class=\"product\"><strong>" + escape_html(product) +
                         "</strong>" + link + "</div></header>";

    // Read once and shared by the audio map and the scene-by-scene plan.
    const nlohmann::json& scene_plan = at(guide, "scene_plan");
    std::string map;
    // The map card appears only when at least one scene row renders. The cast registry and the
    // audio timeline appear only inside it, and the timeline is added only when its key is
    // present.
    if (std::string rows = render_scene_audio_map_rows(scene_plan); !rows.empty()) {
        const nlohmann::json* timeline = member(guide, "audio_timeline");
        map = "<section class=\"card\"><h2>Scene and Audio Map</h2><p>A blank image filename means the scene is retained "
              "without a scene-specific image. Audio segment IDs reference continuous speech spans.</p><table><thead><tr>"
              "<th>Scene</th><th>Time</th><th>Visible Cast</th><th>Audio IDs</th><th>Image File</th></tr></thead><tbody>" +
              rows + "</tbody></table><h3>Cast Registry</h3>" + render_cast_lines(at(guide, "cast")) +
              "<h3>Continuous Audio and Speaker Assignments</h3>" + (timeline ? render_json_html(*timeline) : "") +
              "</section>";
    }
    std::string hits;
    // The hit points card is numbered 1.
    if (std::string cards = render_must_hit_points(at(guide, "must_hit_points")); !cards.empty())
        hits = numbered_section("1", "Must Hit Points", "", "<div class=\"hit-grid\">", cards, "</div>");

    // Escaping comes first, so the tags added next are not escaped themselves. Double newlines are
    // replaced before single ones; the other order would turn "\n\n" into two <br>. For example,
    // "A\n\nB\nC" becomes "A</p><p>B<br>C" inside the surrounding <p>.
    std::string full = escape_html(json_value_text(member(guide, "full_script")));
    full = replace_all(replace_all(full, "\n\n", "</p><p>"), "\n", "<br>");
    // Always printed. With no scenes the table has only its header row.
    std::string script = "<section class=\"card\"><div class=\"section-head\"><span class=\"section-num\">2</span><h2>Script</h2>"
                         "</div><table><colgroup><col class=\"time\"><col class=\"type\"><col class=\"script\"></colgroup>"
                         "<thead><tr><th>Timeframe</th><th>Type</th><th>Script</th></tr></thead><tbody>" +
                         render_script_rows(at(guide, "scenes")) +
                         "</tbody></table><div class=\"subhead\">Full Script</div><div class=\"full-script\"><p>" + full +
                         "</p></div></section>";

    std::string recording;
    // An unnumbered card, so it sits between sections 2 and 3 without affecting their numbers.
    if (std::string lines = render_recording_sections(at(guide, "recording_sections")); !lines.empty())
        recording = "<section class=\"card\"><h2>Complete Recording Sections</h2><p>Visual scenes can change during a "
                    "recording section.</p>" + lines + "</section>";
    std::string plan;
    if (std::string cards = render_scene_plan(scene_plan); !cards.empty())
        plan = numbered_section("3", "Scene-by-Scene Visual Plan", "", "", cards, "");
    std::string on_screen;
    if (std::string items = render_list_items(at(guide, "exact_on_screen_text")); !items.empty())
        on_screen = numbered_section("4", "Approved On-screen Text", "", "<ul class=\"detail-list\">", items, "</ul>");

    std::string creative = render_info_items(member(guide, "creative_direction"), kCreativeDirection);
    std::string speaker = render_info_items(member(guide, "speaker_plan"), kSpeakerPlan);
    // A non-empty voice prompt is added as one more info item after the speaker plan items, inside
    // section 6.
    if (std::string voice = json_value_text(member(guide, "voice_prompt")); !voice.empty())
        speaker += "<div class=\"info-item\"><div class=\"info-label\">Voice Prompt</div><div class=\"info-value\">" +
                   escape_html(voice) + "</div></div>";
    std::string assets;
    if (std::string items = render_instruction_items(at(guide, "assets_to_upload")); !items.empty())
        assets = numbered_section("7", "Assets to Upload", "", "<ul class=\"detail-list\">", items, "</ul>");
    std::string settings = render_labelled_items(at(guide, "recommended_settings"));
    std::string checks;
    if (std::string items = render_list_items(at(guide, "final_checks")); !items.empty())
        checks = numbered_section("9", "Final Quality Checklist", " checks-card", "<ul class=\"detail-list\">", items, "</ul>");
    std::string platform = render_platform_text_sections(guide, kPlatformText);
    std::string characters;
    // Printed whenever the key exists, whatever its value, including null.
    if (const nlohmann::json* prompts = member(guide, "character_prompts"))
        characters = "<section class=\"card\"><h2>Character Avatar and Voice Prompts</h2>" + render_json_html(*prompts) +
                     "</section>";

    // kPrintedTextStyle comes before kStyle, so kStyle's rules win where both match with equal
    // specificity.
    std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><style>";
    html += kPrintedTextStyle;
    html += kStyle;
    html += "\n </style></head><body>";
    html += "\n " + header;
    // The unnumbered audio map comes before section 1. Empty sections add only their whitespace to
    // the output.
    html += "\n " + map + hits;
    html += "\n " + script;
    html += "\n " + recording + plan;
    html += "\n " + on_screen;
    html += "\n " + info_grid_section("5", "Overall Creative Direction", creative);
    html += "\n " + info_grid_section("6", "Recommended Speaker Plan", speaker);
    html += "\n " + assets;
    html += "\n " + info_grid_section("8", "Recommended Settings", settings);
    html += "\n " + checks + platform + characters;
    // kProductWebAddress is inserted as given, without escaping.
    html += "\n <div class=\"footer\"><span>" + std::string(kProductWebAddress) +
            "</span><span>Production Guide</span></div>\n </body></html>";
    return html;
}

Result<std::string> render_production_guide_pdf(const App& app, const nlohmann::json& guide) {
    // Rendering blocks until the PDF bytes are ready, so callers run it on the blocking pool.
    return render_html_to_pdf(app, production_guide_html(guide), "Production Guide", kGuideMargins);
}

}  // namespace kelvaro::documents
