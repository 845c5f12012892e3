/*
 * Saves the Production Guide as a PDF at a path the user chose, or e-mails it through the service.
 * The download path is trimmed and checked for a "pdf" extension, then the guide is rendered, the
 * folder is created and the file is written, in that order. The wrapper runs all of this through
 * run_blocking. The e-mail command checks the address first, renders on the blocking pool, caps
 * the size, gets a session token, sends the base64 PDF in one POST and returns the reply as
 * compact JSON.
 */
#include "documents/guide_commands.h"

#include "account/api_request.h"
#include "account/session_token.h"
#include "documents/export_files.h"
#include "documents/export_names.h"
#include "documents/guide_document.h"
#include "documents/html_helpers.h"
#include "documents/pdf_worker.h"
#include "util/base64.h"
#include "util/fs/create_dirs.h"
#include "util/json/member.h"
#include "util/json/write.h"
#include "util/text/white_space.h"

namespace kelvaro::documents {

Result<std::string> download_production_guide_pdf_worker(const App& app, const nlohmann::json& guide,
                                                         const std::string& target_path) {
    std::filesystem::path path(std::string(text::trim_white_space(target_path)));
    if (path.empty()) return fail("Choose where to save the PDF.");
    // Both tests must pass: "Guide.PDF" is accepted, while "Guide.pdfx", "Guide" and ".pdf" are
    // rejected.
    if (extension_of(path).size() != 3 || !has_extension(path, "pdf"))
        return fail("Production Guide must be saved as a PDF file.");
    // Rendering comes before folder creation, so a render failure returns early and creates no
    // folder.
    auto pdf = TRY(render_production_guide_pdf(app, guide));
    TRY(create_selected_folder(path));
    TRY(save_export_file(path, pdf, "Could not save Production Guide PDF: "));
    return answer_ok_path(path);
}

Result<std::string> download_production_guide_pdf(const App& app, nlohmann::json guide, const std::string& target_path) {
    // The guide is moved into the closure and target_path is copied, so the worker holds its own
    // values; app is captured by reference.
    return run_blocking(app, kExportWorkerFailure, [&app, guide = std::move(guide), target_path] {
        return download_production_guide_pdf_worker(app, guide, target_path);
    });
}

bool is_plausible_email(std::string_view trimmed) {
    // Only the presence of an "@" and a length below 255 are tested, so "a@b" passes.
    return !trimmed.empty() && trimmed.find('@') != std::string_view::npos && trimmed.size() < 255;
}

Result<void> check_emailed_pdf_size(std::size_t bytes) {
    // The limit is inclusive: exactly 5,000,000 bytes passes, and one byte more fails.
    if (bytes > kMaxEmailedPdfBytes) return fail("Production Guide PDF is too large to email.");
    return {};
}

nlohmann::json guide_email_body(const nlohmann::json& guide, const std::string& recipient, std::string_view pdf) {
    std::string title = json::text_or(guide, "title", "Production Guide");
    // A title of "Spring Launch" gives "Spring Launch - Shoot It Myself.pdf". The 100-byte cut
    // applies before ".pdf" is appended, so the name can reach 104 bytes.
    std::string filename = sanitize_export_filename(title + " - Shoot It Myself", "Kelvaro-Production-Guide") + ".pdf";
    return nlohmann::json{{"recipient_email", recipient},
                          {"filename", filename},
                          {"pdf_base64", base64::encode(pdf)},
                          {"title", title},
                          {"product_service_name", json::text_or(guide, "product_service_name", "")},
                          {"product_service_url", json::text_or(guide, "product_service_url", "")}};
}

Result<std::string> email_production_guide_pdf(const App& app, const nlohmann::json& guide,
                                               const std::string& recipient_email) {
    std::string recipient(text::trim_white_space(recipient_email));
    if (!is_plausible_email(recipient)) return fail("Enter a valid email address.");
    auto pdf = TRY(run_blocking(app, kPdfWorkerFailure,
                                [&app, guide] { return render_production_guide_pdf(app, guide); }));
    // The size check runs before the token lookup, so an oversized PDF fails without a session
    // request.
    TRY(check_emailed_pdf_size(pdf.size()));
    auto token = TRY(require_session_token(app));
    nlohmann::json body = guide_email_body(guide, recipient, pdf);
    // The raw bytes are not used again once the body holds the encoded copy.
    pdf.clear();
    auto reply = TRY(api_request(app, "POST", "/production-guides/email.php", token, body));
    return json::to_compact(reply);
}

}  // namespace kelvaro::documents
