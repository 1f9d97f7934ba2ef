#include <gtest/gtest.h>

#include "core/diagnostic.hpp"
#include "core/sha256.hpp"

namespace zentar::core {
namespace {

constexpr std::string_view kEmptyHex =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr std::string_view kAbcHex =
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr std::string_view kMillionAHex =
    "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

TEST(Sha256, OneShotKnownVectors) {
  EXPECT_EQ(sha256_hex(std::string_view()).value(), kEmptyHex);
  EXPECT_EQ(sha256_hex("abc").value(), kAbcHex);
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(sha256_hex(std::span<const std::uint8_t>(abc)).value(), kAbcHex);

  const Sha256Digest digest = sha256("abc").value();
  EXPECT_EQ(digest[0], 0xba);
  EXPECT_EQ(digest[31], 0xad);
}

TEST(Sha256, IncrementalMillionA) {
  Sha256 hasher = Sha256::create().value();
  const std::string chunk(1000, 'a');
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(hasher.update(chunk).has_value());
  EXPECT_EQ(hex_lower(hasher.finish().value()), kMillionAHex);
}

TEST(Sha256, FinishStartsAFreshDigest) {
  Sha256 hasher = Sha256::create().value();
  ASSERT_TRUE(hasher.update("ab").has_value());
  ASSERT_TRUE(hasher.update("c").has_value());
  EXPECT_EQ(hex_lower(hasher.finish().value()), kAbcHex);
  EXPECT_EQ(hex_lower(hasher.finish().value()), kEmptyHex);
}

TEST(Sha256, MovedFromHasherFailsAsAValue) {
  Sha256 hasher = Sha256::create().value();
  Sha256 taken = std::move(hasher);
  const Expected<void> update = hasher.update("abc");  // NOLINT(bugprone-use-after-move)
  ASSERT_FALSE(update.has_value());
  EXPECT_EQ(display_diagnostic(update.error()), "error[ZT0002]: SHA-256 digest computation failed");
  EXPECT_FALSE(hasher.finish().has_value());
  ASSERT_TRUE(taken.update("abc").has_value());
  EXPECT_EQ(hex_lower(taken.finish().value()), kAbcHex);
}

TEST(Sha256, HexLower) {
  const std::uint8_t bytes[] = {0x00, 0x09, 0x0a, 0xf0, 0xff};
  EXPECT_EQ(hex_lower(bytes), "00090af0ff");
  EXPECT_EQ(hex_lower({}), "");
}

}  // namespace
}  // namespace zentar::core
