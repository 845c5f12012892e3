// The usage authorisation a preparation is charged against: asked of the service before
// capcut_prep_request runs, under a fresh request id that the page hands on to the job.
// Blocking (one service request): run on a task. Thread-safe, no state.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// POST /usage/authorize.php for `duration_seconds` of transcription (the per-asset pricing, when
// given, is billed under billing version 2) with the session token; {authorization, request_uuid},
// or the session or service text.
Result<nlohmann::json> capcut_authorize_prep(const App& app, double duration_seconds,
                                             const std::optional<nlohmann::json>& assets);

}  // namespace kelvaro::capcut
