#pragma once
// A small graph builder for the time-derivative proof tests: symbols are
// numbered, every push must succeed, and the graph is finished with the
// last node as its root.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/expression/expr_dag.hpp"

namespace zentar::schema::testing {

class TimeDerivativeGraph {
 public:
  static SemanticNodeId id(std::uint64_t n) { return SemanticNodeId{0, n}; }

  ExprId node(ExprNode node) {
    auto pushed = push_expr_node(builder_, std::move(node));
    EXPECT_TRUE(pushed.has_value());
    return pushed.value_or(0);
  }
  ExprId symbol(ExprSymbol symbol) { return node(ExprNode{expr::Symbol{std::move(symbol)}}); }
  ExprId field(std::uint64_t n) { return symbol({symbol::Field{id(n)}}); }
  ExprId rate(std::uint64_t n, std::uint32_t order = 1) {
    return symbol({symbol::Derivative{id(n), order}});
  }
  ExprId parameter(std::uint64_t n) { return symbol({symbol::Parameter{id(n)}}); }
  ExprId time() { return symbol({symbol::Time{}}); }
  ExprId coordinate(std::uint64_t axis, std::uint64_t support = 900, std::uint64_t factor = 900) {
    return symbol({symbol::Coordinate{id(support), id(factor), axis}});
  }
  ExprId constant(double x) {
    auto type = core::new_value_type(core::ScalarDomain::Real, core::DimExponents{}, {}, false);
    auto literal = core::value_literal_from_real(std::move(type).value(), x);
    EXPECT_TRUE(literal.has_value());
    return node(ExprNode{expr::Constant{std::move(literal).value()}});
  }
  ExprId neg(ExprId a) { return node(ExprNode{expr::Neg{a}}); }
  ExprId add(ExprId a, ExprId b) { return node(ExprNode{expr::Add{a, b}}); }
  ExprId sub(ExprId a, ExprId b) { return node(ExprNode{expr::Sub{a, b}}); }
  ExprId mul(ExprId a, ExprId b) { return node(ExprNode{expr::Mul{a, b}}); }
  ExprId mul(ExprId a, ExprId b, ExprId c) { return mul(mul(a, b), c); }
  ExprId powi(ExprId base, std::int32_t exponent) {
    return node(ExprNode{expr::PowI{base, exponent}});
  }
  ExprId gradient(ExprId a) { return node(ExprNode{expr::Gradient{a}}); }
  ExprId map_factor(CoordinateMapFactorKind kind, std::vector<ExprId> source,
                    std::vector<ExprIdPair> at) {
    return node(ExprNode{expr::CoordinateMapFactor{kind, std::move(source), std::move(at)}});
  }
  ExprId action(ExprId factor, ExprId parameter, std::vector<ExprId> directions) {
    return node(
        ExprNode{expr::CoordinateMapFactorAction{factor, parameter, std::move(directions)}});
  }
  ExprId pullback(ExprId value, std::vector<ExprId> source, std::vector<ExprIdPair> at) {
    return node(ExprNode{expr::Pullback{value, std::move(source), std::move(at)}});
  }
  ExprId partial(ExprId value, ExprId wrt) {
    return node(ExprNode{expr::CoordinatePartial{value, wrt}});
  }
  ExprId apply(const PureOperatorDefinition& definition, std::vector<ExprId> arguments) {
    auto pushed = add_pure_operator_application(builder_, definition, arguments);
    EXPECT_TRUE(pushed.has_value());
    return pushed.value_or(0);
  }

  ExprId last() const { return static_cast<ExprId>(builder_.nodes().size() - 1); }

  // Consumes the builder; the last node is the root.
  ExprDag finish() {
    const ExprId root = last();
    auto dag = finish_expr_dag(std::move(builder_), root);
    EXPECT_TRUE(dag.has_value());
    builder_ = ExprDagBuilder{};
    return std::move(dag).value();
  }

 private:
  ExprDagBuilder builder_;
};

}  // namespace zentar::schema::testing
