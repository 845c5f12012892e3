// The paid analysis against the loopback service double: the exact requests of quote,
// authorisation, transcription, job creation and sync, the record each step stores, the exact
// sentences of every refusal, and stores that keep what another command wrote meanwhile.
#include <gtest/gtest.h>

#include <thread>

#include "account/storage_root.h"
#include "library/analysis/analysis_frames.h"
#include "library/analysis/analysis_job.h"
#include "library/commands.h"
#include "util/base64.h"
#include "util/json/depth.h"
#include "video/media.h"
#include "video/raw_service.h"
#include "video/video_fixture.h"

namespace kelvaro {
namespace {

using test::Outcome;
using test::read_file;
using test::ScriptedReply;
using test::ServedAccount;
using test::write_file;

// The answer every command gives once the desktop-session secret is gone, checked after that
// secret is removed below.
constexpr const char* kNoSession = "No desktop session is stored. Sign in again.";

// A prepared video: two JPEG frames in its evidence folder and a duration.
LocalVideo prepared_video(const ServedAccount& served, const std::string& id = "v1") {
    // Frames live under the account root's evidence folder for the video; authorisation refuses
    // frame paths outside the account.
    auto evidence = served.account.root() / "evidence" / id;
    test::make_jpeg(evidence / "frame_001.jpg", "red");
    test::make_jpeg(evidence / "frame_002.jpg", "blue");
    LocalVideo video = test::sample_video(id);
    // 12.5 seconds is the duration a quote prices and, when nothing was quoted, the one
    // authorisation sends.
    video.duration_seconds = 12.5;
    video.width = 160;
    video.height = 120;
    video.codec = "h264";
    video.fps = 10.0;
    video.file_size_bytes = 4096;
    // Frames are JSON objects with a path and a time; creation sends them in this order as JPEG
    // data URLs.
    video.frames = {nlohmann::json{{"path", (evidence / "frame_001.jpg").string()}, {"time_seconds", 0}},
                    nlohmann::json{{"path", (evidence / "frame_002.jpg").string()}, {"time_seconds", 1.5}}};
    video.thumbnail_path = (evidence / "frame_001.jpg").string();
    video.shot_boundaries = {0, 1.5};
    // Saved into the library so the commands read it back by id.
    test::save(served.app(), video);
    return video;
}

// Rebuilds the data URL that the create request must carry for a frame: the file bytes,
// base64-encoded behind a JPEG prefix.
std::string jpeg_url(const std::string& path) { return "data:image/jpeg;base64," + base64::encode(read_file(path)); }

// The quote asks the service once and keeps the priced duration on the record; a refused quote
// leaves the earlier price in place.
TEST(VideoAnalysisQuote, prices_the_duration_and_remembers_it) {
    ServedAccount served;
    prepared_video(served);
    auto quoted = served.run("quote_video_analysis", {{"videoId", "v1"}});
    ASSERT_TRUE(quoted.ok) << quoted.text;
    auto requests = served.service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/usage/quote.php");
    EXPECT_EQ(requests[0].header("Authorization"), std::string("Bearer ") + test::kToken);
    // Bodies and answers are compared as exact text, with members in alphabetical order
    // throughout.
    EXPECT_EQ(requests[0].body, R"({"operation_type":"video_analysis","pricing_metadata":{"duration_seconds":12.5}})");
    // The answer wraps the service reply under quote, beside the duration it priced.
    EXPECT_EQ(quoted.text, R"({"duration_seconds":12.5,"ok":true,"quote":{"ok":true,"quote":{"credits":1,)"
                           R"("operation_type":"video_analysis","pricing_metadata":{"duration_seconds":12.5}}}})");
    // This stored price is what authorisation later compares the current duration against.
    EXPECT_EQ(test::stored_video(served.app(), "v1").analysis_pricing_duration_seconds, 12.5);

    // A refused quote stores nothing.
    LocalVideo changed = test::stored_video(served.app(), "v1");
    // The duration is changed first, so if the refused quote wrote anything, the stored price
    // would read 20.
    changed.duration_seconds = 20;
    test::save(served.app(), changed);
    served.service->script("POST", "/usage/quote.php",
                           ScriptedReply::json(402, {{"error", "insufficient_credits"}, {"balance", "0.50"}}));
    auto refused = served.run("quote_video_analysis", {{"videoId", "v1"}});
    // A 402 with insufficient_credits becomes the KV_INSUFFICIENT_CREDITS:: prefix, followed by
    // the sentence and the balance taken from the reply.
    EXPECT_EQ(refused.text, "KV_INSUFFICIENT_CREDITS::Insufficient AI credits. Current balance: 0.50");
    EXPECT_EQ(test::stored_video(served.app(), "v1").analysis_pricing_duration_seconds, 12.5);
}

// Every refusal here is decided locally; the final check proves the service saw no request at all.
TEST(VideoAnalysisQuote, refusals_come_before_the_service_is_asked) {
    ServedAccount served;
    LocalVideo video = test::sample_video("v1");
    struct Case {
        std::optional<double> duration;
        const char* expected;
    } cases[] = {
        {std::nullopt, "Video duration is unavailable. Retry preparation before analyzing."},
        {0.0, "Video duration is invalid. Retry preparation before analyzing."},
        {-3.0, "Video duration is invalid. Retry preparation before analyzing."},
    };
    for (const auto& c : cases) {
        video.duration_seconds = c.duration;
        test::save(served.app(), video);
        // Quote refuses on the duration, while authorisation answers the missing-frames sentence
        // for the same record, so authorisation checks frames ahead of the duration.
        EXPECT_EQ(served.run("quote_video_analysis", {{"videoId", "v1"}}).text, c.expected);
        EXPECT_EQ(served.run("authorize_video_analysis", {{"videoId", "v1"}}).text,
                  "This video has no prepared analysis frames. Re-import it.");
    }
    // NaN cannot reach the file, but a record in memory can carry it.
    video.duration_seconds = std::nan("");
    // NaN gets the same invalid sentence as zero and negative durations.
    EXPECT_EQ(validated_video_duration(video).error(), "Video duration is invalid. Retry preparation before analyzing.");
    EXPECT_EQ(served.run("quote_video_analysis", {{"videoId", "nope"}}).text, "Video not found");
    // The argument key is checked by its exact name; video_id is not accepted in place of videoId.
    EXPECT_EQ(served.run("quote_video_analysis", {{"video_id", "v1"}}).text,
              "command quote_video_analysis missing required key videoId");
    // With the session secret removed, even an unknown video answers kNoSession, so the session is
    // checked before the video is looked up.
    ASSERT_TRUE(served.account.fake.secrets.remove("Kelvaro", "desktop-session").has_value());
    EXPECT_EQ(served.run("quote_video_analysis", {{"videoId", "nope"}}).text, kNoSession);
    EXPECT_TRUE(served.service->requests().empty());
}

// A successful authorisation sends a fresh v4 request id, stores it with the payment source and
// moves the record to transcribing.
TEST(VideoAnalysisAuthorize, opens_the_request_and_moves_the_record_to_transcribing) {
    ServedAccount served;
    prepared_video(served);  // never quoted: authorised at its current duration
    served.service->script("POST", "/usage/authorize.php",
                           ScriptedReply::json(200, {{"ok", true}, {"authorization", {{"payment_source", "credits"}, {"z", 1}}}}));
    auto authorized = served.run("authorize_video_analysis", {{"videoId", "v1"}});
    ASSERT_TRUE(authorized.ok) << authorized.text;
    auto stored = test::stored_video(served.app(), "v1");
    ASSERT_TRUE(stored.analysis_request_uuid.has_value());
    const std::string uuid = *stored.analysis_request_uuid;
    EXPECT_TRUE(test::is_uuid_v4(uuid)) << uuid;
    // The body carries the app version and the new request id; the duration is the current 12.5
    // because nothing was quoted.
    EXPECT_EQ(served.service->requests().at(0).body,
              R"({"app_version":"0.2.3","operation_type":"video_analysis","pricing_metadata":{"duration_seconds":12.5},)"
              R"("request_uuid":")" + uuid + R"("})");
    EXPECT_EQ(authorized.text, R"({"authorization":{"payment_source":"credits","z":1},"ok":true,"request_uuid":")" + uuid + R"("})");
    EXPECT_EQ(stored.status, "transcribing");
    EXPECT_EQ(stored.analysis_payment_source, "credits");
    // No job id or error is left on the record after a successful authorisation.
    EXPECT_FALSE(stored.analysis_job_uuid || stored.analysis_error);

    // Replies without a usable payment source still succeed: the answer shows authorization as it
    // came, or null, and no source is stored.
    struct Case {
        const char* name;
        nlohmann::json reply;
        const char* answer_authorization;
    } cases[] = {
        {"no authorization member", {{"ok", true}}, "null"},
        {"a payment source that is a number", {{"authorization", {{"payment_source", 5}}}}, R"({"payment_source":5})"},
    };
    for (const auto& c : cases) {
        served.service->script("POST", "/usage/authorize.php", ScriptedReply::json(200, c.reply));
        auto again = served.run("authorize_video_analysis", {{"videoId", "v1"}});
        ASSERT_TRUE(again.ok) << c.name;
        EXPECT_TRUE(again.text.starts_with(std::string(R"({"authorization":)") + c.answer_authorization + R"(,"ok":true,)"))
            << c.name << ": " << again.text;
        auto record = test::stored_video(served.app(), "v1");
        EXPECT_EQ(record.status, "transcribing") << c.name;
        EXPECT_FALSE(record.analysis_payment_source.has_value()) << c.name;
        // Each call draws a new request id, even when the record already has one and is
        // transcribing.
        EXPECT_NE(record.analysis_request_uuid, uuid) << c.name;  // a new request every time
    }
}

// A refusal puts the record back where analysis started: ready, or tessary_ready when a Tessary is
// already stored.
TEST(VideoAnalysisAuthorize, a_refused_authorisation_goes_back_to_ready_or_tessary_ready) {
    ServedAccount served;
    LocalVideo video = prepared_video(served);
    // An old job id is set so the test can show that a refusal clears it.
    video.analysis_job_uuid = "old-job";
    for (bool has_tessary : {false, true}) {
        if (has_tessary) video.tessary = nlohmann::json{{"hook", "x"}};
        test::save(served.app(), video);
        served.service->script("POST", "/usage/authorize.php",
                               ScriptedReply::json(409, {{"error", "video_duration_price_changed"}, {"message", "m"}}));
        auto refused = served.run("authorize_video_analysis", {{"videoId", "v1"}});
        ASSERT_FALSE(refused.ok);
        auto stored = test::stored_video(served.app(), "v1");
        EXPECT_EQ(stored.status, has_tessary ? "tessary_ready" : "ready");
        // The stored error is the exact sentence the command answered.
        EXPECT_EQ(stored.analysis_error, refused.text);
        // The request id drawn for the refused attempt stays on the record.
        EXPECT_TRUE(stored.analysis_request_uuid.has_value());
        EXPECT_FALSE(stored.analysis_job_uuid.has_value());
    }
}

// Each refused case must be refused before any request goes out and before the status leaves
// ready; accepted cases carry an empty expectation.
TEST(VideoAnalysisAuthorize, frames_and_duration_are_checked_before_anything_is_stored) {
    ServedAccount served;
    LocalVideo video = prepared_video(served);
    auto evidence = served.account.root() / "evidence" / "v1";
    auto outside = test::make_temp_dir("outside");
    test::make_jpeg(outside / "f.jpg");
    // A file of exactly kAnalysisFrameMaxBytes passes and one byte more is refused; neither file
    // holds an image, and the accepted one still passes.
    write_file(evidence / "exact.jpg", std::string(kAnalysisFrameMaxBytes, 'x'));
    write_file(evidence / "large.jpg", std::string(kAnalysisFrameMaxBytes + 1, 'x'));

    auto with_frame = [&](nlohmann::json frame) {
        LocalVideo v = video;
        v.frames = {std::move(frame)};
        return v;
    };
    // Here the stored price differs from the 12.5-second duration by about 0.0011 s, which is
    // refused; below it differs by about 0.001 s, which passes.
    LocalVideo repriced = video;
    repriced.analysis_pricing_duration_seconds = 12.4989;
    LocalVideo within = video;
    within.analysis_pricing_duration_seconds = 12.501;
    struct Case {
        const char* name;
        LocalVideo video;
        std::string expected;  // empty: accepted
    } cases[] = {
        {"a frame that is not an object", with_frame(nullptr), "Prepared frame path is missing."},
        {"frame without path", with_frame({{"time_seconds", 1}}), "Prepared frame path is missing."},
        {"missing frame", with_frame({{"path", (evidence / "gone.jpg").string()}}),
         "Prepared frame is missing: No such file or directory (os error 2)"},
        {"frame outside the account", with_frame({{"path", (outside / "f.jpg").string()}}), "Invalid prepared frame path."},
        {"frame of exactly the limit", with_frame({{"path", (evidence / "exact.jpg").string()}}), ""},
        {"frame one byte over", with_frame({{"path", (evidence / "large.jpg").string()}}),
         "A prepared frame exceeds the allowed size."},
        {"duration changed after pricing", repriced,
         "Video duration changed after pricing. Request a new quote and try again."},
        {"duration within the tolerance", within, ""},
    };
    for (auto& c : cases) {
        // Status is reset to ready before each run, so a refusal can be seen to leave it there.
        c.video.status = "ready";
        test::save(served.app(), c.video);
        // Cleared so that the no-request check covers only this case.
        served.service->clear_requests();
        auto outcome = served.run("authorize_video_analysis", {{"videoId", "v1"}});
        // An accepted run maps to the empty string, matching the empty expectation.
        EXPECT_EQ(outcome.ok ? "" : outcome.text, c.expected) << c.name;
        if (!c.expected.empty()) {
            EXPECT_TRUE(served.service->requests().empty()) << c.name;
            EXPECT_EQ(test::stored_video(served.app(), "v1").status, "ready") << c.name;
        }
    }
    // An emptied frame list gets the same sentence as a record that never had frames.
    LocalVideo empty = video;
    empty.frames.clear();
    test::save(served.app(), empty);
    EXPECT_EQ(served.run("authorize_video_analysis", {{"videoId", "v1"}}).text,
              "This video has no prepared analysis frames. Re-import it.");

    // A frame without a usable time is sent at 0.
    auto frames = collect_analysis_frames(served.app(), with_frame({{"path", (evidence / "exact.jpg").string()}, {"time_seconds", "2"}}));
    ASSERT_TRUE(frames.has_value());
    EXPECT_EQ((*frames)[0]["time_seconds"], 0.0);
}

// The transcription upload, byte for byte, against a listener that shows the raw request.
TEST(VideoAnalysisTranscribe, uploads_the_audio_as_multipart_and_stores_creating_job) {
    // The listener answers at once; only the recorded bytes of the request matter here.
    test::RawService raw([](const test::RawRequest&) {
        return test::RawService::json_reply(200, R"({"ok":true,"transcript":{"text":"hi"}})");
    });
    test::SignedInApp account(true, raw.base_url());
    // The token is stored under the secret the commands read, so the upload carries it as a bearer
    // token.
    ASSERT_TRUE(account.fake.secrets.write("Kelvaro", "desktop-session", test::kToken).has_value());
    LocalVideo video = test::sample_video("v1");
    video.status = "transcribing";
    video.analysis_request_uuid = "req-1";
    test::save(account.app(), video);
    auto audio = account.root() / "evidence" / "v1" / "analysis_audio.wav";
    test::make_wav(audio);

    // Run straight through video_commands, since this account points at the raw listener rather
    // than at the service double.
    auto outcome = test::run_command(video_commands(), account.app(), "transcribe_video_audio",
                                     {{"videoId", "v1"}, {"requestUuid", "req-1"}, {"audioPath", audio.string()}});
    ASSERT_TRUE(outcome.ok) << outcome.text;
    EXPECT_EQ(outcome.text, R"({"ok":true,"transcript":{"text":"hi"}})");
    auto requests = raw.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.request_line(), "POST /api/analysis/transcribe.php HTTP/1.1");
    EXPECT_NE(request.head.find(std::string("\r\nAuthorization: Bearer ") + test::kToken + "\r\n"), std::string::npos);
    const std::string type_line = "\r\nContent-Type: multipart/form-data; boundary=";
    auto at = request.head.find(type_line);
    ASSERT_NE(at, std::string::npos) << request.head;
    at += type_line.size();
    // The boundary is read from the header, so the body can be compared byte for byte without
    // knowing how the boundary was chosen.
    const std::string b = request.head.substr(at, request.head.find("\r\n", at) - at);
    ASSERT_FALSE(b.empty());
    // The form sends request_uuid first, then the audio under the fixed filename kelvaro-audio.wav
    // as audio/wav, and ends with the closing delimiter and a CRLF.
    EXPECT_EQ(request.body, "--" + b + "\r\nContent-Disposition: form-data; name=\"request_uuid\"\r\n\r\nreq-1\r\n--" + b +
                                "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"kelvaro-audio.wav\"\r\n"
                                "Content-Type: audio/wav\r\n\r\n" + read_file(audio) + "\r\n--" + b + "--\r\n");
    auto stored = test::stored_video(account.app(), "v1");
    // A successful upload moves the record on to creating_job.
    EXPECT_EQ(stored.status, "creating_job");
    EXPECT_FALSE(stored.analysis_error.has_value());
    // The upload does not delete the audio; remove_analysis_audio does that as a separate command.
    EXPECT_TRUE(std::filesystem::exists(audio));
}

// Only error replies from the service move the record to analysis_failed and store the sentence;
// local refusals, non-JSON replies and dropped connections leave it transcribing with no error.
TEST(VideoAnalysisTranscribe, replies_and_refusals_map_to_their_sentences) {
    ServedAccount served;
    auto evidence = served.account.root() / "evidence" / "v1";
    test::make_wav(evidence / "analysis_audio.wav");
    // Any file under the account root is accepted, not only files in the evidence folder.
    write_file(served.account.root() / "elsewhere" / "speech.wav", "RIFF");
    write_file(evidence / "empty.wav", "");
    // 24,000,000 bytes are accepted and 24,000,001 are refused; this is the limit the sentence
    // calls 24 MB.
    write_file(evidence / "exact.wav", std::string(24'000'000, 'w'));
    write_file(evidence / "large.wav", std::string(24'000'001, 'w'));
    auto outside = test::make_temp_dir("outside");
    write_file(outside / "a.wav", "RIFF");
    // A link inside the evidence folder that leads outside the account is refused, so the path is
    // judged after links are followed.
    std::filesystem::create_symlink(outside / "a.wav", evidence / "link.wav");
    const auto wav = (evidence / "analysis_audio.wav").string();

    // An error code has its underscores turned into spaces and its message ignored; a 402 here is
    // only a code, with no credit prefix; a code that is not text falls back to Transcription
    // failed.
    struct Case {
        const char* name;
        std::optional<ScriptedReply> reply;
        std::string audio;
        std::string request_uuid;
        std::string expected;  // the answer or the error
        std::string status;    // the record's status afterwards
        std::optional<std::string> analysis_error;
    } cases[] = {
        {"accepted", ScriptedReply::json(200, {{"ok", true}}), wav, "req-1", R"({"ok":true})", "creating_job", std::nullopt},
        {"elsewhere in the account", ScriptedReply::json(200, {{"ok", true}}),
         (served.account.root() / "elsewhere" / "speech.wav").string(), "req-1", R"({"ok":true})", "creating_job", std::nullopt},
        {"exactly 24,000,000 bytes", ScriptedReply::json(200, {{"ok", true}}), (evidence / "exact.wav").string(), "req-1",
         R"({"ok":true})", "creating_job", std::nullopt},
        {"error code with underscores", ScriptedReply::json(422, {{"error", "audio_too_quiet"}, {"message", "ignored"}}), wav,
         "req-1", "audio too quiet", "analysis_failed", "audio too quiet"},
        {"credit shortage is only a code here", ScriptedReply::json(402, {{"error", "insufficient_credits"}}), wav, "req-1",
         "insufficient credits", "analysis_failed", "insufficient credits"},
        {"error reply without a text error", ScriptedReply::json(500, {{"error", 7}, {"message", "m"}}), wav, "req-1",
         "Transcription failed", "analysis_failed", "Transcription failed"},
        {"2xx that is not JSON", ScriptedReply::text(200, "<html>busy</html>"), wav, "req-1",
         "HTTP 200 OK: <html>busy</html>", "transcribing", std::nullopt},
        {"no reply", ScriptedReply::dropped(), wav, "req-1", "Transcription network error: ", "transcribing", std::nullopt},
        {"request id differs in letter case", std::nullopt, wav, "REQ-1", "Analysis request does not match this video.",
         "transcribing", std::nullopt},
        {"empty audio", std::nullopt, (evidence / "empty.wav").string(), "req-1", "Prepared audio is empty.", "transcribing",
         std::nullopt},
        {"one byte over", std::nullopt, (evidence / "large.wav").string(), "req-1",
         "Prepared audio exceeds the 24 MB Kelvaro limit.", "transcribing", std::nullopt},
        {"a link that leads outside", std::nullopt, (evidence / "link.wav").string(), "req-1",
         "Invalid prepared audio path.", "transcribing", std::nullopt},
        {"missing audio", std::nullopt, (evidence / "gone.wav").string(), "req-1",
         "Prepared audio is missing: No such file or directory (os error 2)", "transcribing", std::nullopt},
    };
    // Rows without a scripted reply are refused before the upload, so they expect no request at
    // all.
    for (const auto& c : cases) {
        LocalVideo video = test::sample_video("v1");
        video.status = "transcribing";
        video.analysis_request_uuid = "req-1";
        test::save(served.app(), video);
        served.service->clear_requests();
        if (c.reply) served.service->script("POST", "/analysis/transcribe.php", *c.reply);
        auto outcome = served.run("transcribe_video_audio",
                                  {{"videoId", "v1"}, {"requestUuid", c.request_uuid}, {"audioPath", c.audio}});
        // Compared as a prefix, because the network-error sentence ends with detail from the
        // failed call.
        EXPECT_TRUE(outcome.text.starts_with(c.expected)) << c.name << ": " << outcome.text;
        EXPECT_EQ(served.service->requests().size(), c.reply ? 1u : 0u) << c.name;
        auto stored = test::stored_video(served.app(), "v1");
        EXPECT_EQ(stored.status, c.status) << c.name;
        EXPECT_EQ(stored.analysis_error, c.analysis_error) << c.name;
    }
}

// Creation sends the frames and metadata under the stored request id, then moves the record to
// analyzing with the job id the service returns.
TEST(VideoAnalysisCreate, sends_the_evidence_and_stores_the_job) {
    ServedAccount served;
    LocalVideo video = prepared_video(served);
    video.analysis_request_uuid = "req-1";
    video.analysis_pricing_duration_seconds = 12.0;  // priced before the duration changed
    // A missing width and codec are sent as JSON null, not left out.
    video.width.reset();
    video.codec.reset();
    video.status = "transcribing";
    test::save(served.app(), video);

    auto created = served.run("create_video_analysis", {{"videoId", "v1"}});
    ASSERT_TRUE(created.ok) << created.text;
    EXPECT_EQ(created.text, R"({"job":{"job_uuid":"job-req-1","status":"queued"},"ok":true})");
    auto request = served.service->requests().at(0);
    EXPECT_EQ(request.path, "/api/analysis/create.php");
    // duration_seconds is the priced 12.0, not the current 12.5, and creation succeeds despite a
    // gap that authorisation would refuse; times and shot boundaries go out as floats, so 0 is
    // sent as 0.0.
    EXPECT_EQ(request.body, R"({"app_version":"0.2.3","frames":[{"image_data_url":")" + jpeg_url(video.frames[0]["path"].get<std::string>()) +
                                R"(","time_seconds":0.0},{"image_data_url":")" + jpeg_url(video.frames[1]["path"].get<std::string>()) +
                                R"(","time_seconds":1.5}],"request_uuid":"req-1","video_metadata":{"codec":null,)"
                                R"("duration_seconds":12.0,"file_size_bytes":4096,"filename":"clip.mp4","fps":10.0,)"
                                R"("height":120,"shot_boundaries":[0.0,1.5],"width":null}})");
    auto stored = test::stored_video(served.app(), "v1");
    EXPECT_EQ(stored.status, "analyzing");
    EXPECT_EQ(stored.analysis_job_uuid, "job-req-1");

    // A reply without a job id ends at creating_job rather than back at transcribing; an empty id
    // is kept as given; a credit shortage fails the record and stores the credit sentence as its
    // error.
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string expected;
        std::string status;
        std::optional<std::string> job_uuid;
    } cases[] = {
        {"no job id", ScriptedReply::json(200, {{"job", {{"status", "queued"}}}}), "Analysis job UUID missing", "creating_job",
         std::nullopt},
        {"an empty job id is kept", ScriptedReply::json(200, {{"job", {{"job_uuid", ""}}}}),
         R"({"job":{"job_uuid":""},"ok":true})", "analyzing", ""},
        {"a credit shortage", ScriptedReply::json(402, {{"error", "insufficient_credits"}}),
         "KV_INSUFFICIENT_CREDITS::Insufficient AI credits.", "analysis_failed", std::nullopt},
    };
    for (const auto& c : cases) {
        // Each row starts from the same transcribing record, with request id req-1.
        test::save(served.app(), video);
        served.service->script("POST", "/analysis/create.php", c.reply);
        auto outcome = served.run("create_video_analysis", {{"videoId", "v1"}});
        EXPECT_EQ(outcome.text, c.expected) << c.name;
        auto record = test::stored_video(served.app(), "v1");
        EXPECT_EQ(record.status, c.status) << c.name;
        EXPECT_EQ(record.analysis_job_uuid, c.job_uuid) << c.name;
        if (c.status == "analysis_failed") {
            EXPECT_EQ(record.analysis_error, c.expected);
        }
    }

    served.service->clear_requests();
    LocalVideo unauthorised = video;
    unauthorised.analysis_request_uuid.reset();
    test::save(served.app(), unauthorised);
    // Without a request id, creation is refused before the service is asked.
    EXPECT_EQ(served.run("create_video_analysis", {{"videoId", "v1"}}).text, "Analysis authorization is missing.");
    LocalVideo unquoted = video;
    unquoted.analysis_pricing_duration_seconds.reset();
    test::save(served.app(), unquoted);
    // Without a stored price, creation is refused as well; neither refusal sends a request or
    // changes the status.
    EXPECT_EQ(served.run("create_video_analysis", {{"videoId", "v1"}}).text,
              "Analysis price quote is missing. Request a new quote and try again.");
    EXPECT_EQ(test::stored_video(served.app(), "v1").status, "transcribing");
    EXPECT_TRUE(served.service->requests().empty());
}

// Sync asks for the job's status, and on completed also for its result; queued and processing move
// the record to analyzing, failed moves it to analysis_failed, and any other word leaves it as it
// was.
TEST(VideoAnalysisSync, follows_the_job_to_its_tessary) {
    ServedAccount served;
    // Query values are form-encoded: the job id job 1/a goes out as job+1%2Fa, and the request id
    // req é goes out as req+%C3%A9.
    struct Case {
        const char* name;
        std::optional<std::string> job_uuid;
        std::vector<std::pair<std::string, ScriptedReply>> replies;  // path, reply in order
        std::vector<std::string> queries;
        std::string status;
        // A failed job keeps an empty message as its error, while a message that is not text
        // becomes Analysis failed.
        std::optional<std::string> error;
        // Without a job id, or with an empty one, the job is looked up by request id, and the id
        // found is stored even when its status is not text.
        std::optional<std::string> stored_job_uuid;
        // A completed result without a tessary member still reaches tessary_ready, with no Tessary
        // stored.
        std::optional<nlohmann::json> tessary;
    } cases[] = {
        {"queued", "job 1/a", {{"/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "queued"}}}})}},
         {"job_uuid=job+1%2Fa"}, "analyzing", "old", "job 1/a", std::nullopt},
        {"processing", "j", {{"/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "processing"}}}})}},
         {"job_uuid=j"}, "analyzing", "old", "j", std::nullopt},
        {"failed with a message", "j",
         {{"/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "failed"}, {"error_message", ""}}}})}},
         {"job_uuid=j"}, "analysis_failed", "", "j", std::nullopt},
        {"failed without a message", "j",
         {{"/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "failed"}, {"error_message", 3}}}})}},
         {"job_uuid=j"}, "analysis_failed", "Analysis failed.", "j", std::nullopt},
        {"completed", "j",
         {{"/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "completed"}}}})},
          {"/analysis/result.php", ScriptedReply::json(200, {{"tessary", {{"hook", "h"}}}})}},
         {"job_uuid=j", "job_uuid=j"}, "tessary_ready", std::nullopt, "j", nlohmann::json{{"hook", "h"}}},
        {"completed without a tessary", "j",
         {{"/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "completed"}}}})},
          {"/analysis/result.php", ScriptedReply::json(200, {{"ok", true}})}},
         {"job_uuid=j", "job_uuid=j"}, "tessary_ready", std::nullopt, "j", std::nullopt},
        {"another word", "j", {{"/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "Completed"}}}})}},
         {"job_uuid=j"}, "creating_job", "old", "j", std::nullopt},
        {"recovered by request id", std::nullopt,
         {{"/analysis/status.php", ScriptedReply::json(200, {{"job", {{"job_uuid", "found"}, {"status", 5}}}})}},
         {"request_uuid=req+%C3%A9"}, "creating_job", "old", "found", std::nullopt},
        {"an empty job id also recovers", "",
         {{"/analysis/status.php", ScriptedReply::json(200, {{"job", {{"job_uuid", "found"}, {"status", "processing"}}}})}},
         {"request_uuid=req+%C3%A9"}, "analyzing", "old", "found", std::nullopt},
    };
    for (const auto& c : cases) {
        LocalVideo video = test::sample_video("v1");
        video.status = "creating_job";
        // An old error is set to show which outcomes clear it; among these rows, only completion
        // does.
        video.analysis_error = "old";
        // A request id with a space and a non-ASCII letter exercises the form encoding of the
        // fallback query.
        video.analysis_request_uuid = "req é";
        video.analysis_job_uuid = c.job_uuid;
        test::save(served.app(), video);
        served.service->clear_requests();
        for (const auto& [path, reply] : c.replies) served.service->script("GET", path, reply);

        auto synced = served.run("sync_video_analysis", {{"videoId", "v1"}});
        ASSERT_TRUE(synced.ok) << c.name << ": " << synced.text;
        auto stored = test::stored_video(served.app(), "v1");
        // The answer is the stored record in its compact form.
        EXPECT_EQ(synced.text, video_to_compact(stored)) << c.name;
        EXPECT_EQ(stored.status, c.status) << c.name;
        EXPECT_EQ(stored.analysis_error, c.error) << c.name;
        EXPECT_EQ(stored.analysis_job_uuid, c.stored_job_uuid) << c.name;
        EXPECT_EQ(stored.tessary, c.tessary) << c.name;
        // analyzed_at is set exactly when the record reaches tessary_ready.
        EXPECT_EQ(stored.analyzed_at.has_value(), c.status == "tessary_ready") << c.name;
        auto requests = served.service->requests();
        ASSERT_EQ(requests.size(), c.queries.size()) << c.name;
        // Both status and result are fetched as GETs, with the id in the query and no body.
        for (std::size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].method, "GET");
            EXPECT_EQ(requests[i].query, c.queries[i]) << c.name;
            EXPECT_TRUE(requests[i].body.empty());
        }
    }
}

// Failed syncs answer a sentence and write nothing to the library.
TEST(VideoAnalysisSync, failures_leave_the_record_as_it_was) {
    ServedAccount served;
    LocalVideo video = test::sample_video("v1");
    video.status = "analyzing";
    test::save(served.app(), video);
    // With no request id stored, the command refuses before any request is made.
    EXPECT_EQ(served.run("sync_video_analysis", {{"videoId", "v1"}}).text, "No analysis request exists for this video.");
    EXPECT_TRUE(served.service->requests().empty());

    video.analysis_request_uuid = "r";
    test::save(served.app(), video);
    served.service->script("GET", "/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "queued"}}}}));
    // Looking a job up by request id needs a job_uuid in the reply; without one, the record cannot
    // be recovered.
    EXPECT_EQ(served.run("sync_video_analysis", {{"videoId", "v1"}}).text, "Recovered analysis job UUID missing.");

    video.analysis_job_uuid = "j";
    test::save(served.app(), video);
    // The library file is captured once the job id is saved; the failures that follow must leave
    // it the same byte for byte.
    const std::string before = read_file(served.account.root() / "library.json");
    served.service->script("GET", "/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "completed"}}}}));
    // A completed status followed by a failed result fetch answers the error code, with spaces in
    // place of underscores.
    served.service->script("GET", "/analysis/result.php", ScriptedReply::json(404, {{"error", "job_not_found"}}));
    EXPECT_EQ(served.run("sync_video_analysis", {{"videoId", "v1"}}).text, "job not found");
    served.service->script("GET", "/analysis/status.php", ScriptedReply::dropped());
    // A dropped status request answers a sentence starting with Network error:, followed by
    // detail.
    EXPECT_TRUE(served.run("sync_video_analysis", {{"videoId", "v1"}}).text.starts_with("Network error: "));
    EXPECT_EQ(read_file(served.account.root() / "library.json"), before);
}

// The result reply holds the Tessary one level nearer the top than library.json keeps it: the
// deepest Tessary the library reads back is stored, and one level more (a reply at the reader's
// limit) is refused with nothing written, so the library stays readable with every record.
TEST(VideoAnalysisSync, a_tessary_deeper_than_the_library_reads_is_refused_unwritten) {
    ServedAccount served;
    // A second record shows that the library still reads back whole after either outcome.
    test::save(served.app(), test::sample_video("other"));
    struct Case {
        int reply_levels;  // of the whole reply text, its outer object counted
        bool stored;
    } cases[] = {{126, true}, {127, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply_levels);
        LocalVideo video = test::sample_video("v1");
        video.status = "analyzing";
        video.analysis_job_uuid = "j";
        test::save(served.app(), video);
        const std::string before = read_file(served.account.root() / "library.json");
        // One level is the reply's outer object, so the Tessary is one level shallower than the
        // reply.
        const int tessary_levels = c.reply_levels - 1;
        served.service->script("GET", "/analysis/status.php", ScriptedReply::json(200, {{"job", {{"status", "completed"}}}}));
        // Built as text of brackets: with 126 levels, the reply is {"tessary": followed by 125
        // opening and 125 closing brackets, then }.
        served.service->script("GET", "/analysis/result.php",
                               ScriptedReply::text(200, R"({"tessary":)" + std::string(tessary_levels, '[') +
                                                            std::string(tessary_levels, ']') + "}",
                                                   "application/json"));

        auto synced = served.run("sync_video_analysis", {{"videoId", "v1"}});
        if (c.stored) {
            ASSERT_TRUE(synced.ok) << synced.text;
        } else {
            // The refusal answers kTessaryTooDeepText and leaves library.json unchanged byte for
            // byte.
            EXPECT_EQ(synced.text, kTessaryTooDeepText);
            EXPECT_EQ(read_file(served.account.root() / "library.json"), before);
        }
        // Read back through the store: both records there, the Tessary whole or not at all.
        auto listed = test::run_command(library_commands(), served.app(), "list_local_videos", nlohmann::json::object());
        ASSERT_TRUE(listed.ok) << listed.text;
        auto videos = nlohmann::json::parse(listed.text);
        ASSERT_EQ(videos.size(), 2u);
        auto stored = test::stored_video(served.app(), "v1");
        EXPECT_EQ(stored.status, c.stored ? "tessary_ready" : "analyzing");
        // A stored Tessary keeps its full depth of 125; a refused one leaves none.
        EXPECT_EQ(stored.tessary ? json::nesting_depth(*stored.tessary) : 0, c.stored ? tessary_levels : 0);
    }
}

// The analysis stores re-read the record under the library lock after the service has answered:
// a save made while the call was in flight survives, and a record deleted meanwhile stays gone.
TEST(VideoAnalysisSync, a_save_or_delete_during_the_service_call_is_kept) {
    // The gate holds back the service's reply, so the test can act while the sync waits for it.
    test::Gate gate;
    test::RawService raw([&](const test::RawRequest&) {
        gate.wait();
        return test::RawService::json_reply(200, R"({"job":{"status":"processing"}})");
    });
    test::SignedInApp account(true, raw.base_url());
    ASSERT_TRUE(account.fake.secrets.write("Kelvaro", "desktop-session", test::kToken).has_value());
    LocalVideo video = test::sample_video("v1");
    video.status = "creating_job";
    video.analysis_job_uuid = "j";
    test::save(account.app(), video);
    test::save(account.app(), test::sample_video("v2"));

    Outcome synced;
    // The sync runs on its own thread and blocks inside the held reply.
    std::thread sync([&] { synced = test::run_command(video_commands(), account.app(), "sync_video_analysis", {{"videoId", "v1"}}); });
    // The listener records a request before calling the handler, so once a request is seen, the
    // sync is in flight.
    ASSERT_TRUE(raw.wait_for_requests(1));
    LocalVideo renamed = test::stored_video(account.app(), "v1");
    renamed.display_name = "Renamed while syncing";
    renamed.thumbnail_path = "/thumb.jpg";
    // A save through the library commands while the call is held, changing fields the sync does
    // not touch.
    auto saved = test::run_command(library_commands(), account.app(), "save_local_video",
                                   {{"video", nlohmann::json::parse(video_to_compact(renamed))}});
    ASSERT_TRUE(saved.ok) << saved.text;
    // The reply arrives only after the save, so the stored name and thumbnail show whether the
    // sync wrote an older copy over them.
    gate.open();
    sync.join();

    ASSERT_TRUE(synced.ok) << synced.text;
    auto stored = test::stored_video(account.app(), "v1");
    EXPECT_EQ(stored.display_name, "Renamed while syncing");
    EXPECT_EQ(stored.thumbnail_path, "/thumb.jpg");
    // The processing reply still moves the status to analyzing on the renamed record.
    EXPECT_EQ(stored.status, "analyzing");
    // The answer shows the merged record, not the copy read before the call.
    EXPECT_EQ(synced.text, video_to_compact(stored));

    // Deleted while the service was asked: the sync does not bring it back.
    test::Gate second_gate;
    // A fresh listener and account keep this second run apart from the first.
    test::RawService held([&](const test::RawRequest&) {
        second_gate.wait();
        return test::RawService::json_reply(200, R"({"job":{"status":"processing"}})");
    });
    test::SignedInApp other(true, held.base_url());
    ASSERT_TRUE(other.fake.secrets.write("Kelvaro", "desktop-session", test::kToken).has_value());
    test::save(other.app(), video);
    std::thread second([&] { synced = test::run_command(video_commands(), other.app(), "sync_video_analysis", {{"videoId", "v1"}}); });
    ASSERT_TRUE(held.wait_for_requests(1));
    // Deleted while the second reply is held.
    ASSERT_TRUE(test::run_command(video_commands(), other.app(), "delete_local_video", {{"videoId", "v1"}}).ok);
    second_gate.open();
    second.join();
    // The sync answers Video not found, and the library stays empty because this account never
    // held v2.
    EXPECT_EQ(synced.text, "Video not found");
    EXPECT_TRUE(load_library(other.app()).empty());
}

// Runs every step in order against the double: quote, authorise, transcribe, remove the audio,
// create the job and sync.
TEST(VideoAnalysis, the_double_carries_a_video_from_quote_to_tessary) {
    ServedAccount served;
    prepared_video(served);
    // Quoting first stores the price that creation later requires.
    ASSERT_TRUE(served.run("quote_video_analysis", {{"videoId", "v1"}}).ok);
    auto authorized = served.run("authorize_video_analysis", {{"videoId", "v1"}});
    ASSERT_TRUE(authorized.ok) << authorized.text;
    // The request id from the authorisation answer must be passed back to transcription, which
    // compares it with the record's.
    std::string request_uuid = nlohmann::json::parse(authorized.text)["request_uuid"];
    auto audio = served.run("ensure_evidence_directory", {{"videoId", "v1"}});
    // ensure_evidence_directory answers the folder path as a JSON string; the audio is written
    // inside that folder.
    std::filesystem::path wav = nlohmann::json::parse(audio.text).get<std::string>() + "/analysis_audio.wav";
    test::make_wav(wav);
    auto transcribed = served.run("transcribe_video_audio",
                                  {{"videoId", "v1"}, {"requestUuid", request_uuid}, {"audioPath", wav.string()}});
    ASSERT_TRUE(transcribed.ok) << transcribed.text;
    // Removing the audio after the upload answers removed true.
    EXPECT_EQ(served.run("remove_analysis_audio", {{"audioPath", wav.string()}}).text, R"({"ok":true,"removed":true})");
    ASSERT_TRUE(served.run("create_video_analysis", {{"videoId", "v1"}}).ok);
    auto synced = served.run("sync_video_analysis", {{"videoId", "v1"}});
    ASSERT_TRUE(synced.ok) << synced.text;
    auto record = nlohmann::json::parse(synced.text);
    EXPECT_EQ(record["status"], "tessary_ready");
    // The double answers its one complete Tessary for every job.
    EXPECT_EQ(record["tessary"]["summary"],
              "A presenter holds up a travel mug, shows it keeping coffee hot and asks viewers to try it.");
}

}  // namespace
}  // namespace kelvaro
