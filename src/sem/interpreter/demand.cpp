#include "sem/interpreter/demand.hpp"

#include <cmath>
#include <functional>
#include <type_traits>
#include <utility>

#include "core/checked.hpp"
#include "core/overloaded.hpp"
#include "schema/kernel/expression/unary_math/evaluate.hpp"
#include "schema/kernel/typing/construction.hpp"
#include "sem/interpreter/coordinate_factors.hpp"
#include "sem/interpreter/entity_path.hpp"
#include "sem/interpreter/evaluation_point.hpp"
#include "sem/interpreter/finite_values.hpp"
#include "sem/interpreter/numeric.hpp"
#include "sem/interpreter/spatial_values.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

using core::Diagnostic;
using core::Expected;
using core::ValueLiteral;
using schema::ExprId;

namespace {

using core::Overloaded;

using Memo = std::vector<std::optional<ValueLiteral>>;

// Phases of the work stack.
enum Phase : std::uint32_t {
  kExpand = 0,
  kCombine = 1,
  kLogicalLeftKnown = 2,
  kConditionKnown = 3,
};

constexpr std::string_view kOneSidedMessage =
    "one-sided analytic evaluation requires admitted continuous arithmetic; piecewise or branch "
    "limits are unavailable";

Diagnostic zt0001(std::string_view message) {
  return core::new_error_diagnostic("ZT0001", message);
}

bool is_branch_math(schema::UnaryMathFunction function) {
  return function == schema::UnaryMathFunction::Sqrt ||
         function == schema::UnaryMathFunction::Log || function == schema::UnaryMathFunction::Arg;
}

bool definition_has_branches(const schema::PureOperatorDefinition& definition) {
  for (const schema::CalculusNode& node : definition.nodes()) {
    if (std::holds_alternative<schema::calculus::Require>(node) ||
        std::holds_alternative<schema::calculus::Compare>(node) ||
        std::holds_alternative<schema::calculus::Select>(node)) {
      return true;
    }
    if (const auto* math = std::get_if<schema::calculus::UnaryMath>(&node);
        math != nullptr && is_branch_math(math->function)) {
      return true;
    }
  }
  return false;
}

// Nodes whose one-sided limit is not admitted continuous arithmetic.
Expected<bool> is_piecewise_node(const schema::ExprDag& graph, const schema::ExprNode& node) {
  return std::visit(
      Overloaded{
          [](const schema::expr::Require&) -> Expected<bool> { return true; },
          [](const schema::expr::Select&) -> Expected<bool> { return true; },
          [](const schema::expr::Compare&) -> Expected<bool> { return true; },
          [](const schema::expr::Quotient&) -> Expected<bool> { return true; },
          [](const schema::expr::Remainder&) -> Expected<bool> { return true; },
          [](const schema::expr::ToInteger&) -> Expected<bool> { return true; },
          [](const schema::expr::UnaryMath& math) -> Expected<bool> {
            return is_branch_math(math.function);
          },
          [&](const schema::expr::PureOperatorApplication& application) -> Expected<bool> {
            const schema::PureOperatorDefinition* definition =
                ZT_TRY(schema::applied_definition(graph, application));
            return definition_has_branches(*definition);
          },
          [](const auto&) -> Expected<bool> { return false; },
      },
      node.kind);
}

std::optional<NumericBinaryOp> numeric_binary_op(const schema::ExprNode& node) {
  return std::visit(Overloaded{
                        [](const schema::expr::Add&) -> std::optional<NumericBinaryOp> {
                          return NumericBinaryOp::Add;
                        },
                        [](const schema::expr::Sub&) -> std::optional<NumericBinaryOp> {
                          return NumericBinaryOp::Sub;
                        },
                        [](const schema::expr::Mul&) -> std::optional<NumericBinaryOp> {
                          return NumericBinaryOp::Mul;
                        },
                        [](const schema::expr::Div&) -> std::optional<NumericBinaryOp> {
                          return NumericBinaryOp::Div;
                        },
                        [](const schema::expr::Complex&) -> std::optional<NumericBinaryOp> {
                          return NumericBinaryOp::Complex;
                        },
                        [](const auto&) -> std::optional<NumericBinaryOp> { return std::nullopt; },
                    },
                    node.kind);
}

Diagnostic channel_arithmetic_error() {
  return zt0001("channel arrays require explicit indexing before arithmetic");
}

template <class T>
Expected<T> exact(core::LiteralResult<T> result) {
  if (!result) return std::unexpected(exact_operation_error(result.error()));
  return std::move(*result);
}

schema::ExpressionType<core::RawId> unsupported_type(const ValueLiteral& value) {
  return schema::ExpressionType<core::RawId>{value.value_type, std::nullopt};
}

Expected<ValueLiteral> spatial_node_value(DemandContext& context, ExprId node,
                                          const EvaluationPoint& point) {
  return evaluate_spatial_polynomial(*context.program, context.owner, *context.graph, node, point,
                                     context.component_work, *context.value_source);
}

// `node` is the factor, or its action when `directions` are given.
Expected<ValueLiteral> map_factor_value(DemandContext& context, ExprId node,
                                        const schema::expr::CoordinateMapFactor& factor,
                                        const EvaluationPoint* point,
                                        std::optional<std::span<const ExprId>> directions) {
  return evaluate_map_factor(context, node, factor.factor, factor.source, factor.at, point,
                             directions);
}

PointSide point_side(std::optional<schema::EvaluationSide> side) {
  if (!side) return PointSide::None;
  return *side == schema::EvaluationSide::Lower ? PointSide::Lower : PointSide::Upper;
}

// One call of evaluate_demand: its own memo and stack over the shared context.
class DemandWalk {
 public:
  DemandWalk(DemandContext& context, const EvaluationPoint* point, std::uint32_t depth)
      : context_(context), graph_(*context.graph), point_(point), depth_(depth) {}

  Expected<std::vector<ValueLiteral>> run(std::span<const ExprId> roots) {
    memo_.resize(graph_.nodes().size());
    for (ExprId root : roots) {
      stack_.push_back({kExpand, root});
      while (!stack_.empty()) {
        const auto [phase, node] = stack_.back();
        stack_.pop_back();
        ZT_TRY_VOID(step(phase, node));
      }
    }
    std::vector<ValueLiteral> values;
    values.reserve(roots.size());
    for (ExprId root : roots) values.push_back(*memo_[root]);
    return values;
  }

 private:
  Expected<void> step(std::uint32_t phase, ExprId node) {
    if (node >= graph_.nodes().size()) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0301", "requested expression root is unavailable"));
    }
    if (memo_[node]) return {};
    const schema::ExprNode& expr = graph_.nodes()[node];
    if (point_ != nullptr && point_->side != PointSide::None) {
      const bool piecewise = ZT_TRY(is_piecewise_node(graph_, expr));
      if (piecewise) return std::unexpected(core::new_error_diagnostic("ZT0301", kOneSidedMessage));
    }
    switch (phase) {
      case kExpand:
        return expand(node, expr);
      case kLogicalLeftKnown:
        return logical_left_known(node, expr);
      case kConditionKnown:
        return condition_known(node, expr);
      default:
        return combine(node, expr);
    }
  }

  // Combine after the operands, in node order (the first on top).
  void push_operands(ExprId node, std::span<const ExprId> operands) {
    stack_.push_back({kCombine, node});
    for (auto it = operands.rbegin(); it != operands.rend(); ++it) stack_.push_back({kExpand, *it});
  }

  Expected<void> store(ExprId node, ValueLiteral value) {
    ZT_TRY_VOID(charge_expression_work(context_.component_work,
                                       core::value_type_component_count(value.value_type)));
    memo_[node] = std::move(value);
    return {};
  }
  Expected<void> store_uncounted(ExprId node, ValueLiteral value) {
    memo_[node] = std::move(value);
    return {};
  }

  // The memo value of an operand, read in place.
  Expected<const ValueLiteral*> operand(ExprId id) const {
    if (id < memo_.size() && memo_[id]) return &*memo_[id];
    return std::unexpected(demand_operand(memo_, context_.owner, id).error());
  }

  Expected<void> test_budget(std::uint64_t amount) const {
    std::uint64_t probe = context_.component_work;
    return charge_expression_work(probe, amount);
  }

  Expected<void> expand(ExprId node, const schema::ExprNode& expr) {
    namespace e = schema::expr;
    return std::visit(
        Overloaded{
            [&](const e::Constant& constant) -> Expected<void> {
              ZT_TRY_VOID(
                  test_budget(core::value_type_component_count(constant.value->value_type)));
              return store(node, *constant.value);
            },
            [&](const e::Symbol& symbol) -> Expected<void> {
              return evaluate_symbol(node, symbol.symbol);
            },
            [&](const e::And& logical) -> Expected<void> {
              stack_.push_back({kLogicalLeftKnown, node});
              stack_.push_back({kExpand, logical.left});
              return {};
            },
            [&](const e::Or& logical) -> Expected<void> {
              stack_.push_back({kLogicalLeftKnown, node});
              stack_.push_back({kExpand, logical.left});
              return {};
            },
            [&](const e::Select& select) -> Expected<void> {
              stack_.push_back({kConditionKnown, node});
              stack_.push_back({kExpand, select.condition});
              return {};
            },
            [&](const e::Require& require) -> Expected<void> {
              stack_.push_back({kConditionKnown, node});
              stack_.push_back({kExpand, require.condition});
              return {};
            },
            [&](const e::Array& array) -> Expected<void> {
              ZT_TRY_VOID(test_budget(array.elements.size()));
              push_operands(node, array.elements);
              return {};
            },
            [&](const e::PureOperatorApplication& application) -> Expected<void> {
              ZT_TRY_VOID(test_budget(application.arguments.size()));
              push_operands(node, application.arguments);
              return {};
            },
            [&](const e::Gradient&) -> Expected<void> { return spatial(node); },
            [&](const e::Divergence&) -> Expected<void> { return spatial(node); },
            [&](const e::Trace&) -> Expected<void> { return spatial(node); },
            [&](const e::NormalComponent&) -> Expected<void> { return spatial(node); },
            [&](const e::SymmetricPart&) -> Expected<void> { return outside_profile(); },
            [&](const e::IsotropicLift&) -> Expected<void> { return outside_profile(); },
            [&](const e::CoordinateMapFactor& factor) -> Expected<void> {
              auto factor_value =
                  ZT_TRY(map_factor_value(context_, node, factor, point_, std::nullopt));
              return store_uncounted(node, std::move(factor_value));
            },
            [&](const e::CoordinateMapFactorAction& action) -> Expected<void> {
              const auto* factor =
                  action.value < graph_.nodes().size()
                      ? std::get_if<e::CoordinateMapFactor>(&graph_.nodes()[action.value].kind)
                      : nullptr;
              if (factor == nullptr) {
                return std::unexpected(core::new_error_diagnostic(
                    "ZT0301", "coordinate-map action lost its exact factor"));
              }
              auto factor_value = ZT_TRY(map_factor_value(
                  context_, node, *factor, point_, std::span<const ExprId>(action.directions)));
              return store_uncounted(node, std::move(factor_value));
            },
            [&](const e::CoordinatePartial& partial) -> Expected<void> {
              return coordinate_partial(node, partial);
            },
            [&](const e::Evaluate& evaluate) -> Expected<void> {
              auto evaluated = ZT_TRY(
                  evaluate_at(evaluate.value, evaluate.at, point_side(evaluate.side)));
              return store_uncounted(node, std::move(evaluated));
            },
            [&](const e::Pullback& pullback) -> Expected<void> {
              return evaluate_pullback(node, pullback);
            },
            [&](const auto&) -> Expected<void> {
              push_operands(node, schema::expr_node_operands(expr));
              return {};
            },
        },
        expr.kind);
  }

  Expected<void> outside_profile() const {
    return std::unexpected(zt0001("expression node is outside the reference execution profile"));
  }

  Expected<void> spatial(ExprId node) {
    if (context_.program == nullptr) {
      return std::unexpected(
          zt0001("analytic spatial evaluation requires its exact KernelProgram"));
    }
    if (point_ == nullptr) {
      return std::unexpected(zt0001("analytic spatial evaluation requires an exact point"));
    }
    auto node_value = ZT_TRY(spatial_node_value(context_, node, *point_));
    return store_uncounted(node, std::move(node_value));
  }

  Expected<void> evaluate_symbol(ExprId node, const schema::ExprSymbol& symbol) {
    if (const auto* coordinate = std::get_if<schema::symbol::Coordinate>(&symbol.value);
        coordinate != nullptr && point_ != nullptr) {
      auto point_coordinate = ZT_TRY(read_point_coordinate(*point_, *coordinate));
      return store(node, std::move(point_coordinate));
    }
    ValueSource& source = ZT_TRY(value_source());
    Expected<ValueLiteral> value = source.demand(DemandRequest{symbol}, point_);
    if (!value) {
      return std::unexpected(
          attach_expression_path(std::move(value).error(), context_.owner, node));
    }
    return store(node, std::move(*value));
  }

  Expected<void> coordinate_partial(ExprId node, const schema::expr::CoordinatePartial& partial) {
    if (point_ == nullptr) {
      return std::unexpected(
          zt0001("coordinate partial requires an admitted point reconstruction"));
    }
    const schema::symbol::Field* field = symbol_as<schema::symbol::Field>(partial.value);
    const schema::symbol::Coordinate* coordinate =
        symbol_as<schema::symbol::Coordinate>(partial.wrt);
    if (field == nullptr || coordinate == nullptr) {
      return std::unexpected(
          zt0001("point partial requires a Field and exact coordinate selector"));
    }
    ZT_TRY_VOID(read_point_coordinate(*point_, *coordinate));
    FieldPartial request{core::RawId{core::OntologyKind::Field, field->id},
                         core::RawId{core::OntologyKind::Domain, coordinate->factor},
                         coordinate->axis};
    ValueSource& source = ZT_TRY(value_source());
    auto demanded = ZT_TRY(source.demand(DemandRequest{request}, point_));
    return store_uncounted(node, std::move(demanded));
  }

  // Every entry point supplies a source; a context without one is a
  // caller's fault, not a property of the graph.
  Expected<std::reference_wrapper<ValueSource>> value_source() const {
    if (!context_.value_source) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0002", "expression evaluation has no value source"));
    }
    return std::ref(*context_.value_source);
  }

  template <class S>
  const S* symbol_as(ExprId id) const {
    if (id >= graph_.nodes().size()) return nullptr;
    const auto* symbol = std::get_if<schema::expr::Symbol>(&graph_.nodes()[id].kind);
    return symbol == nullptr ? nullptr : std::get_if<S>(&symbol->symbol.value);
  }

  // Binds the coordinates at the current point, then evaluates `value` at the
  // new point, both one level deeper.
  Expected<ValueLiteral> evaluate_at(ExprId value, std::span<const schema::ExprIdPair> bindings,
                                     PointSide side) {
    if (context_.program == nullptr) {
      return std::unexpected(zt0001("point evaluation requires its exact KernelProgram"));
    }
    std::vector<ExprId> expressions;
    expressions.reserve(bindings.size());
    for (const schema::ExprIdPair& binding : bindings) expressions.push_back(binding.second);
    const std::vector<ValueLiteral> coordinates =
        ZT_TRY(evaluate_demand(context_, expressions, point_, depth_ + 1));
    const EvaluationPoint inner =
        ZT_TRY(make_evaluation_point(*context_.program, graph_, bindings, coordinates, side));
    const ExprId root[] = {value};
    std::vector<ValueLiteral> values = ZT_TRY(evaluate_demand(context_, root, &inner, depth_ + 1));
    return std::move(values.front());
  }

  Expected<void> evaluate_pullback(ExprId node, const schema::expr::Pullback& pullback) {
    if (point_ == nullptr) {
      return std::unexpected(core::new_error_diagnostic(
          "ZT0502", "coordinate pullback requires an exact source point"));
    }
    if (point_->side != PointSide::None) {
      return std::unexpected(
          zt0001("one-sided coordinate pullback requires an admitted orientation transform"));
    }
    for (ExprId source : pullback.source) {
      const schema::symbol::Coordinate* coordinate = symbol_as<schema::symbol::Coordinate>(source);
      if (coordinate == nullptr) {
        return std::unexpected(core::new_error_diagnostic(
            "ZT0301", "coordinate pullback source selector is not a coordinate"));
      }
      ZT_TRY_VOID(read_point_coordinate(*point_, *coordinate));
    }
    auto evaluated = ZT_TRY(evaluate_at(pullback.value, pullback.at, PointSide::None));
    return store_uncounted(node, std::move(evaluated));
  }

  Expected<void> logical_left_known(ExprId node, const schema::ExprNode& expr) {
    const bool is_and = std::holds_alternative<schema::expr::And>(expr.kind);
    const std::vector<ExprId> ids = schema::expr_node_operands(expr);  // left, right
    const bool decided = ZT_TRY(boolean_operand(ids[0]));
    if (decided != is_and) return store_uncounted(node, core::value_literal_from_boolean(decided));
    stack_.push_back({kCombine, node});
    stack_.push_back({kExpand, ids[1]});
    return {};
  }

  Expected<void> condition_known(ExprId node, const schema::ExprNode& expr) {
    if (const auto* select = std::get_if<schema::expr::Select>(&expr.kind)) {
      const bool condition = ZT_TRY(boolean_operand(select->condition));
      stack_.push_back({kCombine, node});
      stack_.push_back({kExpand, condition ? select->then_value : select->else_value});
      return {};
    }
    const auto& require = std::get<schema::expr::Require>(expr.kind);
    auto holds = ZT_TRY(boolean_operand(require.condition));
    if (!holds) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0505", "required expression domain condition is false"));
    }
    stack_.push_back({kCombine, node});
    stack_.push_back({kExpand, require.value});
    return {};
  }

  Expected<bool> boolean_operand(ExprId id) const {
    const ValueLiteral* value = ZT_TRY(operand(id));
    return require_scalar_boolean(*value);
  }

  template <class F>
  Expected<ValueLiteral> unary(ExprId id, F&& f) const {
    const ValueLiteral* value = ZT_TRY(operand(id));
    return f(*value);
  }
  template <class F>
  Expected<ValueLiteral> binary(ExprId left, ExprId right, F&& f) const {
    const ValueLiteral* l = ZT_TRY(operand(left));
    const ValueLiteral* r = ZT_TRY(operand(right));
    return f(*l, *r);
  }
  Expected<ValueLiteral> copy(ExprId id) const {
    const ValueLiteral* value = ZT_TRY(operand(id));
    return *value;
  }

  Expected<void> combine(ExprId node, const schema::ExprNode& expr) {
    Expected<ValueLiteral> value = combined(expr);
    if (!value) return std::unexpected(std::move(value).error());
    return store(node, std::move(*value));
  }

  // The value of a node whose needed operands are all in the memo.
  Expected<ValueLiteral> combined(const schema::ExprNode& expr) {
    namespace e = schema::expr;
    if (const std::optional<NumericBinaryOp> op = numeric_binary_op(expr)) {
      const std::vector<ExprId> ids = schema::expr_node_operands(expr);
      return binary(ids[0], ids[1], [&](const ValueLiteral& l, const ValueLiteral& r) {
        return binary_arithmetic(*op, l, r);
      });
    }
    const auto exact_unary = [&](ExprId id,
                                 core::LiteralResult<ValueLiteral> (*f)(const ValueLiteral&)) {
      return unary(id, [f](const ValueLiteral& v) { return exact(f(v)); });
    };
    const auto division = [&](ExprId left, ExprId right, core::IntegerDivision operation) {
      return binary(left, right, [operation](const ValueLiteral& l, const ValueLiteral& r) {
        return exact(core::integer_literal_divide(l, r, operation));
      });
    };
    return std::visit(
        Overloaded{
            [&](const e::Not& n) -> Expected<ValueLiteral> {
              const bool value = ZT_TRY(boolean_operand(n.value));
              return core::value_literal_from_boolean(!value);
            },
            [&](const e::And& a) -> Expected<ValueLiteral> {
              auto right = ZT_TRY(boolean_operand(a.right));
              return core::value_literal_from_boolean(right);
            },
            [&](const e::Or& o) -> Expected<ValueLiteral> {
              auto right = ZT_TRY(boolean_operand(o.right));
              return core::value_literal_from_boolean(right);
            },
            [&](const e::Select& s) -> Expected<ValueLiteral> {
              const bool condition = ZT_TRY(boolean_operand(s.condition));
              return copy(condition ? s.then_value : s.else_value);
            },
            [&](const e::Require& r) { return copy(r.value); },
            [&](const e::Sample& s) { return copy(s.value); },
            [&](const e::Hold& h) { return copy(h.value); },
            [&](const e::Compare& c) {
              return binary(c.left, c.right, [&](const ValueLiteral& l, const ValueLiteral& r) {
                return compare_values(c.comparison, l, r);
              });
            },
            [&](const e::Array& a) -> Expected<ValueLiteral> {
              const std::vector<ValueLiteral> elements =
                  ZT_TRY(fetch_operand_values(memo_, context_.owner, a.elements));
              std::vector<schema::ExpressionType<core::RawId>> types;
              types.reserve(elements.size());
              for (const ValueLiteral& element : elements) {
                ZT_TRY_VOID(require_channel_value(element));
                types.push_back(unsupported_type(element));
              }
              auto typed = schema::type_array(std::move(types));
              if (!typed) return std::unexpected(typing_diagnostic(typed.error()));
              ZT_TRY_VOID(test_budget(core::value_type_component_count(typed->value_type)));
              return exact(core::array_value_literal(elements));
            },
            [&](const e::Index& i) {
              return unary(i.value, [&](const ValueLiteral& array) -> Expected<ValueLiteral> {
                ZT_TRY_VOID(require_channel_value(array));
                auto typed = schema::type_index(unsupported_type(array), i.index);
                if (!typed) return std::unexpected(typing_diagnostic(typed.error()));
                ZT_TRY_VOID(test_budget(core::value_type_component_count(typed->value_type)));
                return exact(core::array_element_literal(array, i.index));
              });
            },
            [&](const e::Neg& n) {
              return unary(n.value, [&](const ValueLiteral& value) -> Expected<ValueLiteral> {
                if (value.value_type.scalar_domain != core::ScalarDomain::Integer) {
                  return numeric_unary(expr, value);
                }
                if (value.value_type.array_rank != 0)
                  return std::unexpected(channel_arithmetic_error());
                return exact(core::integer_literal_neg(value));
              });
            },
            [&](const e::PowI& p) {
              return unary(p.base,
                           [&](const ValueLiteral& value) { return numeric_unary(expr, value); });
            },
            [&](const e::Quotient& q) {
              return division(q.left, q.right, core::IntegerDivision::Quotient);
            },
            [&](const e::Remainder& r) {
              return division(r.left, r.right, core::IntegerDivision::Remainder);
            },
            [&](const e::Ordinal& o) {
              return exact_unary(o.value, core::integer_from_index_literal);
            },
            [&](const e::ToReal& t) { return exact_unary(t.value, core::integer_literal_to_real); },
            [&](const e::ToInteger& t) {
              return exact_unary(t.value, core::real_literal_to_integer);
            },
            [&](const e::UnaryMath& u) {
              return unary(u.value, [&](const ValueLiteral& value) {
                return schema::evaluate_unary_math(u.function, value);
              });
            },
            [&](const e::FiniteUnary& f) {
              return unary(f.value, [&](const ValueLiteral& value) {
                return evaluate_finite_unary(f.op, value);
              });
            },
            [&](const e::FiniteBinary& f) {
              return binary(f.left, f.right, [&](const ValueLiteral& l, const ValueLiteral& r) {
                return evaluate_finite_binary(f.op, l, r, context_.component_work);
              });
            },
            [&](const e::PureOperatorApplication& a) -> Expected<ValueLiteral> {
              const schema::PureOperatorDefinition* definition =
                  ZT_TRY(schema::applied_definition(graph_, a));
              const std::vector<ValueLiteral> arguments =
                  ZT_TRY(fetch_operand_values(memo_, context_.owner, a.arguments));
              return evaluate_pure_application(context_.owner, *definition, arguments,
                                               context_.component_work);
            },
            [&](const auto&) -> Expected<ValueLiteral> {
              return std::unexpected(
                  core::new_error_diagnostic("ZT0002", "expression node has no combination step"));
            },
        },
        expr.kind);
  }

  static Expected<ValueLiteral> binary_arithmetic(NumericBinaryOp op, const ValueLiteral& left,
                                                  const ValueLiteral& right) {
    if (left.value_type.scalar_domain != core::ScalarDomain::Integer) {
      return numeric_binary(op, left, right);
    }
    if (left.value_type.array_rank != 0 || right.value_type.array_rank != 0) {
      return std::unexpected(channel_arithmetic_error());
    }
    switch (op) {
      case NumericBinaryOp::Add:
        return exact(core::integer_literal_add(left, right));
      case NumericBinaryOp::Sub:
        return exact(core::integer_literal_sub(left, right));
      case NumericBinaryOp::Mul:
        return exact(core::integer_literal_mul(left, right));
      default:
        return std::unexpected(exact_operation_error(core::ValueLiteralError::ScalarDomain));
    }
  }

  struct Work {
    std::uint32_t phase;
    ExprId node;
  };

  DemandContext& context_;
  const schema::ExprDag& graph_;
  const EvaluationPoint* point_;
  std::uint32_t depth_;
  Memo memo_;
  std::vector<Work> stack_;
};

class ReferenceValueSource final : public ValueSource {
 public:
  explicit ReferenceValueSource(std::shared_ptr<SymbolValueSource> provider)
      : provider_(std::move(provider)) {}
  Expected<ValueLiteral> value(const DemandRequest& request, const EvaluationPoint*) override {
    return reference_demand_value(*provider_, request);
  }
  Expected<ValueLiteral> demand(const DemandRequest& request, const EvaluationPoint*) override {
    return reference_demand_value(*provider_, request);
  }

 private:
  std::shared_ptr<SymbolValueSource> provider_;
};

bool needs_program(const schema::ExprDag& graph) {
  for (const schema::ExprNode& node : graph.nodes()) {
    if (std::holds_alternative<schema::expr::CoordinateMapFactorAction>(node.kind) ||
        std::holds_alternative<schema::expr::CoordinateMapFactor>(node.kind) ||
        std::holds_alternative<schema::expr::Pullback>(node.kind) ||
        std::holds_alternative<schema::expr::Evaluate>(node.kind)) {
      return true;
    }
  }
  return false;
}

}  // namespace

Diagnostic expression_budget_error() {
  return zt0001("expression evaluation exceeds the one-million component work budget");
}

Expected<void> charge_expression_work(std::uint64_t& counter, std::uint64_t amount) {
  const std::optional<std::uint64_t> total = core::checked_add(counter, amount);
  if (!total || *total > kExpressionWorkBudget) return std::unexpected(expression_budget_error());
  counter = *total;
  return {};
}

std::shared_ptr<ValueSource> reference_value_source(std::shared_ptr<SymbolValueSource> provider) {
  return std::make_shared<ReferenceValueSource>(std::move(provider));
}

Expected<ValueLiteral> reference_demand_value(SymbolValueSource& provider,
                                              const DemandRequest& request) {
  const auto* symbol = std::get_if<schema::ExprSymbol>(&request);
  if (symbol == nullptr) {
    return std::unexpected(zt0001("coordinate partial requires an admitted point reconstruction"));
  }
  std::optional<ValueLiteral> value = ZT_TRY(provider.symbol_value(*symbol));
  if (!value) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0502",
        "no reference-execution value is available for " + render_kernel_symbol(*symbol)));
  }
  return std::move(*value);
}

Expected<std::vector<ValueLiteral>> evaluate_demand(DemandContext& context,
                                                    std::span<const ExprId> roots,
                                                    const EvaluationPoint* point,
                                                    std::uint32_t depth) {
  if (context.graph == nullptr) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0002", "expression evaluation has no graph"));
  }
  if (context.program != nullptr) {
    ZT_TRY_VOID(charge_expression_work(context.graph_work, context.graph->nodes().size()));
    if (depth > kMaxPointEvaluationDepth) return std::unexpected(expression_budget_error());
  }
  DemandWalk walk(context, point, depth);
  return walk.run(roots);
}

Expected<std::vector<ValueLiteral>> evaluate_graph_at_point(
    const core::RawId& owner, std::shared_ptr<ValueSource> value_source,
    const schema::ExprDag& graph, const SemanticProgram& program, const EvaluationPoint* point) {
  DemandContext context{owner, std::move(value_source), &graph,
                        point != nullptr || needs_program(graph) ? &program : nullptr};
  return evaluate_demand(context, graph.roots(), point, 0);
}

Expected<std::vector<ValueLiteral>> evaluate_with_reference_source(
    const core::RawId& owner, const schema::ExprDag& graph, std::span<const ExprId> roots,
    std::shared_ptr<SymbolValueSource> provider) {
  DemandContext context{owner, reference_value_source(std::move(provider)), &graph, nullptr};
  return evaluate_demand(context, roots, nullptr, 0);
}

Expected<std::pair<double, core::DimExponents>> accepted_rate_value(const ValueLiteral& value) {
  const std::optional<core::DynQuantity> quantity = core::literal_real_quantity(value);
  if (!quantity)
    return std::unexpected(zt0001("numerical reference execution requires a real scalar value"));
  return std::pair{quantity->value, quantity->dim};
}

Expected<ValueLiteral> demand_operand(const Memo& memo, const core::RawId& owner, ExprId operand) {
  if (operand < memo.size() && memo[operand]) return *memo[operand];
  return std::unexpected(core::diagnostic_with_graph_path(
      core::new_error_diagnostic(
          "ZT0301", "expression operand " + std::to_string(operand) + " is unavailable"),
      expression_graph_path(owner, operand)));
}

core::GraphPath expression_graph_path(const core::RawId& owner, ExprId node) {
  core::GraphPath path = entity_graph_path(owner);
  path.segments.emplace_back("expression");
  path.segments.push_back(std::to_string(node));
  return path;
}

Diagnostic attach_expression_path(Diagnostic diagnostic, const core::RawId& owner, ExprId node) {
  return core::diagnostic_with_graph_path(std::move(diagnostic),
                                          expression_graph_path(owner, node));
}

Diagnostic exact_operation_error(core::ValueLiteralError error) {
  return zt0001(std::string("exact discrete operation rejected: ") +
                std::string(core::value_literal_error_text(error)));
}

Diagnostic typing_diagnostic(const schema::KernelTypingError<core::RawId>& error) {
  return core::new_error_diagnostic("ZT0301", schema::fmt_kernel_typing_error(error));
}

Diagnostic spatial_expression_error(std::string_view text) {
  return zt0001(std::string("analytic spatial expression: ") + std::string(text));
}

Diagnostic spatial_expression_error(core::ValueLiteralError error) {
  return spatial_expression_error(core::value_literal_error_text(error));
}

Expected<bool> require_scalar_boolean(const ValueLiteral& value) {
  const auto* boolean = std::get_if<core::payload::Boolean>(&value.payload);
  if (boolean == nullptr || !value.value_type.is_scalar()) {
    return std::unexpected(zt0001("logical execution requires a scalar Boolean"));
  }
  return boolean->value;
}

Expected<void> require_channel_value(const ValueLiteral& value) {
  const core::ValueType& type = value.value_type;
  const bool numeric_domain = type.scalar_domain == core::ScalarDomain::Integer ||
                              type.scalar_domain == core::ScalarDomain::Real ||
                              type.scalar_domain == core::ScalarDomain::Complex;
  const bool channel_axes = type.array_rank == type.extents().size();
  const bool meaning =
      std::visit(Overloaded{
                     [](const core::meaning::Ordinary&) { return true; },
                     [](const core::meaning::Enum&) { return true; },
                     [](const core::meaning::LinearMap&) { return true; },
                     [](const core::meaning::Coordinates& m) { return m.basis.second.has_value(); },
                     [](const core::meaning::Counts& m) { return m.basis.second.has_value(); },
                     [](const core::meaning::Index&) { return false; },
                 },
                 type.meaning);
  if (type.frame != core::ValueFrame::Invariant || !numeric_domain || !channel_axes || !meaning) {
    return std::unexpected(
        zt0001("channel execution requires invariant real, complex or integer values"));
  }
  return {};
}

Expected<ValueLiteral> compare_values(schema::Comparison comparison, const ValueLiteral& left,
                                      const ValueLiteral& right) {
  using schema::Comparison;
  bool result = false;
  if (comparison == Comparison::Equal || comparison == Comparison::NotEqual) {
    const std::optional<bool> equal = core::scalar_literals_equal(left, right);
    if (!equal)
      return std::unexpected(exact_operation_error(core::ValueLiteralError::ScalarDomain));
    result = comparison == Comparison::Equal ? *equal : !*equal;
  } else {
    const std::optional<std::strong_ordering> order = core::scalar_literal_compare(left, right);
    if (!order)
      return std::unexpected(exact_operation_error(core::ValueLiteralError::ScalarDomain));
    switch (comparison) {
      case Comparison::Less:
        result = *order == std::strong_ordering::less;
        break;
      case Comparison::LessEqual:
        result = *order != std::strong_ordering::greater;
        break;
      case Comparison::Greater:
        result = *order == std::strong_ordering::greater;
        break;
      default:
        result = *order != std::strong_ordering::less;
        break;
    }
  }
  return core::value_literal_from_boolean(result);
}

std::string render_kernel_symbol(const schema::ExprSymbol& symbol) {
  return schema::debug_expr_symbol(symbol);
}

Expected<std::vector<ValueLiteral>> evaluate_instantaneous_point(
    const SemanticProgram& program, const core::RawId& owner, const schema::ExprDag& graph,
    const EvaluationPoint* point, std::shared_ptr<ValueSource> value_source) {
  return evaluate_graph_at_point(owner, std::move(value_source), graph, program, point);
}

Expected<std::vector<ValueLiteral>> fetch_operand_values(const Memo& memo, const core::RawId& owner,
                                                         std::span<const ExprId> operands) {
  std::vector<ValueLiteral> values;
  values.reserve(operands.size());
  for (ExprId id : operands) {
    auto operand = ZT_TRY(demand_operand(memo, owner, id));
    values.push_back(std::move(operand));
  }
  return values;
}

Expected<std::vector<ValueLiteral>> evaluate_jacobian_sources(DemandContext& context,
                                                              std::span<const ExprId> sources,
                                                              const EvaluationPoint* point,
                                                              std::uint32_t depth) {
  for (ExprId source : sources) {
    const schema::ExprNode* node =
        context.graph != nullptr && source < context.graph->nodes().size()
            ? &context.graph->nodes()[source]
            : nullptr;
    const auto* symbol = node == nullptr ? nullptr : std::get_if<schema::expr::Symbol>(&node->kind);
    if (symbol == nullptr ||
        !std::holds_alternative<schema::symbol::Coordinate>(symbol->symbol.value)) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0301", "Jacobian source is not an exact coordinate"));
    }
  }
  return evaluate_demand(context, sources, point, depth);
}

schema::ExpressionSupport<core::RawId> clone_expression_support(
    const schema::ExpressionSupport<core::RawId>& support) {
  return support;
}

Expected<double> value_literal_to_real(const ValueLiteral& value) {
  auto rate_value = ZT_TRY(accepted_rate_value(value));
  return rate_value.first;
}

Expected<ValueLiteral> quantity_literal(const core::DynQuantity& quantity) {
  if (!std::isfinite(quantity.value)) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0505", "reference expression produced a nonfinite value"));
  }
  return exact(core::value_literal_from_quantity(quantity));
}

}  // namespace zentar::sem
