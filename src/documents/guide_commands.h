// The Production Guide's PDF: saved at a path the user chose, or e-mailed by the service.
// Both print on a blocking-pool worker. Thread-safe.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::documents {

inline constexpr std::size_t kMaxEmailedPdfBytes = 5'000'000;

// {"ok":true,"path":...} or the failure text.
Result<std::string> download_production_guide_pdf_worker(const App& app, const nlohmann::json& guide,
                                                         const std::string& target_path);

// The whole command: the worker above, on the blocking pool.
Result<std::string> download_production_guide_pdf(const App& app, nlohmann::json guide, const std::string& target_path);

// The checks around the e-mailed PDF, apart from rendering: the address rule and the size rule.
bool is_plausible_email(std::string_view trimmed);
Result<void> check_emailed_pdf_size(std::size_t bytes);
// The body of the e-mail request (keys in ascending byte order).
nlohmann::json guide_email_body(const nlohmann::json& guide, const std::string& recipient, std::string_view pdf);

// The whole command: address check, render on the blocking pool, size, token, one request.
Result<std::string> email_production_guide_pdf(const App& app, const nlohmann::json& guide,
                                               const std::string& recipient_email);

}  // namespace kelvaro::documents
