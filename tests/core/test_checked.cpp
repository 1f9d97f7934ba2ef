#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/checked.hpp"
#include "core/reserve.hpp"

namespace zentar::core {
namespace {

template <class T>
using L = std::numeric_limits<T>;

TEST(Checked, SignedBoundaries) {
  using I = std::int64_t;
  struct Case {
    std::optional<I> got;
    std::optional<I> want;
  };
  const Case cases[] = {
      {checked_add<I>(L<I>::max() - 1, 1), L<I>::max()},
      {checked_add<I>(L<I>::max(), 1), std::nullopt},
      {checked_add<I>(L<I>::min(), -1), std::nullopt},
      {checked_add<I>(L<I>::min(), L<I>::max()), -1},
      {checked_sub<I>(L<I>::min() + 1, 1), L<I>::min()},
      {checked_sub<I>(L<I>::min(), 1), std::nullopt},
      {checked_sub<I>(0, L<I>::min()), std::nullopt},
      {checked_sub<I>(-1, L<I>::min()), L<I>::max()},
      {checked_mul<I>(L<I>::min(), -1), std::nullopt},
      {checked_mul<I>(L<I>::min(), 1), L<I>::min()},
      {checked_mul<I>(I{1} << 32, I{1} << 31), std::nullopt},
      {checked_mul<I>(I{1} << 31, I{1} << 31), I{1} << 62},
      {checked_mul<I>(-(I{1} << 32), I{1} << 31), L<I>::min()},
      {checked_mul<I>(L<I>::max(), 0), 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].want) << i;
}

TEST(Checked, UnsignedBoundaries) {
  using U = std::uint32_t;
  EXPECT_EQ(checked_add<U>(L<U>::max(), 0u), L<U>::max());
  EXPECT_EQ(checked_add<U>(L<U>::max(), 1u), std::nullopt);
  EXPECT_EQ(checked_sub<U>(0u, 1u), std::nullopt);
  EXPECT_EQ(checked_sub<U>(1u, 1u), 0u);
  EXPECT_EQ(checked_mul<U>(65536u, 65536u), std::nullopt);
  EXPECT_EQ(checked_mul<U>(65535u, 65537u), L<U>::max());
  EXPECT_EQ(checked_mul<std::size_t>(L<std::size_t>::max() / 8 + 1, 8), std::nullopt);
}

TEST(Checked, CastBoundaries) {
  EXPECT_EQ(checked_cast<std::uint8_t>(255), std::uint8_t{255});
  EXPECT_EQ(checked_cast<std::uint8_t>(256), std::nullopt);
  EXPECT_EQ(checked_cast<std::uint8_t>(-1), std::nullopt);
  EXPECT_EQ(checked_cast<std::int8_t>(-128), std::int8_t{-128});
  EXPECT_EQ(checked_cast<std::int8_t>(-129), std::nullopt);
  EXPECT_EQ(checked_cast<std::int8_t>(std::uint64_t{127}), std::int8_t{127});
  EXPECT_EQ(checked_cast<std::int64_t>(L<std::uint64_t>::max()), std::nullopt);
  EXPECT_EQ(checked_cast<std::uint64_t>(L<std::int64_t>::max()),
            static_cast<std::uint64_t>(L<std::int64_t>::max()));
  EXPECT_EQ(checked_cast<std::uint32_t>(std::int64_t{-1}), std::nullopt);
  EXPECT_EQ(checked_cast<std::uint32_t>(std::int64_t{1} << 32), std::nullopt);
}

TEST(Reserve, SmallReservationSucceeds) {
  std::vector<std::uint64_t> values;
  ASSERT_TRUE(try_reserve(values, 1000, "values").has_value());
  EXPECT_GE(values.capacity(), 1000u);

  std::string text;
  ASSERT_TRUE(try_reserve(text, 1000, "bytes").has_value());
  EXPECT_GE(text.capacity(), 1000u);
}

TEST(Reserve, ImpossibleReservationIsADiagnostic) {
  struct Big {
    char bytes[64];
  };
  std::vector<Big> overflowing;
  const std::size_t huge = L<std::size_t>::max() / 16;
  const Expected<void> result = try_reserve(overflowing, huge, "mesh nodes");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, Code("ZT0001"));
  EXPECT_EQ(result.error().message,
            "cannot reserve storage for " + std::to_string(huge) + " mesh nodes");
  EXPECT_EQ(overflowing.capacity(), 0u);

  std::string text;
  EXPECT_FALSE(try_reserve(text, L<std::size_t>::max(), "bytes").has_value());
}

TEST(Reserve, AllocatorRefusalIsADiagnostic) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's operator new reports an impossible request and stops
  // instead of throwing, so the refusal cannot be observed there.
  GTEST_SKIP() << "allocation failure cannot be observed under AddressSanitizer";
#endif
  // Within max_size but far beyond any address space.
  std::vector<char> unallocatable;
  const std::size_t beyond_memory = std::size_t{1} << 60;
  ASSERT_LE(beyond_memory, unallocatable.max_size());
  const Expected<void> refused = try_reserve(unallocatable, beyond_memory, "bytes");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code, Code("ZT0001"));
  EXPECT_EQ(refused.error().message, "cannot reserve storage for 1152921504606846976 bytes");
}

}  // namespace
}  // namespace zentar::core
