// The one function through which the program talks to the service's JSON API.
//
// api_request sends one request (a fresh HTTP client per call: nothing survives between calls)
// to app.api_base_url followed by `path`, and answers the reply's JSON value when the status is
// 2xx, or one finished user-facing sentence:
//   "Unsupported method"                        method other than "GET"/"POST"; nothing is sent
//   "Network error: <description>"              no reply (connect, TLS, redirect, dropped)
//   "<description>"                             the reply's body could not be read to its end
//   "HTTP <code> <reason>: <body>"              the body is not one JSON value, whatever the status
//   a sentence of the service's error codes     a JSON reply outside 2xx (see service_error.h)
// Only a credit shortage gives a text beginning "KV_INSUFFICIENT_CREDITS::".
//
// The exchange itself is service_transfer's (service_transfer.h), with its rules: the base URL
// must be https; plain http is accepted only for a loopback address (the test double), and then
// every connection must go to a loopback address. Redirects stay on https (http only in that
// loopback case) and the Authorization header never follows one to another host. There is no
// time-out: the call ends when the reply is read or the connection fails.
//
// Blocking: call it from a task, never from the GTK main thread. Thread-safe; calls share nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/service_transfer.h"
#include "command/app.h"
#include "util/result.h"

namespace kelvaro {

// token: sent as "Authorization: Bearer <token>". body: sent as compact JSON (keys in ascending
// byte order) with "Content-Type: application/json", whatever the method.
Result<nlohmann::json> api_request(const App& app, std::string_view method, std::string_view path,
                                   const std::optional<std::string>& token,
                                   const std::optional<nlohmann::json>& body);

// A reply's body as one JSON value, read as api_request reads every reply (invalid UTF-8 shows as
// U+FFFD; strictly), whatever its status; "HTTP <code> <reason>: <body>" when it is not JSON.
Result<nlohmann::json> reply_json(const HttpReply& reply);

}  // namespace kelvaro
