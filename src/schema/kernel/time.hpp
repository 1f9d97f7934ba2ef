#pragma once
// Exact model time: non-negative rational seconds, always in lowest terms,
// so clock periods, phases and tick instants compare and add without
// rounding. Arithmetic that leaves the 64-bit range is refused, never wrapped.

#include <cstdint>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"

namespace zentar::schema {

// Invariants (kept by every operation below): denominator != 0, the fraction
// is reduced, zero is 0/1. Equal times therefore have equal fields.
struct ModelTime {
  std::uint64_t numerator = 0;
  std::uint64_t denominator = 1;
  friend constexpr bool operator==(const ModelTime&, const ModelTime&) = default;
};

// ZT0305 for a zero denominator.
core::Expected<ModelTime> new_model_time(std::uint64_t numerator, std::uint64_t denominator);

// The exact sum; ZT0305 when its reduced form does not fit 64 bits. The
// intermediate products are 128-bit, so a sum whose unreduced terms exceed
// 64 bits still succeeds when the reduced fraction fits.
core::Expected<ModelTime> model_time_add(const ModelTime& left, const ModelTime& right);

}  // namespace zentar::schema
