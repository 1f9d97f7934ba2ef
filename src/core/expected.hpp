#pragma once
// Failures are values: every fallible engine operation returns one of these.
// Both are [[nodiscard]] class types, so an ignored result does not compile;
// a result dropped on purpose is cast to void with the reason beside it.

#include <concepts>
#include <expected>
#include <utility>
#include <vector>

namespace zentar::core {

struct Diagnostic;

// One diagnostic, or the value. A std::expected in all but name: it converts
// to and from std::expected<T, Diagnostic> and keeps its whole interface.
template <class T>
class [[nodiscard]] Expected : public std::expected<T, Diagnostic> {
 public:
  using Base = std::expected<T, Diagnostic>;
  using Base::Base;
  Expected() = default;
  Expected(const Base& other) : Base(other) {}        // NOLINT: implicit on purpose
  Expected(Base&& other) : Base(std::move(other)) {}  // NOLINT: implicit on purpose

  // Without it, std::expected's comparison with a plain value would take the
  // other Expected for that value and recurse.
  template <class A, class B>
    requires std::same_as<A, Expected> && std::same_as<B, Expected>
  friend bool operator==(const A& a, const B& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

// A list of diagnostics (at least one), or the value.
template <class T>
class [[nodiscard]] ExpectedMany : public std::expected<T, std::vector<Diagnostic>> {
 public:
  using Base = std::expected<T, std::vector<Diagnostic>>;
  using Base::Base;
  ExpectedMany() = default;
  ExpectedMany(const Base& other) : Base(other) {}        // NOLINT: implicit on purpose
  ExpectedMany(Base&& other) : Base(std::move(other)) {}  // NOLINT: implicit on purpose

  template <class A, class B>
    requires std::same_as<A, ExpectedMany> && std::same_as<B, ExpectedMany>
  friend bool operator==(const A& a, const B& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

}  // namespace zentar::core

namespace zentar::core::detail {

// The left operand ZT_TRY puts before its statement expression. It has no
// operator but this one, so an operand written before the macro call
// (`a + ZT_TRY(...)`, `!ZT_TRY(...)`) binds to the marker and fails to compile.
struct TryMarker {};

template <class T>
T operator<<=(TryMarker, T&& value) {
  return static_cast<T&&>(value);
}

}  // namespace zentar::core::detail

// Unwraps an expected value or returns its error from the enclosing function,
// converted to that function's error type (a GNU statement expression: GCC and
// Clang both accept it). Each use gets its own internal name, so nested uses
// do not shadow one another.
//
// It may only stand as the whole right-hand side of a statement:
//   auto dim = ZT_TRY(parse_dimension(text));
//   auto [lhs, rhs] = ZT_TRY(split(text));
//   out.dim = ZT_TRY(parse_dimension(text));
//   return ZT_TRY(parse_dimension(text));
// Anywhere else (inside a braced initializer, an argument list, or as one
// operand of a larger expression) the early return leaks: GCC does not destroy
// the aggregate members or argument temporaries the enclosing expression has
// already built. Hoist the call into a local first:
//   auto definition = ZT_TRY(read_definition(fields));
//   return Node{std::move(id), std::move(definition)};
// The expansion enforces most of this: it starts with a marker operand that
// no other operator accepts and ends its statement with a no-op declaration,
// so a use inside parentheses or braces, or after an operator that binds
// tighter than `<<=`, does not compile. One consequence: a ZT_TRY statement
// that is the body of an `if`, `else` or loop must be braced (unbraced, it
// draws a misleading-indentation warning, or breaks a following `else`).
// `scripts/check-try` (run as a test) names the rest: uses after `?:`, `,`
// or a compound assignment, and discarded results (use ZT_TRY_VOID).
#define ZT_TRY_CONCAT_INNER_(a, b) a##b
#define ZT_TRY_CONCAT_(a, b) ZT_TRY_CONCAT_INNER_(a, b)
#define ZT_TRY(...) ZT_TRY_IMPL_(ZT_TRY_CONCAT_(zt_try_result_, __COUNTER__), __VA_ARGS__)
#define ZT_TRY_IMPL_(name, ...)                                       \
  ::zentar::core::detail::TryMarker{} <<= ({                          \
    auto&& name = (__VA_ARGS__);                                      \
    if (!name) [[unlikely]]                                           \
      return std::unexpected(std::move(name).error());                \
    std::move(name).value();                                          \
  });                                                                 \
  static_assert(true)

// The same for expected<void, E> results, as a statement.
#define ZT_TRY_VOID(...) ZT_TRY_VOID_IMPL_(ZT_TRY_CONCAT_(zt_try_result_, __COUNTER__), __VA_ARGS__)
#define ZT_TRY_VOID_IMPL_(name, ...)                                  \
  do {                                                                \
    auto&& name = (__VA_ARGS__);                                      \
    if (!name) [[unlikely]]                                           \
      return std::unexpected(std::move(name).error());                \
  } while (false)
