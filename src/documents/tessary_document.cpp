/*
 * Builds the Tessary's HTML page and prints it. tessary_html reads every image into a hidden pool
 * of data-URL pictures. It writes a compact JSON object with the title, the duration, the Tessary,
 * each image's name and parsed time, and the logo, with each "<" escaped. Then it fills the
 * template's two markers with the layout script and that JSON. render_tessary_pdf sends the page
 * to render_html_to_pdf with default margins. time_from_image_name parses back the names that the
 * export gives to source frames.
 */
#include "documents/tessary_document.h"

#include <charconv>

#include "documents/brand.h"
#include "documents/export_names.h"
#include "documents/html_helpers.h"
#include "documents/pdf_renderer.h"
#include "documents/print_style.h"
#include "documents/tessary_layout.h"
#include "util/fs/read_file.h"
#include "util/image/data_url.h"
#include "util/json/write.h"
#include "util/text/ascii.h"
#include "util/text/replace.h"

namespace kelvaro::documents {

namespace {

// Every value matters for pagination. Pages are 296.5 mm high, not 297: a full-height box
// spills each page onto an extra blank one. The page size and its zero margins are the
// renderer's, not a page rule of the document.
constexpr const char* kStyle = R"css(
* { box-sizing: border-box; }
html, body { margin: 0; padding: 0; }
body { font-family: Arial, "Segoe UI", sans-serif; color: #15183d; font-size: 9.1pt; line-height: 1.37; background: white; }
.page { width: 210mm; height: 296.5mm; padding: 11mm 14mm 14mm; position: relative; break-after: page; page-break-after: always; overflow: hidden; }
.page:last-child { break-after: auto; page-break-after: auto; }
.brand { height: 13mm; display: flex; align-items: flex-start; border-bottom: 1px solid #ddd8fc; gap: 9px; font-size: 9pt; }
.brand img { width: 25px; height: 25px; }
.brand span { padding-top: 6px; }
.brand small { margin-left: auto; color: #616780; max-width: 55%; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; padding-top: 6px; font-size: 8pt; }
h1 { font-size: 25pt; line-height: 1.15; margin: 14px 0 10px; overflow-wrap: anywhere; }
h2 { font-size: 18pt; line-height: 1.2; margin: 16px 0 18px; }
h3 { font-size: 12.5pt; line-height: 1.25; margin: 12px 0 8px; }
h4 { color: #6046f7; font-size: 10pt; line-height: 1.3; margin: 9px 0 5px; }
p { margin: 0 0 6px; overflow-wrap: anywhere; }
.muted { color: #616780; font-size: 8pt; }
.subtitle { color: #616780; font-size: 11pt; margin-bottom: 20px; }
.columns { display: flex; gap: 24px; height: 239mm; }
.column { width: calc((100% - 24px) / 2); height: 100%; display: flow-root; }
.column + .column { border-left: 1px solid #ddd8fc; padding-left: 12px; width: calc((100% - 24px) / 2 + 12px); margin-left: -12px; }
.column > * { display: flow-root; }
.footer { position: absolute; left: 14mm; right: 14mm; bottom: 7mm; border-top: 1px solid #ddd8fc; padding-top: 7px; font-size: 7.5pt; color: #616780; display: flex; justify-content: space-between; }
.toc a { display: flex; gap: 18px; align-items: center; background: #f4f1ff; color: #15183d; text-decoration: none; padding: 13px 14px; border-radius: 5px; margin-bottom: 10px; font-weight: bold; font-size: 11pt; }
.toc .number { color: #6046f7; }
.toc .page-number { margin-left: auto; }
.filmstrip { display: flex; gap: 7px; margin: 12px 0 14px; }
.filmstrip img { flex: 1 1 0; min-width: 0; object-fit: contain; max-height: 39mm; align-self: flex-start; }
.scene-image { max-width: 100%; height: 57mm; object-fit: contain; display: block; margin: 8px 0; }
.source-figure { margin: 8px 0 14px; }
.source-figure img { max-width: 100%; max-height: 70mm; object-fit: contain; }
.source-figure figcaption { font-size: 7.5pt; color: #616780; overflow-wrap: anywhere; }
.measure { position: absolute; left: -10000px; top: 0; }
.cover-summary { margin: 20px 0 16px; }
.note { font-size: 8pt; color: #616780; }
.heading { break-after: avoid; }
@media screen {
  body { background: #e4e5eb; }
  .page { background: white; margin: 16px auto; box-shadow: 0 2px 12px rgba(0, 0, 0, 0.15); }
  .measure { margin: 0; }
}
)css";

// Any extension other than webp or png, including an unknown one, is labelled JPEG.
std::string_view media_type(const std::filesystem::path& path) {
    std::string extension = text::ascii_lower(extension_of(path));
    if (extension == "webp") return "image/webp";
    if (extension == "png") return "image/png";
    return "image/jpeg";
}

// The whole piece must parse as a number. Example: "05" gives 5, while "5x" or an empty piece
// gives none.
std::optional<double> number_piece(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

// Example: "source-frame-12-10m05s007.png" skips "12-", reads 10, 5 and 7, and gives 10·60 + 5 +
// 0.007 = 605.007. The frame number before the first dash is never checked.
std::optional<double> time_from_image_name(std::string_view name) {
    constexpr std::string_view prefix = "source-frame-";
    if (!name.starts_with(prefix)) return std::nullopt;
    std::string_view rest = name.substr(prefix.size());
    std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    rest = rest.substr(dash + 1);
    std::size_t m = rest.find('m');
    if (m == std::string_view::npos) return std::nullopt;
    // The 's' is searched only after the 'm', so the minutes piece can never contain it.
    std::size_t s = rest.find('s', m + 1);
    if (s == std::string_view::npos) return std::nullopt;
    std::size_t dot = rest.find('.', s + 1);
    auto minutes = number_piece(rest.substr(0, m));
    auto seconds = number_piece(rest.substr(m + 1, s - m - 1));
    // Without a dot, the milliseconds piece runs to the end of the name.
    auto millis = number_piece(rest.substr(s + 1, dot == std::string_view::npos ? std::string_view::npos : dot - s - 1));
    if (!minutes || !seconds || !millis) return std::nullopt;
    // No ranges are enforced: "00m75s000" parses and gives 75.
    return *minutes * 60 + *seconds + *millis / 1000;
}

Result<std::string> tessary_html(const LocalVideo& video, const std::vector<TessaryImage>& images) {
    // A video without a Tessary fails before any image is read.
    if (!video.tessary) return fail("This video does not have a Tessary yet.");
    std::string pool;
    json::Writer data(json::Style::compact);
    data.begin_object().key("title").string(video.display_name).key("duration_seconds");
    if (video.duration_seconds)
        data.floating(*video.duration_seconds);
    else
        data.null();
    data.key("tessary").value(*video.tessary).key("images").begin_array();
    for (const auto& image : images) {
        // Each image is read completely; one unreadable file aborts the whole document.
        auto bytes = fs::read_whole_file(image.path);
        if (!bytes) return fail("Could not read Tessary image for PDF: " + bytes.error());
        // The pool's pictures follow the same order as the JSON's images array.
        pool += "<img src=\"" + image::data_url(media_type(image.path), *bytes) + "\" alt=\"\">";
        data.begin_object().key("name").string(image.name).key("time_seconds");
        // A name that does not parse, such as "thumbnail.png", gets a null time.
        if (auto time = time_from_image_name(image.name))
            data.floating(*time);
        else
            data.null();
        data.end_object();
    }
    data.end_array().key("logo").string(logo_data_url()).end_object();
    // "<" travels as \u003c so no text of the Tessary can close the data's script element.
    std::string json_text = replace_all(data.take(), "<", "\\u003c");
    std::string html = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Video tessary</title><style>" +
                       std::string(kPrintedTextStyle) + kStyle + "</style></head><body><div id=\"document\"></div><div id=\"tessary-images\" "
                       "hidden>" + pool + "</div><script id=\"tessary-data\" type=\"application/json\">__TESSARY_DATA__"
                       "</script><script>__TESSARY_LAYOUT__</script></body></html>";
    // The layout script is inserted first. The data then replaces only the first
    // "__TESSARY_DATA__", which is the template's own marker because it comes before the script
    // element. So a marker inside the Tessary's text or the script stays as written.
    html = replace_all(std::move(html), "__TESSARY_LAYOUT__", tessary_layout_script());
    std::size_t at = html.find("__TESSARY_DATA__");
    html.replace(at, std::string_view("__TESSARY_DATA__").size(), json_text);
    return html;
}

Result<std::string> render_tessary_pdf(const App& app, const LocalVideo& video, const std::vector<TessaryImage>& images) {
    auto html = TRY(tessary_html(video, images));
    // The margins are default-constructed; the pages get their own padding from kStyle.
    return render_html_to_pdf(app, std::move(html), "Tessary", PageMargins{});
}

}  // namespace kelvaro::documents
