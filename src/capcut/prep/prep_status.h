// A preparation job's status poll: its record, marked interrupted when it still says
// "processing" while no process runs the job, then settled with the service where the record
// asks for it (which is how a failed settlement is retried). Blocking (files, service): run on a
// task. Thread-safe; the job's lock decides between a poll and a job that is still running.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// {job, ok:true}, or the id, file, session or service text.
Result<nlohmann::json> capcut_prep_status(const App& app, const std::string& job_uuid);

}  // namespace kelvaro::capcut
