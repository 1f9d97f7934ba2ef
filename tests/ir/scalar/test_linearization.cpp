// Forward-mode linearization of real scalar programs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "ir/scalar/linearization.hpp"

namespace zentar::ir {
namespace {

namespace expr = schema::expr;
using schema::ExprId;
using schema::ExprNode;

class Graph {
 public:
  ExprId add(ExprNode node) { return *schema::push_expr_node(builder_, std::move(node)); }
  ExprId slot(std::uint64_t n) {
    return add(ExprNode{expr::Symbol{{schema::symbol::Field{core::Ulid{0, n}}}}});
  }
  ExprId real(double x) {
    return add(
        ExprNode{expr::Constant{*core::value_literal_from_real(core::plain_real_type({}), x)}});
  }
  schema::ExprDag finish(std::vector<ExprId> roots) {
    return *schema::finish_expr_dag(std::move(builder_), roots);
  }

 private:
  schema::ExprDagBuilder builder_;
};

std::string failure(const core::Expected<PreparedScalarProgram>& result) {
  return result ? std::string("success") : core::display_diagnostic(result.error());
}

TEST(ScalarLinearization, DirectionalDerivativesOfEveryOutput) {
  // f = sin(x) * y + x^3 / y - exp(-x), g = sqrt(y) + log(x) at x = 0.5, y = 4.
  Graph g;
  const ExprId x = g.slot(1), y = g.slot(2);
  const ExprId sin_x = g.add(ExprNode{expr::UnaryMath{schema::UnaryMathFunction::Sin, x}});
  const ExprId cube = g.add(ExprNode{expr::PowI{x, 3}});
  const ExprId neg = g.add(ExprNode{expr::Neg{x}});
  const ExprId exp = g.add(ExprNode{expr::UnaryMath{schema::UnaryMathFunction::Exp, neg}});
  const ExprId f =
      g.add(ExprNode{expr::Sub{g.add(ExprNode{expr::Add{g.add(ExprNode{expr::Mul{sin_x, y}}),
                                                        g.add(ExprNode{expr::Div{cube, y}})}}),
                               exp}});
  const ExprId sqrt_y = g.add(ExprNode{expr::UnaryMath{schema::UnaryMathFunction::Sqrt, y}});
  const ExprId log_x = g.add(ExprNode{expr::UnaryMath{schema::UnaryMathFunction::Log, x}});
  const ExprId h =
      g.add(ExprNode{expr::Add{sqrt_y, g.add(ExprNode{expr::Mul{log_x, g.real(2.0)}})}});
  const schema::ExprDag dag = g.finish({f, h});
  const std::vector<ExprId> outputs{f, h};
  const auto slots = scalar_input_slots(dag, outputs);
  ASSERT_EQ(slots.size(), 2u);  // x and y, in node order

  const double xv = 0.5, yv = 4.0;
  const auto prepared = linearize_typed_program(dag, outputs, slots, std::vector{xv, yv});
  ASSERT_TRUE(prepared.has_value()) << failure(prepared);
  const auto dx = *linearize_scalar_program(*prepared, std::vector{1.0, 0.0});
  const auto dy = *linearize_scalar_program(*prepared, std::vector{0.0, 1.0});
  EXPECT_NEAR(dx[0], std::cos(xv) * yv + 3 * xv * xv / yv + std::exp(-xv), 1e-15);
  EXPECT_NEAR(dy[0], std::sin(xv) - xv * xv * xv / (yv * yv), 1e-15);
  EXPECT_DOUBLE_EQ(dx[1], 2.0 / xv);
  EXPECT_DOUBLE_EQ(dy[1], 0.5 / std::sqrt(yv));
  // A seed is linear: both directions at once give the sum.
  const auto both = *linearize_scalar_program(*prepared, std::vector{1.0, 1.0});
  EXPECT_NEAR(both[0], dx[0] + dy[0], 1e-15);
}

TEST(ScalarLinearization, Refusals) {
  Graph g;
  const ExprId x = g.slot(1);
  const ExprId compare = g.add(ExprNode{expr::Compare{schema::Comparison::Less, x, g.real(1.0)}});
  const ExprId log = g.add(ExprNode{expr::UnaryMath{schema::UnaryMathFunction::Log, x}});
  const ExprId other = g.slot(2);
  const schema::ExprDag dag = g.finish({compare, log, other});
  const std::vector<schema::ExprSymbol> only_x = scalar_input_slots(dag, std::vector{log});

  EXPECT_EQ(failure(linearize_typed_program(dag, std::vector{compare}, only_x, std::vector{1.0})),
            "error[ZT0001]: operator IR linearization supports only real scalar arithmetic; "
            "found Compare");
  EXPECT_EQ(failure(linearize_typed_program(dag, std::vector{other}, only_x, std::vector{1.0})),
            "error[ZT0001]: operator IR linearization supports only real scalar arithmetic; "
            "found Symbol");
  EXPECT_EQ(failure(linearize_typed_program(dag, std::vector{log}, only_x, std::vector{-1.0})),
            "error[ZT0505]: reference evaluation produced NaN or infinity");
  // log at 0 is refused when evaluated, before any derivative.
  EXPECT_EQ(failure(linearize_typed_program(dag, std::vector{log}, only_x, std::vector{0.0})),
            "error[ZT0505]: reference evaluation produced NaN or infinity");
  // Nodes no output reaches are never looked at.
  EXPECT_EQ(failure(linearize_typed_program(dag, std::vector{log}, only_x, std::vector{2.0})),
            "success");
}

}  // namespace
}  // namespace zentar::ir
