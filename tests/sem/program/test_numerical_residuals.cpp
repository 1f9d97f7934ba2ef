#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sem/program/numerical_residuals.hpp"

namespace zentar::sem::testing {
namespace {

// Relation 10 over Fields 2 and 3, activated continuously; `build` returns
// its roots.
SemanticProgram admitted(const std::function<std::vector<schema::ExprId>(Expr&)>& build,
                         core::ValueType type = real_type(),
                         std::vector<schema::ConditionKind> conditions = {}) {
  ProgramBuilder b;
  b.field(2, type);
  b.field(3, type);
  Expr e;
  const auto roots = build(e);
  const RawId relation = b.relation(10, e.finish(roots), false, std::move(conditions));
  b.depends(relation, {fld(2), fld(3)});
  b.activate(20, relation);
  auto program = b.admit();
  EXPECT_TRUE(program.has_value()) << rendered(program.error()).front();
  return std::move(program).value();
}

TEST(NumericalResiduals, OneRootPerEquation) {
  // f2 = 0 keeps f2 as its residual; f2 = f3 appends one Sub at the old node
  // count; f3 + f2 = 0 needs no node either.
  const SemanticProgram program = admitted([](Expr& e) {
    const auto f2 = e.field(2);
    const auto zero = e.zero(real_type());
    const auto f3 = e.field(3);
    const auto sum = e.plus(f3, f2);
    return std::vector{f2, zero, f2, f3, sum, zero};
  });
  auto residuals = project_numerical_residuals(program, rel(10));
  ASSERT_TRUE(residuals.has_value()) << residuals.error().message;
  EXPECT_EQ(residuals->nodes().size(), 5u);
  EXPECT_EQ(residuals->roots(), (std::vector<schema::ExprId>{0, 4, 3}));
  EXPECT_TRUE(residuals->nodes()[4] == (schema::ExprNode{schema::expr::Sub{0, 2}}));
  // The Relation's own graph is untouched.
  const auto& relation = std::get<graph::RelationDefinition>(*program.definitions.at(rel(10)));
  EXPECT_EQ(relation.dag.nodes().size(), 4u);
}

TEST(NumericalResiduals, Refusals) {
  const RawId r = rel(10);
  const auto pair = [](Expr& e) {
    const auto f2 = e.field(2);
    return std::vector{f2, e.field(3)};
  };
  const SemanticProgram inequality =
      admitted(pair, real_type(), {schema::ConditionKind::Inequality});
  const SemanticProgram integers = admitted(pair, integer_type());
  const std::vector<std::pair<core::Expected<schema::ExprDag>, std::string>> cases = {
      {project_numerical_residuals(integers, fld(2)),
       on(fld(2), "numerical projection requires a Relation")},
      {project_numerical_residuals(integers, rel(11)),
       on(rel(11), "numerical projection requires a Relation")},
      {project_numerical_residuals(inequality, r),
       on(r, "inequalities and complementarity require an explicit constrained realization")},
      {project_numerical_residuals(integers, r),
       on(r, "discrete equation sides have no numerical residual projection", "ZT0001")},
  };
  for (const auto& [result, expected] : cases) {
    ASSERT_FALSE(result.has_value()) << expected;
    EXPECT_EQ(core::display_diagnostic(result.error()), expected);
  }
}

}  // namespace
}  // namespace zentar::sem::testing
