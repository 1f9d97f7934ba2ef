#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "schema/kernel/typing/pullback.hpp"
#include "test_typing_fixtures.hpp"

namespace zentar::schema {
namespace {

core::RawId domain(std::uint64_t n) {
  return core::RawId{core::OntologyKind::Domain, core::Ulid{0, n}};
}

// The factors of a coordinate map, checked on types alone: refusals of an
// empty or uneven map, and a Jacobian whose unit quotient leaves the
// exponent range, in both forms of Domain reference.
template <class D>
void check_map_factor_refusals(D source_domain, D target_domain) {
  using namespace typing_test;
  const auto src = ExpressionSupport<D>{support::Coordinates<D>{
      source_domain, {CoordinateFactor<D>{source_domain, dim(0, -1, 0), 1}}}};
  const auto dst = ExpressionSupport<D>{support::Coordinates<D>{
      target_domain, {CoordinateFactor<D>{target_domain, dim(0, 2147483647, 0), 1}}}};
  const std::vector<ExpressionType<D>> sources = {typed<D>(real(dim(0, -1, 0)), src)};
  const auto target = typed<D>(real(dim(0, 2147483647, 0)), dst);
  const std::vector<MapRowTypes<D>> rows = {{target, typed<D>(real(dim(0, 2147483647, 0)))}};

  EXPECT_EQ(message_of<D>(coordinate_map_factor_type<D>(CoordinateMapFactorKind::SignedJacobian,
                                                        sources, rows)),
            "coordinate Jacobian overflows the physical-dimension exponent range");
  EXPECT_EQ(message_of<D>(
                coordinate_map_factor_type<D>(CoordinateMapFactorKind::VolumeScale, sources, rows)),
            "coordinate Jacobian overflows the physical-dimension exponent range");
  const auto orientation =
      coordinate_map_factor_type<D>(CoordinateMapFactorKind::Orientation, sources, rows);
  ASSERT_TRUE(orientation);
  EXPECT_EQ(orientation->value_type, real());
  const std::string inexact = fmt_kernel_typing_error(
      KernelTypingError<D>(KernelTypingErrorKind::CoordinatePullbackRequiresExactMap));
  EXPECT_EQ(
      message_of<D>(coordinate_map_factor_type<D>(CoordinateMapFactorKind::SignedJacobian, {}, {})),
      inexact);
  EXPECT_EQ(message_of<D>(coordinate_map_factor_type<D>(CoordinateMapFactorKind::SignedJacobian,
                                                        sources, {})),
            inexact);
}

TEST(CoordinateMapFactor, RefusalsOnTypes) {
  check_map_factor_refusals<core::RawId>(domain(1), domain(2));
  check_map_factor_refusals<UnnamedDomain>(UnnamedDomain{}, UnnamedDomain{});
}

}  // namespace
}  // namespace zentar::schema
