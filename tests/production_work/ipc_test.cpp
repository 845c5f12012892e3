// The production work through kelvaro-ipc, as a person would try it by hand: each command a
// separate process through the program's own table, against the loopback double, with the
// token in a real (private) Secret Service.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "image_fixtures.h"
#include "service/service_double.h"
#include "support/run_ipc.h"
#include "support/temp_home.h"
#include "util/base64.h"

namespace kelvaro::test {
namespace {

using nlohmann::json;

// kelvaro-ipc with the arguments on standard input (no command-line limit, no quoting).
IpcRun ipc(const std::string& base, const std::string& command, const json& args) {
    // Each call starts a new process; the final "-" makes it read the arguments from standard
    // input.
    return run_ipc(KELVARO_IPC, {"--api-base", base, command, "-"}, args.dump());
}

TEST(ProductionWorkIpc, relays_jobs_and_keeps_reference_images_through_the_command_table) {
    auto service = ServiceDouble::start();
    const std::string base = service->base_url();
    auto run = [&](const std::string& command, const json& args) { return ipc(base, command, args); };

    // Before sign-in, a command that needs the session answers with this message.
    EXPECT_EQ(run("blueprint_job_status", {{"jobUuid", "j"}}).out, "No desktop session is stored. Sign in again.");
    ASSERT_EQ(run("verify_login_code", {{"email", "me@example.com"}, {"code", "123456"}}).exit_code, 0);
    ASSERT_EQ(run("desktop_bootstrap", json::object()).exit_code, 0);
    // The account's data folder under XDG_DATA_HOME; the reference-image save below writes into
    // it.
    const std::filesystem::path root = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "ai.kelvaro.desktop" /
                                       "accounts" / "b824aa9f0adf7e5566e10d86dff0cb8babe4f754ac92f43a4ba1b53f888fb24d";
    // Clearing drops the sign-in traffic, so only the requests below are counted.
    service->clear_requests();

    service->script("POST", "/blueprints/create.php",
                    ScriptedReply::json(200, {{"job", {{"job_uuid", "bj-1"}, {"status", "queued"}}}}));
    auto created = run("create_blueprint_job",
                       {{"requestUuid", "r-1"}, {"sourceType", "tessary"}, {"formatId", 3}, {"source", {{"video_ids", {"v"}}}}});
    EXPECT_EQ(created.exit_code, 0);
    EXPECT_EQ(created.out, R"({"job":{"job_uuid":"bj-1","status":"queued"}})");

    // The command table refuses the arguments because the payload key is missing; the exit code is
    // 1 and no request is sent.
    auto refused = run("script_review_request", {{"jobUuid", "bj-1"}, {"action", "get"}});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "command script_review_request missing required key payload");
    // A rating of 0 is refused locally without contacting the service.
    EXPECT_EQ(run("submit_production_guide_rating", {{"productionGuideId", "g"}, {"productionGuideName", "n"}, {"rating", 0}}).out,
              "Choose a rating from 1 to 5 stars.");

    auto requests = service->requests();
    // Only the job creation reached the service.
    ASSERT_EQ(requests.size(), 1u);
    // The body has its keys sorted, interactive_script_review set to true, and product_service_id
    // as null when none is given.
    EXPECT_EQ(requests[0].body,
              R"({"format_id":3,"interactive_script_review":true,"product_service_id":null,"request_uuid":"r-1","source":{"video_ids":["v"]},"source_type":"tessary"})");

    // A square master image arrives as Base64 and is kept as its centred 9:16 strip.
    auto saved = run("save_production_guide_reference_image",
                     {{"productionGuideId", "guide-1"},
                      {"filename", "master_1.png"},
                      {"b64", base64::encode(png(plain(64, 64)))}});
    ASSERT_EQ(saved.exit_code, 0) << saved.out;
    // The stored file ends in .jpg although the upload was named .png.
    const auto master = root / "production-guides" / "guide-1" / "references" / "master_1.jpg";
    EXPECT_EQ(saved.out, json(master.string()).dump());
    auto stored = image::decode_image(read_file(master));
    ASSERT_TRUE(stored) << stored.error();
    // The 9:16 strip of a 64-pixel-high square is 64 × 9 / 16 = 36 pixels wide.
    EXPECT_EQ(stored->width, 36u);
    EXPECT_EQ(stored->height, 64u);

    // A Blueprint id of ".." is refused before any file is written.
    EXPECT_EQ(run("save_blueprint_reference_image", {{"blueprintId", ".."}, {"filename", "a.jpg"}, {"b64", "aGk="}}).out,
              "Invalid Blueprint ID.");
}

}  // namespace
}  // namespace kelvaro::test
