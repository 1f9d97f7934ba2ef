#include "schema/kernel/time.hpp"

#include <string>
#include <utility>

namespace zentar::schema {

namespace {

using u128 = unsigned __int128;

std::unexpected<core::Diagnostic> clock_refusal(std::string_view message) {
  return std::unexpected(
      core::diagnostic_with_graph_path(core::new_error_diagnostic("ZT0305", message),
                                       core::GraphPath{{"semantic", "clock-domain"}}));
}

std::unexpected<core::Diagnostic> overflow() {
  return clock_refusal("exact model-time arithmetic exceeds the u64 rational representation");
}

template <class T>
T gcd(T a, T b) {
  while (b != 0) {
    T r = a % b;
    a = b;
    b = r;
  }
  return a;
}

constexpr u128 kU64Max = ~std::uint64_t{0};

}  // namespace

core::Expected<ModelTime> new_model_time(std::uint64_t numerator, std::uint64_t denominator) {
  if (denominator == 0) return clock_refusal("rational model time denominator must be non-zero");
  if (numerator == 0) return ModelTime{0, 1};
  const std::uint64_t g = gcd(numerator, denominator);
  return ModelTime{numerator / g, denominator / g};
}

core::Expected<ModelTime> model_time_add(const ModelTime& left, const ModelTime& right) {
  // Each cross product is below 2^128; only their sum can overflow.
  const u128 ad = u128{left.numerator} * right.denominator;
  const u128 cb = u128{right.numerator} * left.denominator;
  u128 numerator = 0;
  if (__builtin_add_overflow(ad, cb, &numerator)) return overflow();
  // Both denominators are non-zero for any value built here; a hand-made
  // zero denominator is refused instead of dividing by zero below.
  const u128 denominator = u128{left.denominator} * right.denominator;
  if (denominator == 0) return clock_refusal("rational model time denominator must be non-zero");
  const u128 g = gcd(numerator, denominator);
  const u128 reduced_numerator = numerator / g;
  const u128 reduced_denominator = denominator / g;
  if (reduced_numerator > kU64Max || reduced_denominator > kU64Max) return overflow();
  return new_model_time(static_cast<std::uint64_t>(reduced_numerator),
                        static_cast<std::uint64_t>(reduced_denominator));
}

}  // namespace zentar::schema
