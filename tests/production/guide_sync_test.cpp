// list_local_production_guides with sync: the merge of the service's guide list into the local
// store, its silence about token and service failures, and a save made while the service is
// being asked, which the merge must not lose.
#include <gtest/gtest.h>

#include <httplib.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "account/session_token.h"
#include "production/commands.h"
#include "production/guide_store.h"
#include "service/service_double.h"
#include "support/signed_in_app.h"

namespace kelvaro {
namespace {

using nlohmann::json;
using test::read_file;
using test::run_command;
using test::ScriptedReply;
using test::ServiceDouble;
using test::SignedInApp;

// Builds a guide in the JSON form the service's item list uses; the job argument lets a test tell
// a service copy from a local copy, because ids() shows it after the colon.
json guide_value(const std::string& id, const std::string& job = "job") {
    return {{"production_guide_id", id}, {"blueprint_id", "b1"}, {"blueprint_title", "T"},
            {"product_service_name", "Soap"}, {"guide_type", "self_shoot"}, {"created_at", "t"},
            {"job_uuid", job}, {"guide", {{"scenes", json::array()}}}};
}

// Parses guide_value through production_guide_from_value and dereferences the result without a
// check, so guide_value must keep every field that parsing needs.
LocalProductionGuide guide(const std::string& id, const std::string& job = "job") {
    return *production_guide_from_value(guide_value(id, job));
}

// Joins id and job_uuid so that one comparison checks the order and also which copy of an id
// survived, for example "local:job" rather than "local:from-service".
std::vector<std::string> ids(const std::vector<LocalProductionGuide>& guides) {
    std::vector<std::string> out;
    for (const auto& g : guides) out.push_back(g.production_guide_id + ":" + g.job_uuid);
    return out;
}

using Ids = std::vector<std::string>;

// The sync value is passed through as given, so callers can send true, false or null.
test::Outcome list(const App& app, json sync) {
    return run_command(production_commands(), app, "list_local_production_guides", {{"sync", sync}});
}

TEST(GuideSync, merges_new_service_guides_after_the_local_ones) {
    auto service = ServiceDouble::start();
    SignedInApp s(true, service->base_url());
    ASSERT_TRUE(store_session_token(s.app(), "tok"));
    ASSERT_TRUE(save_local_production_guide(s.app(), guide("local")));
    // A guide with no job_uuid; it is absent from the expected result, so such a record is
    // skipped.
    json without_job = guide_value("no-job");
    without_job.erase("job_uuid");
    // Besides proper guides, the list holds a service copy of "local", a second "new-a", a number,
    // a string and the guide without a job. Only local:job, new-a:job and new-b:job are expected,
    // so the local copy wins over a service copy, the first of two service duplicates is kept,
    // entries that are not complete guides are dropped, and new guides follow the local ones in
    // service order.
    json items = json::array({guide_value("local", "from-service"), guide_value("new-a"), 42, "text", without_job,
                              guide_value("new-a", "second"), guide_value("new-b")});
    // The script path has no /api prefix, while the recorded request path checked below has one.
    service->script("GET", "/production-media/guides.php", ScriptedReply::json(200, {{"items", items}}));

    auto answered = list(s.app(), true);
    ASSERT_TRUE(answered.ok) << answered.text;
    auto stored = load_local_production_guides(s.app());
    EXPECT_EQ(ids(stored), (Ids{"local:job", "new-a:job", "new-b:job"}));
    // The answer is the merged store itself, in the form the list command returns.
    EXPECT_EQ(answered.text, production_guides_to_json(stored));
    auto requests = service->requests();
    // One request in total: the merge asks the service once.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/api/production-media/guides.php");
    // The token stored at the top of the test is sent as a Bearer header.
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer tok");
}

TEST(GuideSync, leaves_the_store_alone_when_there_is_nothing_to_merge) {
    auto service = ServiceDouble::start();
    SignedInApp s(true, service->base_url());
    // Two blank lines are added after the pretty form, so any rewrite of the file shows up as a
    // change in its bytes.
    auto file = s.root() / "production-guides.json";
    test::write_file(file, production_guides_to_pretty({guide("a")}) + "\n\n");
    std::string bytes = read_file(file);

    // No sync, sync false or null: the service is never asked and nothing is written.
    for (json sync : {json(false), json(nullptr)}) {
        auto answered = list(s.app(), sync);
        EXPECT_TRUE(answered.ok);
        EXPECT_EQ(answered.text, production_guides_to_json({guide("a")}));
    }
    // Sync without a stored sign-in: the local list, no error.
    EXPECT_TRUE(list(s.app(), true).ok);
    // Neither false, null, nor true without a stored token contacted the service.
    EXPECT_TRUE(service->requests().empty());

    // From here on, every sync asks the service.
    ASSERT_TRUE(store_session_token(s.app(), "tok"));
    struct Case {
        const char* name;
        ScriptedReply reply;
    } cases[] = {
        {"service error", ScriptedReply::json(500, {{"error", "boom"}})},
        {"no items", ScriptedReply::json(200, {{"guides", json::array()}})},
        {"items not a list", ScriptedReply::json(200, {{"items", {{"a", 1}}}})},
        {"not json", ScriptedReply::text(200, "<html>")},
    };
    // Each reply is unusable: an error status, no items key, items given as an object, or a body
    // that is not JSON. Each one must still answer with the local list and leave the file byte for
    // byte as it was.
    for (auto& c : cases) {
        service->script("GET", "/production-media/guides.php", c.reply);
        auto answered = list(s.app(), true);
        EXPECT_TRUE(answered.ok) << c.name;
        EXPECT_EQ(answered.text, production_guides_to_json({guide("a")})) << c.name;
        EXPECT_EQ(read_file(file), bytes) << c.name;
    }
    // An empty list of items still rewrites the store (with the same records).
    service->script("GET", "/production-media/guides.php", ScriptedReply::json(200, {{"items", json::array()}}));
    // Unlike the cases above, an empty items array is a usable reply, so the store is rewritten;
    // the two trailing newlines disappear.
    EXPECT_TRUE(list(s.app(), true).ok);
    EXPECT_EQ(read_file(file), production_guides_to_pretty({guide("a")}));
}

// A loopback service whose guide list answers only when the test lets it, so that the test can
// change the store while the merge is waiting for the service.
class GatedGuideService {
public:
    // The handler serves the full /api path because base_url() ends in /api. It records the
    // request, wakes wait_until_asked(), then holds the server's thread until release().
    explicit GatedGuideService(json reply) : reply_(std::move(reply)) {
        server_.Get("/api/production-media/guides.php", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex_);
            asked_ = true;
            // The notify comes before the wait, so a test blocked in wait_until_asked() wakes
            // while this handler is still held.
            changed_.notify_all();
            // The wait drops mutex_ while blocked, so release() can take it and set released_.
            changed_.wait(lock, [this] { return released_; });
            response.set_content(reply_.dump(), "application/json");
        });
        // Binding to any free loopback port avoids clashes between tests. Listening runs on its
        // own thread so that the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // Releasing first lets a handler that is still held return. Without it, stopping the server
    // and joining its thread could wait forever.
    ~GatedGuideService() {
        release();
        server_.stop();
        thread_.join();
    }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }
    // Returns false if no request arrives within ten seconds, so the test fails instead of
    // hanging.
    bool wait_until_asked() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return asked_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    json reply_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // mutex_ guards asked_ and released_; changed_ carries the signal both ways: the request has
    // arrived, and the test lets it go.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false;
    bool released_ = false;
};

TEST(GuideSync, changes_made_while_the_service_is_asked_are_kept) {
    // The service offers "kept" again under another job, plus "remote", which is new.
    GatedGuideService service(json{{"items", json::array({guide_value("kept", "service"), guide_value("remote")})}});
    SignedInApp s(true, service.base_url());
    ASSERT_TRUE(store_session_token(s.app(), "tok"));
    ASSERT_TRUE(save_local_production_guide(s.app(), guide("kept")));
    ASSERT_TRUE(save_local_production_guide(s.app(), guide("deleted")));

    // The sync runs on another thread and stays blocked in the service handler until release().
    auto syncing = std::async(std::launch::async, [&] { return list(s.app(), true); });
    // Once the service has been asked, the merge has its local side in progress but no reply yet.
    // The changes below land inside that window.
    ASSERT_TRUE(service.wait_until_asked());
    ASSERT_TRUE(save_local_production_guide(s.app(), guide("saved-meanwhile")));
    ASSERT_TRUE(rename_local_production_guide(s.app(), "kept", "Renamed meanwhile"));
    ASSERT_TRUE(delete_local_production_guide(s.app(), "deleted"));
    service.release();

    auto answered = syncing.get();
    ASSERT_TRUE(answered.ok) << answered.text;
    auto stored = load_local_production_guides(s.app());
    // saved-meanwhile is at the front, "kept" keeps its local job, "deleted" stays gone and
    // "remote" is added at the end. So the merge applies to the store as it stands once the reply
    // arrives, not to a copy taken before asking.
    EXPECT_EQ(ids(stored), (Ids{"saved-meanwhile:job", "kept:job", "remote:job"}));
    // The rename made during the wait survives the merge.
    EXPECT_EQ(stored[1].name, "Renamed meanwhile");
    EXPECT_EQ(answered.text, production_guides_to_json(stored));
}

}  // namespace
}  // namespace kelvaro
