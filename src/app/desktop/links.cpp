/*
 * Each address is first parsed; the scheme and host tests then run on the parsed form. Only after
 * they pass is that form's own href given to the app's opener. Source addresses need http or https
 * and a non-empty host. External links need https and a host listed in approved_link_hosts.
 */
#include "app/desktop/links.h"

#include <algorithm>

#include "util/url/url.h"

namespace kelvaro {

namespace {
constexpr const char* kNotApproved = "This external HTTPS link is not approved by Kelvaro.";
}  // namespace

Result<void> open_source_url(const App& app, const std::string& url) {
    auto parsed = url::parse(url);
    if (!parsed) return fail("Invalid source URL");
    if (parsed->scheme != "http" && parsed->scheme != "https")
        return fail("Only HTTP or HTTPS source URLs may be opened.");
    // Special schemes always parse with a non-empty host; the test stays for what the parser
    // may allow one day.
    if (!parsed->host || parsed->host->text.empty()) return fail("Source URL is missing a host.");
    return app.opener.open_address(parsed->href(), "Invalid source URL");
}

Result<void> open_external_url(const App& app, const std::string& url) {
    auto parsed = url::parse(url);
    if (!parsed) return fail("Invalid URL");
    const std::string host = parsed->hostname();
    // An http address on an approved host is refused as well, since both conditions must hold.
    bool approved = parsed->scheme == "https" &&
                    std::find(approved_link_hosts.begin(), approved_link_hosts.end(), host) != approved_link_hosts.end();
    if (!approved) return fail(kNotApproved);
    // The refusal text is also passed to the opener alongside the href.
    return app.opener.open_address(parsed->href(), kNotApproved);
}

}  // namespace kelvaro
