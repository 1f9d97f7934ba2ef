#include "schema/kernel/expression/unary_math/complex_math.hpp"

#include <cmath>
#include <utility>

namespace zentar::schema {

namespace {

// Above this magnitude hypot(x, y) may overflow; below the lower bound it
// loses precision to subnormals. Scaling by an even power of two keeps the
// root exact to rescale (2^-512 in, 2^256 out).
constexpr double kSqrtHighMagnitude = 0x1p1023;
constexpr double kSqrtLowMagnitude = 0x1p-1021;
constexpr double kSqrtScaleDown = 0x1p-512;
constexpr double kSqrtScaleUp = 0x1p512;
constexpr double kSqrtRootDown = 0x1p-256;
constexpr double kSqrtRootUp = 0x1p256;

// (larger, smaller) of |x| and |y|; a NaN in |x| selects |y| for both, so
// that a NaN never wins the comparison silently.
std::pair<double, double> ordered_magnitudes(double x, double y) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (std::isnan(ax)) return {ay, ay};
  return ax >= ay ? std::pair{ax, ay} : std::pair{ay, ax};
}

// NaN counts as nonzero, as in the branch selection of the root.
bool nonzero(double value) {
  return !(value == 0.0);
}

core::ComponentPair unscaled_sqrt(double x, double y) {
  if (nonzero(y) && nonzero(x)) {
    const double r = std::hypot(x, y);
    const double theta = std::atan2(y, x) / 2.0;
    double s = 0.0;
    double c = 0.0;
    ::sincos(theta, &s, &c);
    const double root = std::sqrt(r);
    return {root * c, root * s};
  }
  if (nonzero(y)) {
    const double t = std::sqrt(std::fabs(y) / 2.0);
    return {t, std::copysign(t, y)};
  }
  if (std::signbit(x)) return {0.0, std::copysign(std::sqrt(-x), y)};
  return {std::sqrt(x), y};
}

}  // namespace

core::ComponentPair complex_log(double x, double y) {
  const double imag = std::atan2(y, x);
  const double h = std::hypot(x, y);
  if (std::isnormal(h)) return {std::log(h), imag};
  // Non-finite parts: an infinite part makes the magnitude infinite (even
  // beside a NaN), and a NaN otherwise has no magnitude. The fallback below
  // would answer NaN for two infinite parts and a finite number for a NaN
  // real part beside a finite one.
  if (std::isinf(x) || std::isinf(y)) return {HUGE_VAL, imag};
  if (std::isnan(h)) return {h, imag};
  const auto [large, small] = ordered_magnitudes(x, y);
  const double ratio = small / large;
  return {std::log(large) + 0.5 * std::log1p(ratio * ratio), imag};
}

core::ComponentPair complex_sqrt(double x, double y) {
  // Infinite parts: the polar form would multiply an infinite root by a zero
  // sine or cosine and answer NaN where the root is plainly infinite.
  if (std::isinf(y)) return {HUGE_VAL, y};
  if (std::isinf(x)) {
    if (std::isnan(y)) return x > 0 ? core::ComponentPair{x, y} : core::ComponentPair{y, HUGE_VAL};
    return x > 0 ? core::ComponentPair{x, std::copysign(0.0, y)}
                 : core::ComponentPair{0.0, std::copysign(HUGE_VAL, y)};
  }
  const double large = ordered_magnitudes(x, y).first;
  if (large > kSqrtHighMagnitude) {
    const auto [re, im] = unscaled_sqrt(x * kSqrtScaleDown, y * kSqrtScaleDown);
    return {re * kSqrtRootUp, im * kSqrtRootUp};
  }
  if (large != 0.0 && large < kSqrtLowMagnitude) {
    const auto [re, im] = unscaled_sqrt(x * kSqrtScaleUp, y * kSqrtScaleUp);
    return {re * kSqrtRootDown, im * kSqrtRootDown};
  }
  return unscaled_sqrt(x, y);
}

core::Diagnostic evaluation_diagnostic(std::string_view message) {
  return core::new_error_diagnostic("ZT0505", message);
}

}  // namespace zentar::schema
