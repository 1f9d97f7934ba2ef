#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "lang/ast/decimal.hpp"

namespace zentar::lang {
namespace {

constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

constexpr const char* kTokenLimit = "decimal token exceeds the 256-byte limit";
constexpr const char* kInvalid = "invalid exact decimal literal";
constexpr const char* kExponentBound = "decimal exponent exceeds the i64 resource bound";
constexpr const char* kNormalizedBound =
    "normalized decimal exponent exceeds the i64 resource bound";
constexpr const char* kIntegerRange =
    "integer literal must be integral and within the signed i64 range";

DecimalLiteral lit(std::string coefficient, std::int64_t exponent10, bool negative = false) {
  return DecimalLiteral{std::move(coefficient), exponent10, negative};
}

template <class T>
std::string error_of(const DecimalResult<T>& result) {
  return result ? "<ok>" : std::string(decimal_error_text(result.error()));
}

TEST(ParseExactDecimal, NormalForms) {
  struct Case {
    std::string text;
    DecimalLiteral expected;
  };
  const Case cases[] = {
      {"0", lit("0", 0)},
      {"000", lit("0", 0)},
      {"0.000", lit("0", 0)},
      {"-0", lit("0", 0)},
      {"0e99", lit("0", 0)},
      {"-0.0e-9223372036854775808", lit("0", 0)},
      {"1.50e3", lit("15", 2)},
      {"100", lit("1", 2)},
      {"007", lit("7", 0)},
      {"1.0", lit("1", 0)},
      {"+5", lit("5", 0)},
      {"-2.5", lit("25", -1, true)},
      {"15e-1", lit("15", -1)},
      {"1E+3", lit("1", 3)},
      {"0.0012300", lit("123", -5)},
      {"1e+0000000000000000000000000000005", lit("1", 5)},
      {"1e9223372036854775807", lit("1", kI64Max)},
      {"1e-9223372036854775808", lit("1", kI64Min)},
      {"0.1e-9223372036854775807", lit("1", kI64Min)},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_exact_decimal(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << error_of(parsed);
    EXPECT_EQ(*parsed, c.expected) << c.text << " -> " << core::debug_render(*parsed);
  }
}

TEST(ParseExactDecimal, RefusalsInCheckOrder) {
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {".5", kInvalid},
      {"5.", kInvalid},
      {"1e", kInvalid},
      {"1e+", kInvalid},
      {"1e-", kInvalid},
      {"1..2", kInvalid},
      {"1.2.3", kInvalid},
      {"--1", kInvalid},
      {"+-1", kInvalid},
      {"1e2e3", kInvalid},
      {"1e2.5", kInvalid},
      {"1,000", kInvalid},
      {"", kInvalid},
      {"-", kInvalid},
      {"e5", kInvalid},
      {" 1", kInvalid},
      {"0x10", kInvalid},
      {"inf", kInvalid},
      {"1e9223372036854775808", kExponentBound},
      {"1e-9223372036854775809", kExponentBound},
      {"1e99999999999999999999999", kExponentBound},
      // The exponent is read before the mantissa is looked at.
      {"1.2.3e9223372036854775808", kExponentBound},
      // The trailing zero moves into an exponent that is already at the top.
      {"10e9223372036854775807", kNormalizedBound},
      {"0.1e-9223372036854775808", kNormalizedBound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(parse_exact_decimal(c.text)), c.message) << '"' << c.text << '"';
  }
}

TEST(ParseExactDecimal, TheLengthLimitComesFirst) {
  const std::string longest = "1" + std::string(255, '0');
  ASSERT_EQ(longest.size(), 256u);
  EXPECT_EQ(parse_exact_decimal(longest), lit("1", 255));
  const std::string digits(256, '7');
  EXPECT_EQ(parse_exact_decimal(digits), lit(digits, 0));

  EXPECT_EQ(error_of(parse_exact_decimal(longest + "0")), kTokenLimit);
  EXPECT_EQ(error_of(parse_exact_decimal(std::string(257, 'x'))), kTokenLimit);
  EXPECT_EQ(error_of(parse_exact_decimal("-" + longest)), kTokenLimit);
}

TEST(FormatExactDecimal, PlainUpTo32BytesThenTheShorterForm) {
  struct Case {
    DecimalLiteral value;
    std::string expected;
  };
  const Case cases[] = {
      {lit("0", 0), "0"},
      {lit("15", 2), "1500"},
      {lit("25", -1, true), "-2.5"},
      {lit("1", -3), "0.001"},
      {lit("123", -1), "12.3"},
      {lit("1", 40), "1e40"},
      {lit("1", -40), "1e-40"},
      {lit("1", 31), "1" + std::string(31, '0')},         // plain form of 32 bytes
      {lit("1", 32), "1e32"},                             // 33 bytes
      {lit("1", 30, true), "-1" + std::string(30, '0')},  // the sign counts
      {lit("1", 31, true), "-1e31"},
      {lit("1", -30), "0." + std::string(29, '0') + "1"},
      {lit("1", -31), "1e-31"},
      {lit("1", kI64Max), "1e9223372036854775807"},
      {lit("1", kI64Min, true), "-1e-9223372036854775808"},
      {lit("12", kI64Max), "12e9223372036854775807"},
      // Between 32 and 256 bytes the exponent form wins while it fits in 256.
      {lit(std::string(254, '1'), 2), std::string(254, '1') + "e2"},
      {lit(std::string(255, '1'), -1), std::string(254, '1') + ".1"},
      {lit(std::string(40, '9'), 0), std::string(40, '9')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_exact_decimal(c.value), c.expected) << core::debug_render(c.value);
  }
}

TEST(FormatExactDecimal, ReadsBackToTheSameRecord) {
  const DecimalLiteral values[] = {
      lit("0", 0),
      lit("15", 2),
      lit("25", -1, true),
      lit("1", 40),
      lit("1", -40),
      lit("123", -300),
      lit("1", kI64Max),
      lit("7", kI64Min, true),
      lit("98765", -2),
      lit(std::string(255, '3'), -1),
      lit(std::string(200, '4'), -250),
  };
  for (const DecimalLiteral& value : values) {
    const std::string text = format_exact_decimal(value);
    ASSERT_LE(text.size(), 256u) << text;
    EXPECT_EQ(parse_exact_decimal(text), value) << text;
  }
}

TEST(DecimalToF64, CorrectlyRoundedWithRangeFailures) {
  struct Case {
    DecimalLiteral value;
    double expected;
  };
  const Case cases[] = {
      {lit("0", 0), 0.0},
      {lit("1", -1), 0.1},
      {lit("25", -1, true), -2.5},
      {lit("5", -324), std::numeric_limits<double>::denorm_min()},
      {lit("17976931348623157", 292), std::numeric_limits<double>::max()},
      {lit("22250738585072014", -324), std::numeric_limits<double>::min()},
      // 2^53 + 1 lies halfway between two doubles: ties go to the even one.
      {lit("9007199254740993", 0), 9007199254740992.0},
      {lit("9007199254740995", 0), 9007199254740996.0},
      {lit(std::string(200, '1'), -199), 1.1111111111111112},
  };
  for (const Case& c : cases) {
    const auto converted = decimal_to_f64(c.value);
    ASSERT_TRUE(converted) << core::debug_render(c.value) << ": " << error_of(converted);
    EXPECT_EQ(*converted, c.expected) << core::debug_render(c.value);
  }

  constexpr const char* kOverflow = "real literal exceeds the finite binary64 range";
  constexpr const char* kUnderflow = "nonzero real literal underflows the binary64 range";
  EXPECT_EQ(error_of(decimal_to_f64(lit("1", 400))), kOverflow);
  EXPECT_EQ(error_of(decimal_to_f64(lit("1", 400, true))), kOverflow);
  EXPECT_EQ(error_of(decimal_to_f64(lit("17976931348623159", 292))), kOverflow);
  EXPECT_EQ(error_of(decimal_to_f64(lit("1", kI64Max))), kOverflow);
  EXPECT_EQ(error_of(decimal_to_f64(lit("1", -400))), kUnderflow);
  EXPECT_EQ(error_of(decimal_to_f64(lit("24703282292062327", -340))), kUnderflow);
  EXPECT_EQ(error_of(decimal_to_f64(lit("1", kI64Min))), kUnderflow);
  // Records outside normal form that do not read as numbers.
  for (const char* coefficient : {"", "1x", "inf", "nan"}) {
    EXPECT_EQ(error_of(decimal_to_f64(lit(coefficient, 0))),
              "decimal literal cannot be represented as a real scalar")
        << coefficient;
  }
}

TEST(DecimalToI64, IntegralValuesWithinSigned64Bits) {
  struct Case {
    DecimalLiteral value;
    std::int64_t expected;
  };
  const Case cases[] = {
      {lit("0", 0), 0},
      {lit("9223372036854775807", 0), kI64Max},
      {lit("9223372036854775808", 0, true), kI64Min},
      {lit("9", 18), 9'000'000'000'000'000'000},
      {lit("92233720368547758", 2, true), -9'223'372'036'854'775'800},
      {lit("42", 0, true), -42},
  };
  for (const Case& c : cases) {
    const auto converted = decimal_to_i64(c.value);
    ASSERT_TRUE(converted) << core::debug_render(c.value);
    EXPECT_EQ(*converted, c.expected) << core::debug_render(c.value);
  }
  const DecimalLiteral refused[] = {
      lit("9223372036854775808", 0),
      lit("9223372036854775809", 0, true),
      lit("5", -1),
      lit("1", 19),
      lit("1844674407370955162", 1),   // overflows 64 unsigned bits when scaled
      lit("18446744073709551615", 0),  // 20 digits
      lit("1", kI64Max),
      lit("12a", 0),
  };
  for (const DecimalLiteral& value : refused) {
    EXPECT_EQ(error_of(decimal_to_i64(value)), kIntegerRange) << core::debug_render(value);
  }
}

TEST(DecimalFromF64, ShortestDigitsInPlainNotation) {
  struct Case {
    double value;
    DecimalLiteral expected;
  };
  const Case cases[] = {
      {2.5, lit("25", -1)},          {-1.5, lit("15", -1, true)}, {0.0, lit("0", 0)},
      {-0.0, lit("0", 0)},           {0.1, lit("1", -1)},         {123.456, lit("123456", -3)},
      {1e22, lit("1", 22)},          {1e255, lit("1", 255)},      {1e-254, lit("1", -254)},
      {-1e254, lit("1", 254, true)},
  };
  for (const Case& c : cases) {
    const auto converted = decimal_from_f64(c.value);
    ASSERT_TRUE(converted) << c.value << ": " << error_of(converted);
    EXPECT_EQ(*converted, c.expected) << c.value;
    EXPECT_EQ(decimal_to_f64(*converted), c.value == 0.0 ? 0.0 : c.value);
  }

  constexpr const char* kFinite = "native decimal value must be finite";
  EXPECT_EQ(error_of(decimal_from_f64(std::numeric_limits<double>::quiet_NaN())), kFinite);
  EXPECT_EQ(error_of(decimal_from_f64(std::numeric_limits<double>::infinity())), kFinite);
  EXPECT_EQ(error_of(decimal_from_f64(-std::numeric_limits<double>::infinity())), kFinite);
  // A minus sign adds one byte to the text.
  for (const double too_long :
       {1e256, 1e300, 1e-255, -1e255, -1e-254, std::numeric_limits<double>::denorm_min(),
        std::numeric_limits<double>::max()}) {
    EXPECT_EQ(error_of(decimal_from_f64(too_long)), kTokenLimit) << too_long;
  }
}

TEST(DecimalDebug, FieldsInOrder) {
  EXPECT_EQ(core::debug_render(lit("25", -1, true)),
            "DecimalLiteral { coefficient: \"25\", exponent10: -1, negative: true }");
}

}  // namespace
}  // namespace zentar::lang
