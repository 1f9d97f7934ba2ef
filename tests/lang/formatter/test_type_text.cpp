// The source text of types and operator value classes, as the formatter
// writes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "lang/formatter/format.hpp"

namespace zentar::lang {
namespace {

using core::ScalarDomain;
using test::kRange;
using test::name;
using test::real_type;

NamePath path(std::string text) {
  return name_path_from_segment(std::move(text), kRange);
}
AstType node(AstTypeKind kind) {
  return AstType{std::move(kind), kRange, std::nullopt};
}
AstType scalar(ScalarDomain domain, AstExpression dimension) {
  return node(type_kind::Scalar{domain, std::move(dimension)});
}
AstType tensor(std::vector<std::uint32_t> extents, AstType element) {
  return node(type_kind::Tensor{std::move(element), std::move(extents)});
}
AstType array(AstExpression extent, AstType element) {
  return node(type_kind::Array{std::move(element), std::move(extent)});
}
AstOperatorType spatial(std::string text, std::uint64_t rank, TextRange range = kRange) {
  return operator_type::Spatial{std::move(text), rank, range};
}

TEST(AstTypeSourceText, IsTheFormattedType) {
  const auto named = ast_type_source_text(node(type_kind::Named{path("Length")}));
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(*named, "Length");
  const auto nested = ast_type_source_text(
      array(name("n"), tensor({2, 2}, scalar(ScalarDomain::Complex, name("L")))));
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(*nested, "array<tensor<complex<L>, 2, 2>, n>");
}

TEST(OperatorTypeText, UsesTheStoredRank) {
  EXPECT_EQ(operator_type_text(operator_type::Scalar{}).value(), "scalar");
  EXPECT_EQ(operator_type_text(spatial("007", 7)).value(), "spatial[7]");
  // A Type is the canonical source text of its type, whatever the printer
  // available gives.
  const AstType type = real_type();
  const auto text = operator_type_text(operator_type::Type{type});
  const auto direct = ast_type_source_text(type);
  ASSERT_EQ(text.has_value(), direct.has_value());
  if (text) {
    EXPECT_EQ(*text, *direct);
  }
}

}  // namespace
}  // namespace zentar::lang
