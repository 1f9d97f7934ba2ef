#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/ulid.hpp"
#include "json/artifact_digest.hpp"

namespace zentar::json {
namespace {

TEST(ArtifactDigestTest, DigestCoversSchemaSeparatorAndContent) {
  const auto digest = artifact_digest("zentar.test/v1", R"({"a":1})");
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->text(), "ecebd59d53f7cb560d2dd4ee3880ed85a96a10697ec6b89c0613403545841c84");
  const auto parsed = parse_artifact_digest(digest->text());
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, *digest);
  EXPECT_EQ(artifact_digest_from_bytes(artifact_digest_bytes(*parsed)), *digest);
  EXPECT_EQ(artifact_digest_bytes(*parsed)[0], 0xec);
}

TEST(ArtifactDigestTest, OnlyCanonicalDigestTextParses) {
  const std::string good(64, 'a');
  const std::vector<std::string> refused = {std::string(63, 'a'), std::string(65, 'a'),
                                            std::string(64, 'A'), std::string(63, 'a') + "g", ""};
  EXPECT_TRUE(parse_artifact_digest(good).has_value());
  for (const std::string& text : refused) {
    const auto parsed = parse_artifact_digest(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error().code.text(), "ZT0901");
    EXPECT_EQ(parsed.error().message,
              "artifact digest must be 64 lowercase hexadecimal SHA-256 characters");
  }
}

TEST(ArtifactDigestTest, CanonicalUlidText) {
  const auto ulid = parse_canonical_ulid("01ARZ3NDEKTSV4RRFFQ69G5FAV");
  ASSERT_TRUE(ulid.has_value());
  EXPECT_EQ(core::ulid_text(*ulid), "01ARZ3NDEKTSV4RRFFQ69G5FAV");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"01arz3ndektsv4rrffq69g5fav",
       "invalid canonical ULID `01arz3ndektsv4rrffq69g5fav`: ULID text contains a character "
       "outside Crockford base32"},
      {"01ARZ", "invalid canonical ULID `01ARZ`: ULID text must be exactly 26 characters"},
      {"81ARZ3NDEKTSV4RRFFQ69G5FAV",
       "invalid canonical ULID `81ARZ3NDEKTSV4RRFFQ69G5FAV`: ULID text exceeds 128 bits"},
  };
  for (const auto& [text, expected] : cases) {
    const auto parsed = parse_canonical_ulid(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error().code.text(), "ZT0901");
    EXPECT_EQ(parsed.error().message, expected);
  }
}

TEST(ArtifactDigestTest, TextLabelsRefuseBlankAndControlCharacters) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"model update", true}, {"caf\xc3\xa9", true}, {"", false},          {" \t ", false},
      {"a\nb", false},        {"a\x7f", false},      {"a\xc2\x85", false}, {"a\xc2\xa0", true},
  };
  for (const auto& [text, accepted] : cases) {
    const auto checked = check_text_label("transaction label", text);
    EXPECT_EQ(checked.has_value(), accepted) << text;
    if (!checked) {
      EXPECT_EQ(checked.error().message,
                "transaction label must be non-empty and contain no control characters");
    }
  }
}

}  // namespace
}  // namespace zentar::json
