#pragma once
// Integer arithmetic that reports overflow instead of wrapping or invoking
// undefined behaviour.

#include <concepts>
#include <optional>
#include <utility>

namespace zentar::core {

template <std::integral T>
constexpr std::optional<T> checked_add(T a, T b) {
  T result;
  if (__builtin_add_overflow(a, b, &result)) return std::nullopt;
  return result;
}

template <std::integral T>
constexpr std::optional<T> checked_sub(T a, T b) {
  T result;
  if (__builtin_sub_overflow(a, b, &result)) return std::nullopt;
  return result;
}

template <std::integral T>
constexpr std::optional<T> checked_mul(T a, T b) {
  T result;
  if (__builtin_mul_overflow(a, b, &result)) return std::nullopt;
  return result;
}

// The value of `from` as `To`, or nothing when it does not fit.
template <std::integral To, std::integral From>
constexpr std::optional<To> checked_cast(From from) {
  if (!std::in_range<To>(from)) return std::nullopt;
  return static_cast<To>(from);
}

}  // namespace zentar::core
