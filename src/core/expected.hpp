#pragma once
// Failures are values: every fallible engine operation returns one of these.

#include <expected>
#include <utility>
#include <vector>

namespace zentar::core {

struct Diagnostic;

// One diagnostic, or the value.
template <class T>
using Expected = std::expected<T, Diagnostic>;

// A list of diagnostics (at least one), or the value.
template <class T>
using ExpectedMany = std::expected<T, std::vector<Diagnostic>>;

}  // namespace zentar::core

// Unwraps an expected value or returns its error from the enclosing function,
// converted to that function's error type. Usable as an expression:
//   auto dim = ZT_TRY(parse_dimension(text));
// (a GNU statement expression: GCC and Clang both accept it).
#define ZT_TRY(...)                                                   \
  ({                                                                  \
    auto&& zt_try_result_ = (__VA_ARGS__);                            \
    if (!zt_try_result_) [[unlikely]]                                 \
      return std::unexpected(std::move(zt_try_result_).error());      \
    std::move(zt_try_result_).value();                                \
  })

// The same for expected<void, E> results, as a statement.
#define ZT_TRY_VOID(...)                                              \
  do {                                                                \
    auto&& zt_try_result_ = (__VA_ARGS__);                            \
    if (!zt_try_result_) [[unlikely]]                                 \
      return std::unexpected(std::move(zt_try_result_).error());      \
  } while (false)
