// The link, folder and image commands through the area's command table with the real argument
// readers, a signed-in account in a temporary folder and an opener that records what it was
// asked to open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "app/desktop/commands.h"
#include "app/desktop/links.h"
#include "library/store.h"
#include "support/signed_in_app.h"
#include "support/temp_home.h"
#include "util/base64.h"

namespace kelvaro {
namespace {

namespace stdfs = std::filesystem;
using test::Outcome;
using test::SignedInApp;

// Error texts that several tests compare whole.
constexpr const char* kNotApproved = "This external HTTPS link is not approved by Kelvaro.";
constexpr const char* kNoAccount = "Local account storage is not initialized. Sign in again.";

// Runs a command by name through the real command table, so argument reading and its error texts
// are part of every test.
Outcome run(const SignedInApp& fixture, std::string_view name, const nlohmann::json& payload) {
    return test::run_command(desktop_commands(), fixture.app(), name, payload);
}

// Everything the fixture's recording opener was asked to open so far, in order.
std::vector<std::string> opened(SignedInApp& fixture) { return fixture.fake.opener.opened(); }

// An answer that is a JSON string, decoded.
std::string text_answer(const Outcome& outcome) {
    // Fails the test but still returns an empty string when the command failed or answered
    // something other than a JSON string.
    EXPECT_TRUE(outcome.ok) << outcome.text;
    auto value = nlohmann::json::parse(outcome.text);
    EXPECT_TRUE(value.is_string()) << outcome.text;
    return value.is_string() ? value.get<std::string>() : std::string();
}

// The table holds exactly these eight names, in this order, and every one runs synchronously.
TEST(DesktopCommands, lists_the_eight_sync_commands) {
    std::vector<std::string> names;
    for (const auto& spec : desktop_commands()) {
        names.emplace_back(spec.name);
        EXPECT_EQ(spec.mode, Mode::sync) << spec.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"local_image_data_url", "open_app_data_folder", "open_downloads_folder",
                                               "open_external_url", "open_source_url", "open_video_folder",
                                               "open_video_library", "preview_upload_image"}));
}

// Only an https address whose lower-cased host is exactly an approved host opens; a trailing dot,
// an extra label, a look-alike name, an IP address, or a host inside the path, query or user
// information is refused.
TEST(OpenExternalUrl, opens_only_https_links_to_approved_hosts_in_their_checked_form) {
    struct {
        std::string url;
        const char* error;   // nullptr: opened
        std::string opened;  // what the opener receives: the parsed address's serialisation
    } cases[] = {
        {"https://www.heygen.com/pricing?x=1#top", nullptr, "https://www.heygen.com/pricing?x=1#top"},
        {"HTTPS://WWW.HEYGEN.COM/Pricing", nullptr, "https://www.heygen.com/Pricing"},  // compared lower-cased
        {"https://app.heygen.com:8443/x", nullptr, "https://app.heygen.com:8443/x"},    // the port is not looked at
        {"https://user:pw@arcads.ai/", nullptr, "https://user:pw@arcads.ai/"},          // nor user information
        {"  https://ai.invideo.io/  ", nullptr, "https://ai.invideo.io/"},              // the parser drops the spaces
        {"https://www.kelvaro.ai", nullptr, "https://www.kelvaro.ai/"},
        {"http://www.heygen.com/", kNotApproved, ""},
        {"https://www.heygen.com./", kNotApproved, ""},
        {"https://app.capcut.com/", kNotApproved, ""},
        {"https://a.www.heygen.com/", kNotApproved, ""},
        {"https://heygen.com.evil.example/", kNotApproved, ""},
        {"https://evilheygen.com/", kNotApproved, ""},
        {"https://evil.example/www.heygen.com", kNotApproved, ""},
        {"https://evil.example/?next=https://www.heygen.com", kNotApproved, ""},
        {"https://www.heygen.com@evil.example/", kNotApproved, ""},
        {"https://93.184.216.34/", kNotApproved, ""},
        {"https://[::1]/", kNotApproved, ""},
        {"ftp://heygen.com/", kNotApproved, ""},
        {"www.heygen.com", "Invalid URL", ""},
        {"https://", "Invalid URL", ""},
        {"", "Invalid URL", ""},
    };
    // A fresh fixture for each case keeps the opener's record limited to that case.
    for (const auto& c : cases) {
        SignedInApp fixture;
        auto outcome = run(fixture, "open_external_url", {{"url", c.url}});
        if (c.error) {
            EXPECT_FALSE(outcome.ok) << c.url;
            EXPECT_EQ(outcome.text, c.error) << c.url;
            // A refused link never reaches the opener.
            EXPECT_TRUE(opened(fixture).empty()) << c.url;
        } else {
            EXPECT_TRUE(outcome.ok) << c.url << ": " << outcome.text;
            // Success answers the JSON null, and the opener gets the parsed serialisation, not the
            // text as sent.
            EXPECT_EQ(outcome.text, "null") << c.url;
            EXPECT_EQ(opened(fixture), std::vector<std::string>{c.opened}) << c.url;
        }
    }
}

// The approved list holds sixteen entries, and each opens as a bare https root address.
TEST(OpenExternalUrl, approves_sixteen_hosts_of_six_sites) {
    EXPECT_EQ(approved_link_hosts.size(), 16u);
    for (auto host : approved_link_hosts) {
        SignedInApp fixture;
        std::string url = "https://" + std::string(host) + "/";
        auto outcome = run(fixture, "open_external_url", {{"url", url}});
        EXPECT_TRUE(outcome.ok) << url << ": " << outcome.text;
    }
}

// Any host passes, a loopback address with a port included; only the scheme and whether the text
// parses decide.
TEST(OpenSourceUrl, opens_http_and_https_addresses_in_their_checked_form) {
    struct {
        std::string url;
        const char* error;   // nullptr: opened
        std::string opened;  // what the opener receives
    } cases[] = {
        {"https://www.tiktok.com/@someone/video/123", nullptr, "https://www.tiktok.com/@someone/video/123"},
        {"HTTP://Example.COM", nullptr, "http://example.com/"},
        {" https://example.com/a b ", nullptr, "https://example.com/a%20b"},
        {"https://127.0.0.1:8080/x", nullptr, "https://127.0.0.1:8080/x"},
        {"ftp://files.example.com/clip.mp4", "Only HTTP or HTTPS source URLs may be opened.", ""},
        {"file:///etc/passwd", "Only HTTP or HTTPS source URLs may be opened.", ""},
        {"mailto:someone@example.com", "Only HTTP or HTTPS source URLs may be opened.", ""},
        {"javascript:alert(1)", "Only HTTP or HTTPS source URLs may be opened.", ""},
        {"example.com/video", "Invalid source URL", ""},
        {"https://", "Invalid source URL", ""},
        {"https://exa mple.com/", "Invalid source URL", ""},
    };
    for (const auto& c : cases) {
        SignedInApp fixture;
        auto outcome = run(fixture, "open_source_url", {{"url", c.url}});
        if (c.error) {
            EXPECT_EQ(outcome.text, c.error) << c.url;
            EXPECT_FALSE(outcome.ok) << c.url;
            EXPECT_TRUE(opened(fixture).empty()) << c.url;
        } else {
            EXPECT_EQ(outcome.text, "null") << c.url;
            EXPECT_EQ(opened(fixture), std::vector<std::string>{c.opened}) << c.url;
        }
    }
}

// The opener's own error text becomes the command's error unchanged.
TEST(OpenSourceUrl, passes_the_openers_failure_through) {
    SignedInApp fixture;
    fixture.fake.opener.fail_with("No application is registered as handling this file");
    auto outcome = run(fixture, "open_source_url", {{"url", "https://example.com/"}});
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.text, "No application is registered as handling this file");
}

// The argument reader reports payload faults, and the command body never runs, so nothing opens;
// key names are case-sensitive and an array counts as lacking the key.
TEST(LinkCommands, refuse_bad_arguments_before_running) {
    struct {
        nlohmann::json payload;
        const char* error;
    } cases[] = {
        {{{"URL", "https://www.heygen.com/"}}, "command open_external_url missing required key url"},
        {{{"url", 5}}, "invalid args `url` for command `open_external_url`: invalid type: integer `5`, expected a string"},
        {{{"url", nullptr}}, "invalid args `url` for command `open_external_url`: invalid type: null, expected a string"},
        {nlohmann::json::array({"https://www.heygen.com/"}), "command open_external_url missing required key url"},
    };
    for (const auto& c : cases) {
        SignedInApp fixture;
        auto outcome = run(fixture, "open_external_url", c.payload);
        EXPECT_FALSE(outcome.ok) << c.payload.dump();
        EXPECT_EQ(outcome.text, c.error) << c.payload.dump();
        EXPECT_TRUE(opened(fixture).empty());
    }
}

// The three commands take no arguments, make their folder when it is missing, and open it.
TEST(FolderCommands, open_the_accounts_folders_and_create_them_when_missing) {
    SignedInApp fixture;
    auto root = fixture.root();
    ASSERT_FALSE(stdfs::exists(root / "videos"));
    // Any payload runs the commands without arguments.
    for (const auto& payload : {nlohmann::json::object(), nlohmann::json::array({1}), nlohmann::json("x")}) {
        EXPECT_EQ(run(fixture, "open_video_library", payload).text, "null");
        EXPECT_EQ(run(fixture, "open_app_data_folder", payload).text, "null");
        EXPECT_EQ(run(fixture, "open_downloads_folder", payload).text, "null");
    }
    // The videos folder did not exist before the loop, so the first open_video_library created it.
    EXPECT_TRUE(stdfs::is_directory(root / "videos"));
    auto downloads = *fixture.fake.paths.downloads_dir();
    EXPECT_TRUE(stdfs::is_directory(downloads));
    auto seen = opened(fixture);
    // Nine opens: three payloads times three commands, recorded in each round as videos, account
    // root, downloads.
    ASSERT_EQ(seen.size(), 9u);
    for (std::size_t i = 0; i < seen.size(); i += 3) {
        EXPECT_EQ(seen[i], (root / "videos").string());
        EXPECT_EQ(seen[i + 1], root.string());
        EXPECT_EQ(seen[i + 2], downloads.string());
    }
}

// Without an account, open_video_folder reports Video not found rather than the account message,
// and open_downloads_folder still succeeds.
TEST(FolderCommands, need_a_signed_in_account_except_for_downloads) {
    SignedInApp fixture(false);
    EXPECT_EQ(run(fixture, "open_app_data_folder", {}).text, kNoAccount);
    EXPECT_EQ(run(fixture, "open_video_library", {}).text, kNoAccount);
    EXPECT_EQ(run(fixture, "open_video_folder", {{"videoId", "v1"}}).text, "Video not found");
    EXPECT_TRUE(opened(fixture).empty());
    EXPECT_EQ(run(fixture, "open_downloads_folder", {}).text, "null");
}

// A regular file where a folder belongs makes creating it fail; the system's message is returned
// and nothing opens.
TEST(FolderCommands, report_the_system_message_when_a_folder_cannot_be_made) {
    SignedInApp fixture;
    auto downloads = *fixture.fake.paths.downloads_dir();
    test::write_file(downloads, "a file where the folder belongs");
    test::write_file(fixture.root() / "videos", "a file where the folder belongs");
    EXPECT_EQ(run(fixture, "open_downloads_folder", {}).text, "File exists (os error 17)");
    EXPECT_EQ(run(fixture, "open_video_library", {}).text, "File exists (os error 17)");
    EXPECT_TRUE(opened(fixture).empty());
}

// Opens the folder part of the stored path as written; an empty path or the root has no usable
// parent and fails.
TEST(OpenVideoFolder, opens_the_parent_of_the_stored_copy) {
    SignedInApp fixture;
    auto root = fixture.root();
    struct {
        const char* id;
        std::string stored_path;
        std::string expected;  // what is opened, or the error text
        bool ok;
    } cases[] = {
        {"v1", (root / "videos" / "v1.mp4").string(), (root / "videos").string(), true},
        {"v2", "/elsewhere/gone/clip.mp4", "/elsewhere/gone", true},  // neither existence nor place is tested
        {"v3", "", "Folder not found", false},
        {"v4", "/", "Folder not found", false},
    };
    // All four videos are stored before any command runs.
    for (const auto& c : cases) {
        LocalVideo video;
        video.video_id = c.id;
        video.stored_path = c.stored_path;
        video.status = "ready";
        ASSERT_TRUE(upsert_local_video(fixture.app(), video));
    }
    for (const auto& c : cases) {
        // The count before each run shows whether that case added exactly one open.
        auto before = opened(fixture).size();
        auto outcome = run(fixture, "open_video_folder", {{"videoId", c.id}});
        EXPECT_EQ(outcome.ok, c.ok) << c.id << ": " << outcome.text;
        if (c.ok) {
            ASSERT_EQ(opened(fixture).size(), before + 1) << c.id;
            EXPECT_EQ(opened(fixture).back(), c.expected) << c.id;
        } else {
            EXPECT_EQ(outcome.text, c.expected) << c.id;
            EXPECT_EQ(opened(fixture).size(), before) << c.id;
        }
    }
    // An unknown id is refused by the command, and the snake_case key by the argument reader.
    EXPECT_EQ(run(fixture, "open_video_folder", {{"videoId", "missing"}}).text, "Video not found");
    EXPECT_EQ(run(fixture, "open_video_folder", {{"video_id", "v1"}}).text,
              "command open_video_folder missing required key videoId");
}

// The MIME type follows the last extension, compared case-insensitively; a name with no extension,
// an unknown one such as .gif, or only a leading dot as in .png gets image/jpeg.
TEST(LocalImageDataUrl, serves_files_inside_the_account_folder_by_extension) {
    SignedInApp fixture;
    auto root = fixture.root();
    const std::string content = "\x89PNG\r\n\x1A\n-not-really-a-png";
    struct {
        const char* name;
        const char* mime;
    } cases[] = {
        {"images/Pic.PNG", "image/png"},     {"images/pic.png", "image/png"},   {"images/p.WebP", "image/webp"},
        {"images/p.jpeg", "image/jpeg"},     {"images/p.gif", "image/jpeg"},    {"images/noextension", "image/jpeg"},
        {"images/.png", "image/jpeg"},       {"images/a.b.png", "image/png"},   {"images/png", "image/jpeg"},
    };
    for (const auto& c : cases) {
        // Every file holds the same PNG-like bytes, so the type comes only from the name, never
        // from the content.
        test::write_file(root / c.name, content);
        auto url = text_answer(run(fixture, "local_image_data_url", {{"path", (root / c.name).string()}}));
        EXPECT_EQ(url, std::string("data:") + c.mime + ";base64," + base64::encode(content)) << c.name;
    }
    // Three bytes encode to four base64 characters with no padding, which gives the /9j/ below.
    test::write_file(root / "tiny.jpg", "\xFF\xD8\xFF");
    EXPECT_EQ(text_answer(run(fixture, "local_image_data_url", {{"path", (root / "tiny.jpg").string()}})),
              "data:image/jpeg;base64,/9j/");
    // A path written with ".." that resolves inside the root passes.
    EXPECT_TRUE(run(fixture, "local_image_data_url", {{"path", (root / "images" / ".." / "tiny.jpg").string()}}).ok);
}

// Paths are judged after .. and symbolic links are resolved, against the account root.
TEST(LocalImageDataUrl, refuses_paths_outside_the_account_folder) {
    SignedInApp fixture;
    auto root = fixture.root();
    // A sibling whose name begins with the root's name must still count as outside.
    auto sibling = stdfs::path(root.string() + "-other");
    test::write_file(sibling / "a.png", "x");
    test::write_file(root.parent_path() / "outside.png", "x");
    // A link inside the root that leads outside it.
    stdfs::create_symlink(root.parent_path() / "outside.png", root / "link.png");
    test::write_file(root / "inside.png", "x");
    // A link outside the root that leads to a file inside it.
    stdfs::create_symlink(root / "inside.png", root.parent_path() / "link-in.png");

    struct {
        stdfs::path path;
        const char* error;
    } cases[] = {
        {sibling / "a.png", "Invalid local image path."},
        {root.parent_path() / "outside.png", "Invalid local image path."},
        {root / ".." / "outside.png", "Invalid local image path."},
        {root / "link.png", "Invalid local image path."},
        {root / "missing.png", "No such file or directory (os error 2)"},
        {root, "Is a directory (os error 21)"},  // the root itself is inside; reading it fails
    };
    // A path outside the root fails with one fixed message; a path inside that cannot be read
    // reports the system's message.
    for (const auto& c : cases) {
        auto outcome = run(fixture, "local_image_data_url", {{"path", c.path.string()}});
        EXPECT_FALSE(outcome.ok) << c.path;
        EXPECT_EQ(outcome.text, c.error) << c.path;
    }
    // A link outside that leads into the root is judged by where it leads.
    EXPECT_TRUE(run(fixture, "local_image_data_url", {{"path", (root.parent_path() / "link-in.png").string()}}).ok);
}

// The account check comes first: a path that does not exist still yields the account message.
TEST(LocalImageDataUrl, needs_a_signed_in_account_before_the_path_is_looked_at) {
    SignedInApp fixture(false);
    EXPECT_EQ(run(fixture, "local_image_data_url", {{"path", "/does/not/exist.png"}}).text, kNoAccount);
}

// The type comes from the leading bytes, and a file of exactly 5 MiB (5242880 bytes) is still
// accepted.
TEST(PreviewUploadImage, accepts_png_jpeg_and_webp_by_signature_up_to_5_mib) {
    auto dir = stdfs::path(test::make_temp_dir("preview"));
    std::string png_at_limit = "\x89PNG\r\n\x1A\n";
    // Padding the PNG signature out to 5 * 1024 * 1024 bytes puts the file exactly at the limit.
    png_at_limit.resize(5242880, 'p');
    struct {
        const char* name;
        std::string bytes;
        const char* mime;
    } cases[] = {
        {"limit.png", png_at_limit, "image/png"},
        {"photo.png", "\xFF\xD8\xFF\xE0 jfif", "image/jpeg"},  // the name plays no part
        {"photo.webp", std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16), "image/webp"},
        {"short.jpg", "\xFF\xD8\xFF", "image/jpeg"},
    };
    // The source file lies in a temporary folder outside any account, and is still read.
    for (const auto& c : cases) {
        test::write_file(dir / c.name, c.bytes);
        SignedInApp fixture(false);  // no account needed
        auto url = text_answer(run(fixture, "preview_upload_image", {{"sourcePath", (dir / c.name).string()}}));
        EXPECT_EQ(url, std::string("data:") + c.mime + ";base64," + base64::encode(c.bytes)) << c.name;
    }
}

// Size is checked before content: an empty file and one a byte over the limit both get the size
// message, even with a valid signature.
TEST(PreviewUploadImage, refuses_by_size_then_signature) {
    auto dir = stdfs::path(test::make_temp_dir("preview"));
    std::string png_over = "\x89PNG\r\n\x1A\n";
    // 5242881 bytes, one over the limit.
    png_over.resize(5242881, 'p');
    const char* size_text = "Use JPG, PNG or WebP of 5 MB or less.";
    const char* format_text = "Use JPG, PNG or WebP.";
    struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"over.png", png_over, size_text},
        {"empty.png", "", size_text},
        {"a.gif", "GIF89a....", format_text},
        {"b.gif", "GIF87a", format_text},
        {"a.tiff", std::string("MM\x00\x2A", 4), format_text},
        {"b.tiff", std::string("II\x2A\x00", 4), format_text},
        {"a.dds", "DDS |", format_text},
        {"a.bmp", "BM", format_text},
        {"a.ico", std::string("\x00\x00\x01\x00", 4), format_text},
        {"a.hdr", "#?RADIANCE\n", format_text},
        {"a.avif", std::string("\x00\x00\x00\x1C" "ftypavif", 12), format_text},
        {"a.exr", "\x76\x2F\x31\x01", format_text},
        {"a.qoi", "qoif", format_text},
        {"a.pnm", "P6\n", format_text},
        {"b.pnm", "P7", format_text},
        {"a.ff", "farbfeld", format_text},
        {"text.png", "hello, this is not an image", "Invalid image."},
        {"zeros.png", std::string(64, '\0'), "Invalid image."},
        {"short-png.png", "\x89PNG\r\n", "Invalid image."},  // shorter than the signature
        {"riff.webp", "RIFF\x10\x00\x00\x00WAVE", "Invalid image."},
        {"p8.pnm", "P8", "Invalid image."},
    };
    // Files that start like other image formats get the format message, while bytes that match no
    // known signature, or a PNG signature cut short, get Invalid image.
    for (const auto& c : cases) {
        test::write_file(dir / c.name, c.bytes);
        SignedInApp fixture(false);
        auto outcome = run(fixture, "preview_upload_image", {{"sourcePath", (dir / c.name).string()}});
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_EQ(outcome.text, c.error) << c.name;
    }
    // A missing file reports the system's message, and the snake_case key is refused by the
    // argument reader.
    SignedInApp fixture(false);
    EXPECT_EQ(run(fixture, "preview_upload_image", {{"sourcePath", (dir / "none.png").string()}}).text,
              "No such file or directory (os error 2)");
    EXPECT_EQ(run(fixture, "preview_upload_image", {{"source_path", (dir / "a.gif").string()}}).text,
              "command preview_upload_image missing required key sourcePath");
}

}  // namespace
}  // namespace kelvaro
