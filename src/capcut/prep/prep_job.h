// One local preparation request (capcut_prep_request): it finds the guide and its Blueprint,
// checks the media selection, answers an earlier job with identical inputs, quotes the
// transcription still needed, and otherwise creates the job record, runs the local preparation
// and settles the authorisation. The job marks itself running in this process's set and by the
// lock on its job.lock, which it takes before its record exists. Blocking (files, service,
// children): run on a task. Thread-safe; requests are not serialised against each other.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

struct PrepRequest {
    std::string production_guide_id;
    std::vector<std::string> asset_uuids;
    std::optional<std::string> request_uuid;
    bool quote_only = false;
};

// The quote answer, the reused answer {ok, reused, job} or the final answer {ok, job}.
Result<nlohmann::json> run_capcut_prep_job(const App& app, const PrepRequest& request);

}  // namespace kelvaro::capcut
