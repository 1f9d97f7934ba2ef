#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../identity/test_source_identity_support.hpp"
#include "compiler/paths/paths.hpp"

namespace zentar::compiler {
namespace {

using testing::failure_of;
using testing::value_of;
using Bytes = std::vector<std::uint8_t>;

TEST(IdentityPaths, BuildLimits) {
  const IdentityPathLimits defaults;
  IdentityPathLimits wide;
  wide.namespace_segments = 70'000;
  wide.path_bytes = 1'000'000;
  struct Case {
    const char* name;
    std::vector<std::string> segments;
    std::uint64_t count_limit;
    IdentityPathLimits limits;
    std::string_view label;
    std::string failure;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"32 namespace segments", std::vector<std::string>(32, "s"), 32, defaults,
       kIdentityNamespaceLabel, ""},
      {"33 namespace segments", std::vector<std::string>(33, "s"), 32, defaults,
       kIdentityNamespaceLabel, "identity namespace exceeds the 32 segment limit"},
      {"segment of 1024 bytes", {std::string(1024, 'a')}, 64, defaults, kInstancePathLabel, ""},
      {"segment of 1025 bytes",
       {"a", std::string(1025, 'a')},
       64,
       defaults,
       kInstancePathLabel,
       "instance path segment requires 1025 bytes, exceeding the 1024 byte limit"},
      {"16384 total bytes", std::vector<std::string>(16, std::string(1024, 'd')), 64, defaults,
       kDeclarationPathLabel, ""},
      {"16385 total bytes",
       [] {
         std::vector<std::string> s(16, std::string(1024, 'd'));
         s.push_back("x");
         return s;
       }(),
       64, defaults, kDeclarationPathLabel, "declaration path exceeds the 16384 total byte limit"},
      {"no segments", {}, 64, defaults, kInstancePathLabel, "instance path must not be empty"},
      {"second segment empty",
       {"a", ""},
       64,
       defaults,
       kDeclarationPathLabel,
       "declaration path contains an empty segment"},
      {"count checked before emptiness",
       {"a", ""},
       1,
       defaults,
       kInstancePathLabel,
       "instance path exceeds the 1 segment limit"},
      {"the 16-bit bound names the configured limit", std::vector<std::string>(65'536, "s"), 70'000,
       wide, kIdentityNamespaceLabel, "identity namespace exceeds the 70000 segment limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto built = bounded_identity_path(c.segments, c.count_limit, c.limits, c.label);
    if (c.failure.empty()) {
      ASSERT_TRUE(built.has_value()) << built.error().message;
      EXPECT_EQ(built->segments, c.segments);
    } else {
      EXPECT_EQ(failure_of(built), c.failure);
    }
  }
}

TEST(IdentityPaths, SegmentSourcesOfEveryShapeAgree) {
  const IdentityPathLimits limits;
  const IdentityPath expected{{"a", "bc"}, 3};
  const std::vector<std::string> list = {"a", "bc"};
  EXPECT_EQ(value_of(bounded_identity_path({"a", "bc"}, 64, limits, kInstancePathLabel)), expected);
  EXPECT_EQ(value_of(bounded_identity_path(list, 64, limits, kInstancePathLabel)), expected);
  EXPECT_EQ(value_of(bounded_identity_path(std::array<std::string, 2>{"a", "bc"}, 64, limits,
                                           kInstancePathLabel)),
            expected);
  EXPECT_EQ(value_of(bounded_identity_namespace(list, limits)), expected);

  // Composite sources go through the builder: a word, a list, a word, a list.
  IdentityPathBuilder builder(limits.namespace_segments, limits, kIdentityNamespaceLabel);
  ASSERT_TRUE(builder.push(std::string_view("package")).has_value());
  for (const std::string& segment : list) ASSERT_TRUE(builder.push(segment).has_value());
  ASSERT_TRUE(builder.push(std::string("module")).has_value());
  const IdentityPath composite = value_of(std::move(builder).finish());
  EXPECT_EQ(composite.segments, (std::vector<std::string>{"package", "a", "bc", "module"}));
  EXPECT_EQ(composite.total_bytes, 16u);
}

TEST(IdentityPaths, Revalidation) {
  const IdentityPathLimits limits;
  const IdentityPath path =
      value_of(bounded_identity_path({"abc", "de", "f"}, 64, limits, kRootInstancePathLabel));
  EXPECT_TRUE(revalidate_identity_path(path, 3, limits, kRootInstancePathLabel).has_value());
  EXPECT_EQ(failure_of(revalidate_identity_path(path, 2, limits, kRootInstancePathLabel)),
            "root instance path exceeds the 2 segment limit");

  IdentityPathLimits tight;
  tight.segment_bytes = 2;
  tight.path_bytes = 5;
  EXPECT_EQ(failure_of(revalidate_identity_path(path, 3, tight, kInstancePathLabel)),
            "instance path exceeds the 5 total byte limit");
  tight.path_bytes = 6;
  EXPECT_EQ(failure_of(revalidate_identity_path(path, 3, tight, kInstancePathLabel)),
            "instance path segment requires 3 bytes, exceeding the 2 byte limit");
}

TEST(IdentityPaths, PathFieldBytes) {
  const IdentityPath path =
      value_of(bounded_identity_path({"a", "bc"}, 64, IdentityPathLimits{}, kInstancePathLabel));
  EXPECT_EQ(value_of(encoded_path_payload_len(path)), 13u);
  Bytes buffer = {0xEE};
  ASSERT_TRUE(encode_path_field(buffer, 2, path).has_value());
  EXPECT_EQ(buffer, (Bytes{0xEE, 0x02, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                           0x61, 0x00, 0x00, 0x00, 0x02, 0x62, 0x63}));

  // Only a path made by hand can carry 65536 segments.
  IdentityPath oversized{std::vector<std::string>(65'536, "s"), 65'536};
  Bytes ignored;
  EXPECT_EQ(failure_of(encode_path_field(ignored, 1, oversized)), "path segment count exceeds u16");
}

TEST(IdentityPaths, SizeArithmetic) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(value_of(add_size(kMax - 1, 1, "encoded path bytes")), kMax);
  EXPECT_EQ(failure_of(add_size(kMax, 1, "path segment bytes")),
            "path segment bytes overflows usize");
  EXPECT_EQ(value_of(multiply_size(1ULL << 31, 4, "path length prefixes")), 1ULL << 33);
  EXPECT_EQ(failure_of(multiply_size(1ULL << 63, 2, "path length prefixes")),
            "path length prefixes overflows usize");
  EXPECT_EQ(value_of(canonical_u32_length(0xFFFF'FFFFULL, "path segment length")), 0xFFFF'FFFFu);
  EXPECT_EQ(failure_of(canonical_u32_length(1ULL << 32, "path payload length")),
            "path payload length exceeds u32");
}

TEST(IdentityPaths, DigestHex) {
  std::string text;
  const auto append = [&](std::string_view part) -> core::Expected<void> {
    text += part;
    return {};
  };
  ASSERT_TRUE(write_digest_hex(core::Sha256Digest{}, append).has_value());
  EXPECT_EQ(text, std::string(64, '0'));

  core::Sha256Digest digest{};
  digest[0] = 0xAB;
  digest[31] = 0x0F;
  text.clear();
  ASSERT_TRUE(write_digest_hex(digest, append).has_value());
  EXPECT_EQ(text, "ab" + std::string(60, '0') + "0f");

  const auto refuse = [](std::string_view) -> core::Expected<void> {
    return std::unexpected(core::new_error_diagnostic("ZT0002", "sink closed"));
  };
  const auto refused = write_digest_hex(digest, refuse);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "sink closed");
}

}  // namespace
}  // namespace zentar::compiler
