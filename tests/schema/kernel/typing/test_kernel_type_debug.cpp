#include <gtest/gtest.h>

#include "schema/kernel/typing/expression_type_debug.hpp"

namespace zentar::schema {
namespace {

TEST(KernelTypeDebug, SupportsNameTheirFieldsInOrder) {
  schema::ExpressionType<schema::UnnamedDomain> invariant{core::plain_integer_type(), std::nullopt};
  const std::string text = core::debug_render(invariant);
  EXPECT_EQ(text.rfind("ExpressionType { value_type: ValueType { scalar_domain: Integer", 0), 0u)
      << text;
  EXPECT_TRUE(text.ends_with(", support: None }")) << text;

  const schema::ExpressionSupport<schema::UnnamedDomain> interface {
    schema::support::Interface<schema::UnnamedDomain> { {}, 2 }
  };
  EXPECT_EQ(core::debug_render(interface), "Interface { connection: (), dimensions: 2 }");
  const schema::ExpressionSupport<schema::NamedDomain> boundary{
      schema::support::Boundary<schema::NamedDomain>{"wall", "omega", 3}};
  EXPECT_EQ(core::debug_render(boundary),
            "Boundary { domain: \"wall\", parent: \"omega\", dimensions: 3 }");
  const schema::ExpressionSupport<schema::UnnamedDomain> coordinates{
      schema::support::Coordinates<schema::UnnamedDomain>{
          {}, {schema::CoordinateFactor<schema::UnnamedDomain>{{}, core::DimExponents{}, 1}}}};
  EXPECT_EQ(core::debug_render(coordinates)
                .rfind("Coordinates { domain: (), factors: [((), DimExponents", 0),
            0u);
}

}  // namespace
}  // namespace zentar::schema
