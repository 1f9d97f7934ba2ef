#include <gtest/gtest.h>

#include "core/diagnostic.hpp"
#include "core/ulid.hpp"

namespace zentar::core {
namespace {

constexpr unsigned __int128 kMax = ~static_cast<unsigned __int128>(0);

TEST(Ulid, TextRoundTrips) {
  struct Case {
    unsigned __int128 value;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "00000000000000000000000000"},
      {kMax, "7ZZZZZZZZZZZZZZZZZZZZZZZZZ"},
      {1, "00000000000000000000000001"},
      {31, "0000000000000000000000000Z"},
      {32, "00000000000000000000000010"},
      // Both 64-bit halves contribute to the character that straddles them.
      {(static_cast<unsigned __int128>(0x0123456789abcdefULL) << 64) | 0xfedcba9876543210ULL,
       "014D2PF2DBSQQZXQ5TK1V58CGG"},
  };
  for (const Case& c : cases) {
    const Ulid ulid = Ulid::from_u128(c.value);
    EXPECT_EQ(ulid_text(ulid), c.text);
    const auto parsed = parse_canonical_ulid(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, ulid);
    EXPECT_EQ(parse_ulid(c.text), parsed);
  }
}

TEST(Ulid, AlphabetOrderDecodes) {
  const std::string_view alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    std::string text(kUlidTextLength, '0');
    text.back() = alphabet[i];
    const auto parsed = parse_canonical_ulid(text);
    ASSERT_TRUE(parsed.has_value()) << text;
    EXPECT_EQ(parsed->to_u128(), i);
  }
}

TEST(Ulid, Refusals) {
  struct Case {
    std::string_view text;
    UlidParseError error;
  };
  const Case cases[] = {
      {"", UlidParseError::Length},
      {"0000000000000000000000000", UlidParseError::Length},
      {"000000000000000000000000000", UlidParseError::Length},
      {"0000000000000000000000000I", UlidParseError::Character},
      {"0000000000000000000000000L", UlidParseError::Character},
      {"0000000000000000000000000O", UlidParseError::Character},
      {"0000000000000000000000000U", UlidParseError::Character},
      {"0000000000000-000000000000", UlidParseError::Character},
      {"0000000000000 000000000000", UlidParseError::Character},
      {std::string_view("0000000000000\0000000000000", 26), UlidParseError::Character},
      {"\xc3\xa9"
       "000000000000000000000000",
       UlidParseError::Character},
      {"80000000000000000000000000", UlidParseError::Overflow},
      {"ZZZZZZZZZZZZZZZZZZZZZZZZZZ", UlidParseError::Overflow},
      {"zzzzzzzzzzzzzzzzzzzzzzzzzz", UlidParseError::Overflow},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_ulid(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
}

TEST(Ulid, ParseErrorTexts) {
  EXPECT_EQ(ulid_parse_error_text(UlidParseError::Length),
            "ULID text must be exactly 26 characters");
  EXPECT_EQ(ulid_parse_error_text(UlidParseError::Character),
            "ULID text contains a character outside Crockford base32");
  EXPECT_EQ(ulid_parse_error_text(UlidParseError::Overflow), "ULID text exceeds 128 bits");
}

TEST(Ulid, LowerCaseOnlyOutsideCanonicalForm) {
  const std::string_view lower = "01arz3ndektsv4rrffq69g5fav";
  const auto parsed = parse_ulid(lower);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(ulid_text(*parsed), "01ARZ3NDEKTSV4RRFFQ69G5FAV");
  EXPECT_EQ(parse_canonical_ulid("01ARZ3NDEKTSV4RRFFQ69G5FAV"), parsed);

  const auto refused = parse_canonical_ulid(lower);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), UlidParseError::Character);
}

TEST(Ulid, OrderIsByValueAndMatchesText) {
  const Ulid a = Ulid::from_u128(static_cast<unsigned __int128>(1) << 64);
  const Ulid b = Ulid::from_u128((static_cast<unsigned __int128>(1) << 64) + 1);
  const Ulid c = Ulid::from_u128(static_cast<unsigned __int128>(2) << 64);
  const Ulid small_high = Ulid::from_u128(0xffffffffffffffffULL);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_LT(small_high, a);
  EXPECT_LT(ulid_text(small_high), ulid_text(a));
  EXPECT_LT(ulid_text(a), ulid_text(b));
  EXPECT_LT(ulid_text(b), ulid_text(c));
}

TEST(Ulid, MintsDistinctCurrentValues) {
  const Expected<Ulid> first = mint_ulid();
  const Expected<Ulid> second = mint_ulid();
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*first, *second);
  // The timestamp sits in the top 48 bits: after 2020-01-01 and within the 48-bit range.
  const std::uint64_t millis = first->high >> 16;
  EXPECT_GT(millis, 1577836800000ULL);
  EXPECT_EQ(parse_canonical_ulid(ulid_text(*first)), *first);
}

}  // namespace
}  // namespace zentar::core
