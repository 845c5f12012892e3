// Settling a preparation job's usage authorisation with the service: the charge of a prepared
// project or the refund of one that failed, recorded in the job record. reconcile_local_job is
// run by the job's last step and by every status poll, which is how a failed settlement is
// retried. Blocking (service requests, file writes): run on a task. Thread-safe; two callers may
// reconcile one record at once, each replaces the whole file and the last write stands.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "command/app.h"
#include "util/result.h"

namespace kelvaro::capcut {

// POST /usage/settle-local.php {error_code, request_uuid, success} with the session token; the
// reply, or the session or service text. The id is sent as given.
Result<nlohmann::json> settle_local_prep(const App& app, const std::string& request_uuid, bool success);

// Settles a "prepared", "settlement_pending" or "refund_pending" record and writes it back; any
// other record comes back unchanged with nothing sent or written.
Result<nlohmann::json> reconcile_local_job(const App& app, nlohmann::json record);

}  // namespace kelvaro::capcut
