#pragma once
// Small builders and result readers shared by the syntax-tree tests.

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"
#include "lang/ast/decimal.hpp"

namespace zentar::lang::test {

inline constexpr TextRange kRange{0, 1};
inline constexpr TextRange kReversed{5, 2};
inline constexpr const char* kReversedMessage = "source range 5..2 is reversed";

// The identifier message of a role and a text.
inline std::string id_message(std::string_view role, std::string_view text) {
  return std::string(role) + " `" + std::string(text) + "` is not an Zentar identifier";
}

// "" for success, else the construction error's message.
template <class R>
std::string message_of(const R& result) {
  return result ? std::string() : result.error().message;
}

inline AstExpression name(std::string text, TextRange range = kRange) {
  return make_expression(expr::Name{std::move(text)}, range);
}
inline AstExpression number(std::string_view text, TextRange range = kRange) {
  return make_expression(expr::Number{*parse_exact_decimal(text)}, range);
}
inline NamePath path(std::initializer_list<std::string> segments, TextRange range = kRange) {
  return name_path_from_segments(std::vector<std::string>(segments), range);
}
inline AstType real_type(TextRange range = kRange) {
  return AstType{type_kind::Scalar{core::ScalarDomain::Real, number("1")}, range, std::nullopt};
}

// A labelled case whose run gives "" on success or the first message.
struct Case {
  const char* label;
  std::function<std::string()> run;
  std::string expected;
};
inline void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.expected) << c.label;
}

}  // namespace zentar::lang::test
