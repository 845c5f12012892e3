// The Production Guide document: the guide JSON the page assembles, as one printable HTML text
// (header, up to nine numbered and five unnumbered sections, footer), printed on A4 through the
// PDF renderer. Content never fails the document: absent or ill-typed keys empty a field or drop
// a section. Building the HTML is pure; printing blocks (call it on the blocking pool).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::documents {

std::string production_guide_html(const nlohmann::json& guide);

// The guide's product link: an <a> only for an address that parses as http or https, else the
// escaped text alone; "" for an empty address.
std::string product_link_html(const std::string& address);

Result<std::string> render_production_guide_pdf(const App& app, const nlohmann::json& guide);

}  // namespace kelvaro::documents
