#pragma once
// The two scalar kinds of sparse assembly: a real value is one double, a
// complex value two (real part first). Every assembly operation is written
// once over these predicates and this product.

#include <cmath>
#include <complex>
#include <concepts>

namespace zentar::assembly {

using Complex = std::complex<double>;

template <class S>
concept AssemblyScalar = std::same_as<S, double> || std::same_as<S, Complex>;

inline bool is_finite_scalar(double value) {
  return std::isfinite(value);
}
inline bool is_finite_scalar(Complex value) {
  return std::isfinite(value.real()) && std::isfinite(value.imag());
}

// A NaN is not zero; -0.0 is.
inline bool is_zero_scalar(double value) {
  return value == 0.0;
}
inline bool is_zero_scalar(Complex value) {
  return value.real() == 0.0 && value.imag() == 0.0;
}

// The textbook product, spelled out: std::complex's operator* recovers
// infinities from NaN parts, which would make results depend on the library.
inline double multiply_scalar(double a, double b) {
  return a * b;
}
inline Complex multiply_scalar(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.imag() * b.real() + a.real() * b.imag()};
}

}  // namespace zentar::assembly
