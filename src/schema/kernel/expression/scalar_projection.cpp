#include "schema/kernel/expression/scalar_projection.hpp"

#include <optional>
#include <utility>

#include "core/value_literal.hpp"
#include "core/value_type.hpp"

namespace zentar::schema {
namespace {

using Kind = PureCalculusErrorKind;

core::Diagnostic calculus_diagnostic(const PureCalculusError& error) {
  return expression_diagnostic(fmt_pure_calculus_error(error));
}

// Inlines one definition's calculus; `mapped` holds the builder id of every
// calculus node handled so far (none for a node not yet reached).
class Projection {
 public:
  Projection(ExprDagBuilder& builder, const ScalarProjectionSource& application,
             std::span<const ExprId> arguments, std::span<const std::uint32_t> coordinates)
      : builder_(builder),
        application_(application),
        arguments_(arguments),
        coordinates_(coordinates),
        mapped_(application.definition->nodes().size()) {}

  core::Expected<void> run() {
    const auto& nodes = application_.definition->nodes();
    for (current_ = 0; current_ < nodes.size(); ++current_) {
      mapped_[current_] =
          ZT_TRY(std::visit([&](const auto& n) { return project(n); }, nodes[current_]));
    }
    return {};
  }

  core::Expected<ExprId> root() const {
    const CalculusNodeId root = application_.definition->root();
    if (root >= mapped_.size() || !mapped_[root]) {
      return std::unexpected(
          expression_diagnostic("scalar pure-operator projection root is unavailable"));
    }
    return *mapped_[root];
  }

 private:
  core::Expected<ExprId> operand(CalculusNodeId id) const {
    if (id >= current_ || !mapped_[id]) {
      return std::unexpected(
          expression_diagnostic("scalar pure-operator projection has a forward operand"));
    }
    return *mapped_[id];
  }

  core::Expected<ExprId> push(ExprNode node) { return push_expr_node(builder_, std::move(node)); }

  // The number an axis stands for at the requested component.
  core::Expected<std::uint32_t> axis_value(const CalculusAxis& axis) const {
    if (const auto* fixed = std::get_if<FixedAxis>(&axis)) return fixed->index;
    const std::uint16_t k = std::get<ResultAxis>(axis).axis;
    if (k >= coordinates_.size()) {
      return std::unexpected(calculus_diagnostic(Kind::ResultAxisOutOfRange));
    }
    return coordinates_[k];
  }

  core::Expected<ExprId> project(const calculus::Require& n) {
    const ExprId condition = ZT_TRY(operand(n.condition));
    const ExprId value = ZT_TRY(operand(n.value));
    return push(ExprNode{expr::Require{condition, value}});
  }
  core::Expected<ExprId> project(const calculus::Rational& n) {
    const double value =
        static_cast<double>(n.value.numerator) / static_cast<double>(n.value.denominator);
    return push_real_constant(builder_, n.dimension, value);
  }
  core::Expected<ExprId> project(const calculus::Boolean& n) {
    return push(ExprNode{expr::Constant{core::value_literal_from_boolean(n.value)}});
  }
  core::Expected<ExprId> project(const calculus::Compare& n) {
    const ExprId left = ZT_TRY(operand(n.left));
    const ExprId right = ZT_TRY(operand(n.right));
    return push(ExprNode{expr::Compare{n.comparison, left, right}});
  }
  core::Expected<ExprId> project(const calculus::Not& n) {
    auto inner = ZT_TRY(operand(n.operand));
    return push(ExprNode{expr::Not{inner}});
  }
  core::Expected<ExprId> project(const calculus::Neg& n) {
    auto inner = ZT_TRY(operand(n.operand));
    return push(ExprNode{expr::Neg{inner}});
  }
  template <class Node, class Calculus>
  core::Expected<ExprId> binary(const Calculus& n) {
    const ExprId left = ZT_TRY(operand(n.left));
    const ExprId right = ZT_TRY(operand(n.right));
    return push(ExprNode{Node{left, right}});
  }
  core::Expected<ExprId> project(const calculus::And& n) { return binary<expr::And>(n); }
  core::Expected<ExprId> project(const calculus::Or& n) { return binary<expr::Or>(n); }
  core::Expected<ExprId> project(const calculus::Add& n) { return binary<expr::Add>(n); }
  core::Expected<ExprId> project(const calculus::Mul& n) { return binary<expr::Mul>(n); }
  core::Expected<ExprId> project(const calculus::Select& n) {
    const ExprId condition = ZT_TRY(operand(n.condition));
    const ExprId then_value = ZT_TRY(operand(n.then_value));
    const ExprId else_value = ZT_TRY(operand(n.else_value));
    return push(ExprNode{expr::Select{condition, then_value, else_value}});
  }
  core::Expected<ExprId> project(const calculus::UnaryMath& n) {
    auto inner = ZT_TRY(operand(n.operand));
    return push(ExprNode{expr::UnaryMath{n.function, inner}});
  }
  // Appends nothing: the component of a scalar argument is the argument.
  core::Expected<ExprId> project(const calculus::FormalComponent& n) {
    if (n.formal >= arguments_.size() || n.formal >= application_.argument_extents.size()) {
      return std::unexpected(calculus_diagnostic(PureCalculusError::invalid_formal(n.formal)));
    }
    std::vector<std::uint32_t> coordinates;
    coordinates.reserve(n.axes.size());
    for (const CalculusAxis& axis : n.axes) {
      auto coordinate = ZT_TRY(axis_value(axis));
      coordinates.push_back(coordinate);
    }
    ZT_TRY_VOID(component_projection_offset(application_.argument_extents[n.formal], coordinates));
    return arguments_[n.formal];
  }
  core::Expected<ExprId> project(const calculus::KroneckerDelta& n) {
    const std::uint32_t first = ZT_TRY(axis_value(n.first));
    const std::uint32_t second = ZT_TRY(axis_value(n.second));
    return push_real_constant(builder_, core::DimExponents{}, first == second ? 1.0 : 0.0);
  }
  core::Expected<ExprId> project(const calculus::BoundInput& n) { return operand(n.operand); }
  // The derivative was expanded when the definition was built.
  core::Expected<ExprId> project(const calculus::Differentiated& n) { return operand(n.value); }

  ExprDagBuilder& builder_;
  const ScalarProjectionSource& application_;
  std::span<const ExprId> arguments_;
  std::span<const std::uint32_t> coordinates_;
  std::vector<std::optional<ExprId>> mapped_;
  std::size_t current_ = 0;
};

}  // namespace

core::Expected<std::uint64_t> component_projection_offset(
    std::span<const std::uint32_t> extents, std::span<const std::uint32_t> coordinates) {
  if (extents.size() != coordinates.size()) {
    return std::unexpected(expression_diagnostic("component projection coordinate rank differs"));
  }
  std::uint64_t offset = 0;
  for (std::size_t axis = 0; axis < extents.size(); ++axis) {
    if (coordinates[axis] >= extents[axis]) {
      return std::unexpected(
          expression_diagnostic("component projection coordinate is out of range"));
    }
    if (__builtin_mul_overflow(offset, std::uint64_t{extents[axis]}, &offset) ||
        __builtin_add_overflow(offset, std::uint64_t{coordinates[axis]}, &offset)) {
      return std::unexpected(expression_diagnostic("component projection offset overflows"));
    }
  }
  return offset;
}

core::Expected<ExprId> push_real_constant(ExprDagBuilder& builder,
                                          const core::DimExponents& dimension, double value) {
  auto literal = core::value_literal_from_real(core::plain_real_type(dimension), value);
  if (!literal) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0302", core::value_literal_error_text(literal.error())));
  }
  return push_expr_node(builder, ExprNode{expr::Constant{std::move(*literal)}});
}

core::Expected<ExprId> project_scalar_pure_application(ExprDagBuilder& builder,
                                                       const ScalarProjectionSource& application,
                                                       std::span<const ExprId> arguments,
                                                       std::span<const std::uint32_t> coordinates,
                                                       std::uint64_t node_budget) {
  if (application.definition == nullptr) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0002", "scalar projection of an application without its definition"));
  }
  // Validates the requested component; the offset itself is not needed.
  ZT_TRY_VOID(component_projection_offset(application.result_extents, coordinates));
  if (arguments.size() != application.argument_extents.size()) {
    return std::unexpected(
        expression_diagnostic("component projection has incorrect formal arity"));
  }
  const std::uint64_t count = builder.nodes().size();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::uint64_t components = 1;
    for (const std::uint32_t extent : application.argument_extents[i]) {
      if (__builtin_mul_overflow(components, std::uint64_t{extent}, &components)) {
        components = 0;  // any value other than 1 refuses the argument
        break;
      }
    }
    if (components != 1) {
      return std::unexpected(
          expression_diagnostic("component projection has incorrect argument shape"));
    }
    if (arguments[i] >= count) return std::unexpected(undefined_expr_id_diagnostic(arguments[i]));
  }

  // Every calculus node except a FormalComponent may append one node.
  std::uint64_t appended = 0;
  for (const CalculusNode& node : application.definition->nodes()) {
    if (!std::holds_alternative<calculus::FormalComponent>(node)) ++appended;
  }
  std::uint64_t total = 0;
  if (__builtin_add_overflow(count, appended, &total) || total > node_budget ||
      total >= kMaxExprNodes) {
    return std::unexpected(expression_diagnostic(
        "scalar pure-operator projection exceeds the expression node budget"));
  }

  Projection projection(builder, application, arguments, coordinates);
  ZT_TRY_VOID(projection.run());
  return projection.root();
}

}  // namespace zentar::schema
