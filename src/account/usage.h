// Paid operations that are not tied to one video or one CapCut preparation: authorised against
// the account's credits under a request id made here, settled afterwards under the same id, and
// the guided plan priced as a whole. Nothing of an authorization is kept on this computer.
// Each blocks on the service: never on the GTK main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// The authorizations answer {"authorization": the service's (or null), "request_uuid": the id
// made here}.
Result<nlohmann::json> authorize_blueprint_generation(const App& app);
Result<nlohmann::json> authorize_production_guide(const App& app, const std::string& guide_type,
                                                  const std::optional<std::string>& platform_key);
Result<nlohmann::json> authorize_reference_image(const App& app, const std::string& reference_type,
                                                 std::optional<std::uint8_t> avatar_candidate_number);
Result<nlohmann::json> authorize_tessary_comparison(const App& app, std::uint8_t tessary_count);

struct ComparisonSettlement {
    std::string request_uuid;
    bool success = false;
    std::optional<std::string> error_code;
    std::optional<std::uint64_t> processing_time_ms;
};

// Answers the service's reply.
Result<nlohmann::json> settle_tessary_comparison(const App& app, const ComparisonSettlement& settlement);

struct VideoPlan {
    double duration_seconds = 0;
    std::string platform_key;
    std::string presenter;
    bool master_visual = false;
    bool scene_references = false;
    std::uint32_t scene_count = 0;
    bool include_analysis = false;
    bool include_blueprint = false;
    bool reuse_avatar = false;
    std::optional<bool> include_guide;  // none: included
    std::optional<std::uint32_t> avatar_option_count;
};

// The service's price of the whole plan, as it answers it.
Result<nlohmann::json> quote_video_plan(const App& app, const VideoPlan& plan);

}  // namespace kelvaro
