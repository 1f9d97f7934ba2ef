#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "schema/kernel/pure_operator/exact_rational.hpp"

namespace zentar::schema {
namespace {

using Kind = PureCalculusErrorKind;
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kTwo63 = std::uint64_t{1} << 63;

ExactRational q(std::int64_t n, std::uint64_t d) {
  return ExactRational{n, d};
}

TEST(PureRational, NewReducesAndMovesTheSign) {
  struct Case {
    std::int64_t n, d;
    PureResult<ExactRational> expected;
  };
  const Case cases[] = {
      {6, -4, q(-3, 2)},
      {0, -7, q(0, 1)},
      {-6, -4, q(3, 2)},
      {5, 0, std::unexpected(Kind::InvalidRational)},
      {kMin, -1, std::unexpected(Kind::RationalOverflow)},
      {1, kMin, q(-1, kTwo63)},
      {kMin, kMin, q(1, 1)},
      {kMin, 2, q(kMin / 2, 1)},
      {kMax, kMax, q(1, 1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(new_exact_rational(c.n, c.d), c.expected) << c.n << "/" << c.d;
}

TEST(PureRational, AddAndMul) {
  EXPECT_EQ(exact_rational_add(q(1, 2), q(1, 3)), q(5, 6));
  EXPECT_EQ(exact_rational_add(q(1, 2), q(-1, 2)), q(0, 1));
  EXPECT_EQ(exact_rational_add(q(kMax, 1), q(kMax, 1)), std::unexpected(Kind::RationalOverflow));
  EXPECT_EQ(exact_rational_add(q(kMin, 1), q(kMin, 1)), std::unexpected(Kind::RationalOverflow));
  // The sum's 128-bit intermediates may be large as long as the reduced value fits.
  EXPECT_EQ(exact_rational_add(q(kMax, kTwo63), q(1, kTwo63)), q(1, 1));
  EXPECT_EQ(exact_rational_add(q(1, kTwo63), q(1, kTwo63)), q(1, kTwo63 / 2));
  // Denominators multiplying to 2^127 or more are refused before reduction,
  // even where the reduced sum would fit.
  constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(exact_rational_add(q(1, kU64Max), q(1, kU64Max)),
            std::unexpected(Kind::RationalOverflow));
  EXPECT_EQ(exact_rational_mul(q(kU64Max / 2, kU64Max), q(2, kU64Max)),
            std::unexpected(Kind::RationalOverflow));
  // The reduced denominator 3 * 2^63 does not fit 64 bits.
  EXPECT_EQ(exact_rational_add(q(1, 3), q(1, kTwo63)), std::unexpected(Kind::RationalOverflow));

  EXPECT_EQ(exact_rational_mul(q(2, 3), q(3, 4)), q(1, 2));
  EXPECT_EQ(exact_rational_mul(q(-2, 3), q(0, 1)), q(0, 1));
  // The 128-bit product fits; the reduced numerator does not fit 64 bits.
  EXPECT_EQ(exact_rational_mul(q(kMax, 1), q(3, 1)), std::unexpected(Kind::RationalOverflow));
  EXPECT_EQ(exact_rational_mul(q(kMin, 1), q(-1, 1)), std::unexpected(Kind::RationalOverflow));
  EXPECT_EQ(exact_rational_mul(q(kMin, 1), q(1, 2)), q(kMin / 2, 1));
  EXPECT_EQ(exact_rational_mul(q(1, kTwo63), q(1, 2)), std::unexpected(Kind::RationalOverflow));
  EXPECT_EQ(exact_rational_neg(q(kMin, 1)), std::unexpected(Kind::RationalOverflow));
}

TEST(PureRational, FromDoubleIsExact) {
  EXPECT_EQ(exact_rational_from_f64(0.5), q(1, 2));
  EXPECT_EQ(exact_rational_from_f64(-3.0), q(-3, 1));
  EXPECT_EQ(exact_rational_from_f64(-0.0), q(0, 1));
  EXPECT_EQ(exact_rational_from_f64(std::ldexp(1.0, 63)), std::nullopt);
  EXPECT_EQ(exact_rational_from_f64(-std::ldexp(1.0, 63)), q(kMin, 1));
  EXPECT_EQ(exact_rational_from_f64(std::ldexp(1.0, 62)), q(std::int64_t{1} << 62, 1));
  EXPECT_EQ(exact_rational_from_f64(std::numeric_limits<double>::denorm_min()), std::nullopt);
  EXPECT_EQ(exact_rational_from_f64(std::ldexp(1.0, -63)), q(1, kTwo63));
  EXPECT_EQ(exact_rational_from_f64(std::ldexp(1.0, -64)), std::nullopt);
  EXPECT_EQ(exact_rational_from_f64(std::numeric_limits<double>::infinity()), std::nullopt);
  EXPECT_EQ(exact_rational_from_f64(std::nan("")), std::nullopt);
  const auto tenth = exact_rational_from_f64(0.1);
  ASSERT_TRUE(tenth.has_value());
  EXPECT_EQ(tenth->denominator, std::uint64_t{1} << 55);
  EXPECT_EQ(tenth->numerator % 2, 1);
  EXPECT_EQ(static_cast<double>(tenth->numerator) / static_cast<double>(tenth->denominator), 0.1);
}

}  // namespace
}  // namespace zentar::schema
