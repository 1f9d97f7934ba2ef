// Descriptor tangents of the initial tangent and their compatibility residuals.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "program_fixture.hpp"
#include "sem/interpreter/tangents.hpp"

namespace zentar::sem {
namespace {

using namespace testing;

// States 1 and 2 (dimensionless); each equation `side = 0` is a Relation of
// its own with a continuous Activation. `second` is one second, so that rates
// and time combine with the states.
class System {
 public:
  System() {
    b.field(1, real_type(), true);
    b.field(2, real_type(), true);
  }
  void equation(std::uint64_t n, const std::function<schema::ExprId(Expr&)>& side,
                std::initializer_list<RawId> reads) {
    Expr e;
    const schema::ExprId left = side(e);
    const RawId node = b.relation(n, e.finish({left, e.constant(real(0.0))}));
    b.depends(node, reads);
    b.activate(n + 100, node);
    plan.continuous_relations.insert(node);
  }
  std::vector<ScalarDescriptorTangent> tangent(std::initializer_list<std::uint64_t> states,
                                               std::uint32_t order = 1) {
    for (std::uint64_t s : states) plan.derivative_orders[fld(s)] = order;
    auto program = b.admit();
    EXPECT_TRUE(program.has_value()) << (program ? "" : rendered(program.error()).front());
    return program ? initial_tangent(*program, plan) : std::vector<ScalarDescriptorTangent>{};
  }
  ProgramBuilder b;
  ReferenceExecutionPlan plan;
};

schema::ExprId second(Expr& e) {
  return e.constant(real(1.0, time_dim()));
}
schema::ExprId per_second(Expr& e) {
  return e.constant(real(1.0, per_time({})));
}
// The rate of state n, made dimensionless.
schema::ExprId rate(Expr& e, std::uint64_t n) {
  return e.mul(e.rate(n), second(e));
}

TEST(InitialTangent, AnAlgebraicConstraintGivesOneRow) {
  System s;
  s.equation(10, [](Expr& e) { return e.plus(rate(e, 2), e.field(1)); }, {fld(1), fld(2)});
  s.equation(11, [](Expr& e) { return e.sub(e.field(1), e.mul(e.time(), per_second(e))); },
             {fld(1)});
  const auto rows = s.tangent({1, 2});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (ScalarDescriptorTangent{{{fld(1), 1.0}, {fld(2), 0.0}}, -1.0}));

  DerivativeMap rates;
  rates.emplace(DerivativeKey{fld(1), 1}, real(3.0, per_time({})));
  rates.emplace(DerivativeKey{fld(2), 1}, real(5.0, per_time({})));
  EXPECT_EQ(*compatibility_residual(rows[0], rates), 2.0);  // x1' - 1
  rates.erase(DerivativeKey{fld(1), 1});
  EXPECT_FALSE(compatibility_residual(rows[0], rates).has_value());
}

TEST(InitialTangent, NoRowsOutsideItsForm) {
  struct Case {
    const char* name;
    std::function<void(System&)> build;
    std::uint32_t order = 1;
  };
  const auto regular = [](System& s) {
    s.equation(10, [](Expr& e) { return e.plus(rate(e, 1), e.field(1)); }, {fld(1)});
    s.equation(11, [](Expr& e) { return e.sub(rate(e, 2), e.field(1)); }, {fld(1), fld(2)});
  };
  const std::vector<Case> cases = {
      {"regular rates", regular},
      {"second order", regular, 2},
      {"valued port",
       [&](System& s) {
         regular(s);
         s.plan.valued_ports.insert(id(OntologyKind::Port, 4));
       }},
      {"product of states",
       [](System& s) {
         s.equation(10, [](Expr& e) { return e.plus(rate(e, 1), e.mul(e.field(1), e.field(2))); },
                    {fld(1), fld(2)});
         s.equation(11, [](Expr& e) { return e.field(1); }, {fld(1)});
       }},
      {"too few residuals",
       [](System& s) { s.equation(11, [](Expr& e) { return e.field(1); }, {fld(1)}); }},
  };
  for (const Case& c : cases) {
    System s;
    c.build(s);
    EXPECT_TRUE(s.tangent({1, 2}, c.order).empty()) << c.name;
  }
}

TEST(InitialTangent, TheLaterOfEqualPivotsWins) {
  // Both rows hold x1' with magnitude 1: the second becomes the pivot, and
  // the first, minus it, is the constraint x1 - 2 x2.
  System s;
  s.equation(10, [](Expr& e) { return e.plus(rate(e, 1), e.field(1)); }, {fld(1)});
  s.equation(11,
             [](Expr& e) { return e.plus(rate(e, 1), e.mul(e.constant(real(2.0)), e.field(2))); },
             {fld(1), fld(2)});
  const auto rows = s.tangent({1, 2});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (ScalarDescriptorTangent{{{fld(1), 1.0}, {fld(2), -2.0}}, 0.0}));
}

}  // namespace
}  // namespace zentar::sem
