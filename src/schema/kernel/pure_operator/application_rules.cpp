#include "schema/kernel/pure_operator/application_rules.hpp"

#include <algorithm>
#include <limits>
#include <vector>

namespace zentar::schema {

PureResult<core::DimExponents> evaluate_dimension_monomial(
    const FormalDimensionMonomial& monomial, std::span<const core::DimExponents> arguments) {
  core::DimExponents running = monomial.fixed_dimension;
  const std::size_t count = std::min(monomial.exponents.size(), arguments.size());
  for (std::size_t i = 0; i < count; ++i) {
    const ExactRational& e = monomial.exponents[i];
    if (e.denominator > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) ||
        !std::in_range<std::int32_t>(e.numerator)) {
      return std::unexpected(PureCalculusErrorKind::ResultDimensionOverflow);
    }
    const auto power =
        core::dim_exponents_power(arguments[i], static_cast<std::int32_t>(e.numerator),
                                  static_cast<std::int32_t>(e.denominator));
    if (!power) return std::unexpected(PureCalculusErrorKind::ResultDimensionOverflow);
    const auto product = core::dim_exponents_product(running, *power);
    if (!product) return std::unexpected(PureCalculusErrorKind::ResultDimensionOverflow);
    running = *product;
  }
  return running;
}

PolynomialClass pure_operator_polynomial_class(const PureOperatorDefinition& definition) {
  const auto& nodes = definition.nodes();
  std::vector<PolynomialClass> classes;
  classes.reserve(nodes.size());
  constexpr PolynomialClass kNot{false, 0};
  for (const CalculusNode& node : nodes) {
    // Operands always name earlier nodes in a finished definition.
    const auto of = [&](CalculusNodeId id) { return id < classes.size() ? classes[id] : kNot; };
    classes.push_back(std::visit(
        [&](const auto& n) -> PolynomialClass {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, calculus::Rational> ||
                        std::is_same_v<T, calculus::KroneckerDelta>) {
            return {true, 0};
          } else if constexpr (std::is_same_v<T, calculus::FormalComponent>) {
            return {true, 1};
          } else if constexpr (std::is_same_v<T, calculus::BoundInput> ||
                               std::is_same_v<T, calculus::Neg>) {
            return of(n.operand);
          } else if constexpr (std::is_same_v<T, calculus::Differentiated>) {
            return of(n.value);
          } else if constexpr (std::is_same_v<T, calculus::Add>) {
            const PolynomialClass a = of(n.left);
            const PolynomialClass b = of(n.right);
            if (!a.polynomial || !b.polynomial) return kNot;
            return {true, std::max(a.degree, b.degree)};
          } else if constexpr (std::is_same_v<T, calculus::Mul>) {
            const PolynomialClass a = of(n.left);
            const PolynomialClass b = of(n.right);
            if (!a.polynomial || !b.polynomial) return kNot;
            return {true, static_cast<std::uint8_t>(std::min(a.degree + b.degree, 2))};
          } else {
            return kNot;  // Require, Boolean, Compare, Not, And, Or, Select, UnaryMath
          }
        },
        node));
  }
  return definition.root() < classes.size() ? classes[definition.root()] : kNot;
}

}  // namespace zentar::schema
