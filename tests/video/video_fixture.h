// A signed-in account (optionally with a stored session and the loopback service double) for the
// video suites, and small helpers to read and shape library records.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "library/store.h"
#include "library/video/commands.h"
#include "records/local_video.h"
#include "service/service_double.h"
#include "support/signed_in_app.h"

namespace kelvaro::test {

inline constexpr const char* kToken = "token-for-video-tests";

// One video command through the area's table with the real argument readers.
inline Outcome run(const App& app, std::string_view name, const nlohmann::json& payload) {
    return run_command(video_commands(), app, name, payload);
}

// An account with a stored session whose token the service double accepts.
struct ServedAccount {
    ServedAccount() : service(ServiceDouble::start()), account(true, service->base_url()) {
        service->accept_token(kToken);
        auto stored = account.fake.secrets.write("Kelvaro", "desktop-session", kToken);
        if (!stored) ADD_FAILURE() << stored.error();
    }
    const App& app() const { return account.app(); }
    Outcome run(std::string_view name, const nlohmann::json& payload) const {
        return test::run(app(), name, payload);
    }

    std::unique_ptr<ServiceDouble> service;
    SignedInApp account;
};

// Shapes of texts the program makes, checked character by character.
inline bool matches_shape(const std::string& text, const std::string& shape) {
    // shape: 'h' a lower-case hexadecimal digit, 'd' a decimal digit, anything else itself.
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool ok = shape[i] == 'h'   ? (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'))
                  : shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                    : c == shape[i];
        if (!ok) return false;
    }
    return true;
}

inline bool is_uuid_v4(const std::string& text) {
    return matches_shape(text, "hhhhhhhh-hhhh-4hhh-hhhh-hhhhhhhhhhhh") && std::string("89ab").find(text[19]) != std::string::npos;
}

// RFC 3339 UTC as stored: "+00:00", a fraction of 3, 6 or 9 digits or none.
inline bool is_stored_time(const std::string& text) {
    for (std::string fraction : {"", ".ddd", ".dddddd", ".ddddddddd"})
        if (matches_shape(text, "dddd-dd-ddTdd:dd:dd" + fraction + "+00:00")) return true;
    return false;
}

inline LocalVideo sample_video(std::string id) {
    LocalVideo v;
    v.video_id = std::move(id);
    v.original_filename = "clip.mp4";
    v.stored_filename = "vid_x.mp4";
    v.display_name = "clip";
    v.stored_path = "";
    v.imported_at = "2026-01-01T00:00:00+00:00";
    v.status = "ready";
    return v;
}

inline LocalVideo stored_video(const App& app, const std::string& id) {
    auto found = find_local_video(app, id);
    EXPECT_TRUE(found.has_value()) << id;
    return found ? *found : LocalVideo{};
}

inline void save(const App& app, const LocalVideo& video) {
    auto saved = upsert_local_video(app, video);
    ASSERT_TRUE(saved.has_value()) << saved.error();
}

}  // namespace kelvaro::test
