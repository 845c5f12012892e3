// SHA-256 against the published test vectors (FIPS 180-2 examples), streaming and one-shot
// alike; UUID layout; random bytes.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "support/temp_home.h"
#include "util/crypto/random.h"
#include "util/crypto/sha256.h"
#include "util/crypto/uuid.h"

namespace kelvaro::crypto {
namespace {

TEST(Sha256, matches_the_standard_vectors) {
    struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        // The message gives the input's size rather than the input, since one case is a million
        // bytes.
        EXPECT_EQ(sha256_hex(c.input), c.digest) << "input of " << c.input.size() << " bytes";
        Sha256 streaming;
        // The streaming digest is fed seven bytes at a time, so pieces straddle the 64-byte block
        // boundaries, the last piece may be shorter, and empty input makes no update call at all.
        for (std::size_t i = 0; i < c.input.size(); i += 7) streaming.update(std::string_view(c.input).substr(i, 7));
        EXPECT_EQ(streaming.finish_hex(), c.digest) << "streamed input of " << c.input.size() << " bytes";
    }
}

// After finish_hex, the "x" fed earlier must not count: the next digest must equal the plain
// digest of "abc".
TEST(Sha256, a_finished_digest_starts_over) {
    Sha256 digest;
    digest.update("x");
    (void)digest.finish_hex();
    digest.update("abc");
    EXPECT_EQ(digest.finish_hex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, hashes_files_larger_than_one_piece) {
    auto dir = test::make_temp_dir("sha");
    // 3 MiB + 17 is odd, so any power-of-two piece size leaves a short last piece; the file digest
    // must match the in-memory digest of the same bytes.
    std::string content(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
    test::write_file(dir / "big.bin", content);
    EXPECT_EQ(*sha256_file_hex(dir / "big.bin"), sha256_hex(content));
    // A missing file gives the system's text with its number, not a digest.
    EXPECT_EQ(sha256_file_hex(dir / "missing").error(), "No such file or directory (os error 2)");
}

TEST(Uuid, is_version_4_in_hyphenated_text) {
    // The third group starts with the version digit 4 and the fourth group with a variant digit
    // from 8 to b.
    const std::regex lower("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    const std::regex upper("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        auto id = new_uuid_v4();
        EXPECT_TRUE(std::regex_match(id, lower)) << id;
        seen.insert(id);
        auto big = new_uuid_v4_upper();
        EXPECT_TRUE(std::regex_match(big, upper)) << big;
    }
    // Only the lowercase ids go into the set, so all 200 of them must be distinct.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Random, fills_what_it_is_asked_for) {
    EXPECT_EQ(random_bytes(0).size(), 0u);
    auto a = random_bytes(32);
    auto b = random_bytes(32);
    EXPECT_EQ(a.size(), 32u);
    // Two 32-byte draws match with chance 2^-256, so equality means the bytes are not random.
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace kelvaro::crypto
