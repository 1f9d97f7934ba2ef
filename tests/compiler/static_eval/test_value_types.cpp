#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "compiler/static_eval/value_types.hpp"
#include "lang/ast/document.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler {
namespace {

// The type of the one member of a record written around `type`.
lang::AstType parse_type(std::string_view type) {
  const std::string source = "record R { v: " + std::string(type) + " }\n";
  core::ExpectedMany<lang::AstDocument> parsed = lang::parse_module_source("types.znt", source);
  if (!parsed) {
    ADD_FAILURE() << type << ": " << parsed.error().front().message;
    return {};
  }
  return parsed->records.front().members.front().type;
}

TEST(ValueTypes, ScalarQuantityTypes) {
  const core::Expected<core::ValueType> speed =
      resolve_scalar_quantity_type("types.znt", parse_type("m/s"));
  ASSERT_TRUE(speed.has_value()) << speed.error().message;
  EXPECT_EQ(speed->dimension, core::dim_exponents_from_integers({0, 1, -1, 0, 0, 0, 0}));
  EXPECT_TRUE(speed->is_scalar());

  struct Case {
    std::string_view type;
    std::string_view message;
  };
  const Case cases[] = {
      {"vector<m, 3>", "scalar physical quantities require scalar mathematical types"},
      {"array<m, 2>", "scalar physical quantities require scalar mathematical types"},
      // Nothing is resolved first: no support would be needed to refuse it.
      {"tensor<m, 3, 3>", "scalar physical quantities require scalar mathematical types"},
      {"coordinates<m, Basis>",
       "nominal value type requires its exact lexical declaration binding"},
  };
  for (const Case& c : cases) {
    const lang::AstType type = parse_type(c.type);
    const core::Expected<core::ValueType> resolved =
        resolve_scalar_quantity_type("types.znt", type);
    ASSERT_FALSE(resolved.has_value()) << c.type;
    EXPECT_EQ(resolved.error().message, c.message) << c.type;
    EXPECT_EQ(resolved.error().code.text(), "ZT0603");
    EXPECT_EQ(resolved.error().source_span()->start, type.range.start) << c.type;
  }
}

TEST(ValueTypes, ElementDimensionAndErrorMessages) {
  const core::Expected<core::DimExponents> element =
      resolve_element_dimension("types.znt", parse_type("array<vector<N, 3>, 4>"));
  ASSERT_TRUE(element.has_value()) << element.error().message;
  EXPECT_EQ(*element, core::dim_exponents_from_integers({1, 1, -2, 0, 0, 0, 0}));

  const core::Diagnostic diagnostic =
      value_type_error_message(core::ValueTypeError::ArrayExtent, "types.znt", {4, 9});
  EXPECT_EQ(diagnostic.code.text(), "ZT0603");
  EXPECT_EQ(diagnostic.message, "array extent must be positive");
  EXPECT_EQ(diagnostic.source_span()->end, 9U);
}

}  // namespace
}  // namespace zentar::compiler
