#include "schema/kernel/expression/time_derivative/projection.hpp"

#include <array>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "core/value_literal.hpp"
#include "schema/kernel/expression/time_derivative/projection_maps.hpp"
#include "schema/kernel/expression/time_derivative/proof_support.hpp"
#include "schema/kernel/pure_operator/exact_rational.hpp"

namespace zentar::schema {
namespace {

using Error = TimeDerivativeProofError;
using Poly = TimeDerivativePolynomial;
using Atom = TimeDerivativeAtom;
using time_derivative_detail::fail;
using time_derivative_detail::lift;

constexpr std::array<std::string_view, 7> kProofTexts = {
    "time-derivative proof references an invalid expression",
    "time-derivative proof requires a real scalar polynomial",
    "storage uses an unsupported time-dependent symbol",
    "time-derivative proof literal exceeds exact rational bounds",
    "time-derivative proof exact polynomial arithmetic failed",
    "time-derivative proof exceeds its work bound",
    "accumulation is not the exact first time derivative of storage",
};

// One projection: the graph, the side, the shared proof state and the values
// of the nodes projected so far.
class Projector {
 public:
  Projector(const ExprDag& dag, ProjectionSide side, TimeDerivativeBudget& budget,
            TimeDerivativeMaps& maps)
      : dag_(dag), side_(side), budget_(budget), maps_(maps) {}

  TimeDerivativeResult<Poly> run(ExprId root) {
    const std::size_t count = dag_.nodes().size();
    if (root >= count) return fail(Error::kInvalidExpression);
    std::vector<bool> marked(static_cast<std::size_t>(root) + 1, false);
    marked[root] = true;
    for (std::size_t id = root + std::size_t{1}; id-- > 0;) {
      if (!marked[id]) continue;
      for (const ExprId operand : expr_node_operands(dag_.nodes()[id])) {
        if (operand >= count) return fail(Error::kInvalidExpression);
        // An operand at or above its user would never get a value; it is
        // reported when the user looks for it.
        if (operand < marked.size()) marked[operand] = true;
      }
    }
    values_.assign(marked.size(), std::nullopt);
    for (std::size_t id = 0; id <= root; ++id) {
      if (!marked[id]) continue;
      Poly value = ZT_TRY(project_node(dag_.nodes()[id]));
      ZT_TRY_VOID(budget_.charge(value));
      values_[id] = std::move(value);
    }
    return std::move(*values_[root]);
  }

 private:
  TimeDerivativeResult<const Poly*> value_of(ExprId id) const {
    if (id >= values_.size() || !values_[id]) return fail(Error::kInvalidExpression);
    return &*values_[id];
  }

  // Symbols that the storage may not mention are unsupported there; on the
  // accumulation side they simply are not polynomial.
  std::unexpected<Error> refuse_symbol() const {
    return fail(side_ == ProjectionSide::Storage ? Error::kUnsupportedStorageSymbol
                                                 : Error::kNotRealScalarPolynomial);
  }

  TimeDerivativeResult<Poly> project_symbol(const ExprSymbol& symbol) const {
    if (const auto* field = std::get_if<symbol::Field>(&symbol.value)) {
      return variable_polynomial(state_atom(field->id));
    }
    if (const auto* rate = std::get_if<symbol::Derivative>(&symbol.value)) {
      if (side_ == ProjectionSide::Accumulation && rate->order == 1) {
        return variable_polynomial(rate_atom(rate->id));
      }
      return refuse_symbol();
    }
    if (const auto* parameter = std::get_if<symbol::Parameter>(&symbol.value)) {
      return variable_polynomial(parameter_atom(parameter->id));
    }
    if (const auto* coordinate = std::get_if<symbol::Coordinate>(&symbol.value)) {
      return variable_polynomial(coordinate_atom(*coordinate));
    }
    if (std::holds_alternative<symbol::Time>(symbol.value)) {
      return variable_polynomial(time_atom());
    }
    return refuse_symbol();
  }

  static TimeDerivativeResult<Poly> project_constant(const expr::Constant& node) {
    const std::optional<core::DynQuantity> quantity = core::literal_real_quantity(*node.value);
    if (!quantity) return fail(Error::kNotRealScalarPolynomial);
    const std::optional<ExactRational> exact = exact_rational_from_f64(quantity->value);
    if (!exact) return fail(Error::kLiteralOutOfRange);
    return constant_polynomial<Atom>(*exact);
  }

  TimeDerivativeResult<Poly> project_power(const expr::PowI& node) {
    if (node.exponent < 0) return fail(Error::kNotRealScalarPolynomial);
    Poly result = constant_polynomial<Atom>(ExactRational{1, 1});
    auto base_value = ZT_TRY(value_of(node.base));
    Poly base = *base_value;
    auto exponent = static_cast<std::uint32_t>(node.exponent);
    while (exponent != 0) {
      if ((exponent & 1U) != 0) {
        result = ZT_TRY(lift(multiply_polynomials(result, base)));
        ZT_TRY_VOID(budget_.charge(result));
      }
      exponent >>= 1U;
      if (exponent == 0) break;
      base = ZT_TRY(lift(multiply_polynomials(base, base)));
      ZT_TRY_VOID(budget_.charge(base));
    }
    return result;
  }

  TimeDerivativeResult<Poly> project_application(const expr::PureOperatorApplication& node) {
    const auto found = dag_.definitions().find(node.definition);
    if (found == dag_.definitions().end()) return fail(Error::kInvalidExpression);
    std::vector<Poly> arguments;
    arguments.reserve(node.arguments.size());
    for (const ExprId argument : node.arguments) {
      auto argument_value = ZT_TRY(value_of(argument));
      arguments.push_back(*argument_value);
    }
    // The evaluation reports only its own error type, so a spent budget is
    // signalled through it and recognised here.
    bool budget_spent = false;
    auto evaluated =
        evaluate_pure_polynomial<Atom>(found->second, std::span<const Poly>(arguments),
                                       [&](const Poly& formed) -> PolynomialResult<void> {
                                         if (budget_.charge(formed)) return {};
                                         budget_spent = true;
                                         return std::unexpected(PolynomialError::limit_exceeded());
                                       });
    if (budget_spent) return fail(Error::kWorkBoundExceeded);
    if (!evaluated) return std::unexpected(Error::from(evaluated.error()));
    if (!*evaluated) return fail(Error::kNotRealScalarPolynomial);
    return std::move(**evaluated);
  }

  TimeDerivativeResult<Poly> project_node(const ExprNode& node) {
    const ProjectedValues values(values_);
    return std::visit(
        [&](const auto& n) -> TimeDerivativeResult<Poly> {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, expr::Constant>) {
            return project_constant(n);
          } else if constexpr (std::is_same_v<T, expr::Symbol>) {
            return project_symbol(n.symbol);
          } else if constexpr (std::is_same_v<T, expr::Neg>) {
            auto operand = ZT_TRY(value_of(n.value));
            return lift(negate_polynomial(*operand));
          } else if constexpr (std::is_same_v<T, expr::Add>) {
            auto lhs = ZT_TRY(value_of(n.left));
            auto rhs = ZT_TRY(value_of(n.right));
            return lift(add_polynomials(*lhs, *rhs));
          } else if constexpr (std::is_same_v<T, expr::Sub>) {
            const Poly* left = ZT_TRY(value_of(n.left));
            const Poly* right = ZT_TRY(value_of(n.right));
            const Poly negated = ZT_TRY(lift(negate_polynomial(*right)));
            return lift(add_polynomials(*left, negated));
          } else if constexpr (std::is_same_v<T, expr::Mul>) {
            auto lhs = ZT_TRY(value_of(n.left));
            auto rhs = ZT_TRY(value_of(n.right));
            return lift(multiply_polynomials(*lhs, *rhs));
          } else if constexpr (std::is_same_v<T, expr::PowI>) {
            return project_power(n);
          } else if constexpr (std::is_same_v<T, expr::CoordinateMapFactor>) {
            const std::size_t index =
                ZT_TRY(intern_map_factor(maps_, dag_, static_cast<MapRecordKind>(n.factor),
                                         n.source, n.at, values, budget_));
            return variable_polynomial(indexed_atom(Atom::Kind::MapFactor, index));
          } else if constexpr (std::is_same_v<T, expr::CoordinateMapFactorAction>) {
            if (side_ == ProjectionSide::Storage) return fail(Error::kNotRealScalarPolynomial);
            return project_map_factor_action(maps_, dag_, n, values, budget_);
          } else if constexpr (std::is_same_v<T, expr::CoordinatePartial>) {
            if (side_ == ProjectionSide::Storage) return fail(Error::kNotRealScalarPolynomial);
            return intern_coordinate_partial(maps_, dag_, n, budget_);
          } else if constexpr (std::is_same_v<T, expr::Pullback>) {
            return project_pullback(maps_, dag_, n, values, budget_);
          } else if constexpr (std::is_same_v<T, expr::PureOperatorApplication>) {
            return project_application(n);
          } else {
            return fail(Error::kNotRealScalarPolynomial);
          }
        },
        node.kind);
  }

  const ExprDag& dag_;
  ProjectionSide side_;
  TimeDerivativeBudget& budget_;
  TimeDerivativeMaps& maps_;
  std::vector<std::optional<Poly>> values_;
};

// The time derivative of one atom; zero for atoms constant in time.
TimeDerivativeResult<Poly> atom_time_derivative(const Atom& atom, TimeDerivativeMaps& maps,
                                                TimeDerivativeBudget& budget) {
  switch (atom.kind) {
    case Atom::Kind::State:
      return variable_polynomial(rate_atom(atom.node));
    case Atom::Kind::Time:
      return constant_polynomial<Atom>(ExactRational{1, 1});
    case Atom::Kind::MapFactor:
      if (map_factor_is_moving(maps, atom.number)) {
        return variable_polynomial(indexed_atom(Atom::Kind::MapFactorRate, atom.number));
      }
      return Poly{};
    case Atom::Kind::MappedField:
      return mapped_field_time_derivative(maps, atom.number, budget);
    default:
      return Poly{};
  }
}

}  // namespace

TimeDerivativeAtom state_atom(const SemanticNodeId& field) {
  return Atom{Atom::Kind::State, field, {}, 0};
}
TimeDerivativeAtom rate_atom(const SemanticNodeId& field) {
  return Atom{Atom::Kind::Rate, field, {}, 0};
}
TimeDerivativeAtom parameter_atom(const SemanticNodeId& parameter) {
  return Atom{Atom::Kind::Parameter, parameter, {}, 0};
}
TimeDerivativeAtom time_atom() {
  return Atom{Atom::Kind::Time, {}, {}, 0};
}
TimeDerivativeAtom coordinate_atom(const symbol::Coordinate& coordinate) {
  return Atom{Atom::Kind::Coordinate, coordinate.support, coordinate.factor, coordinate.axis};
}
TimeDerivativeAtom indexed_atom(TimeDerivativeAtom::Kind kind, std::uint64_t index) {
  return Atom{kind, {}, {}, index};
}

TimeDerivativeProofError TimeDerivativeProofError::from(const PolynomialError& error) {
  const std::uint16_t detail =
      error.kind == PolynomialError::Kind::Calculus ? error.calculus.formal : std::uint16_t{0};
  return TimeDerivativeProofError{error.code(), detail};
}

std::string_view proof_error_text(std::uint16_t kind) {
  if (kind < Error::kInvalidExpression || kind > Error::kNotTimeDerivative) {
    return kProofTexts[Error::kArithmeticFailed - Error::kInvalidExpression];
  }
  return kProofTexts[kind - Error::kInvalidExpression];
}

std::uint64_t polynomial_work_size(const TimeDerivativePolynomial& polynomial) {
  // Both counts are bounded by the polynomial limits, far below 2^63.
  return 1 + polynomial.term_count() + polynomial.factor_count();
}

TimeDerivativeResult<void> TimeDerivativeBudget::charge(std::uint64_t units) {
  if (units > remaining) return fail(Error::kWorkBoundExceeded);
  remaining -= units;
  return {};
}

TimeDerivativeResult<void> TimeDerivativeBudget::charge(
    const TimeDerivativePolynomial& polynomial) {
  return charge(polynomial_work_size(polynomial));
}

TimeDerivativeResult<TimeDerivativePolynomial> project_time_derivative_polynomial(
    const ExprDag& dag, ExprId root, ProjectionSide side, TimeDerivativeBudget& budget,
    TimeDerivativeMaps& maps) {
  return Projector(dag, side, budget, maps).run(root);
}

TimeDerivativeResult<TimeDerivativePolynomial> polynomial_time_derivative(
    const TimeDerivativePolynomial& polynomial, TimeDerivativeMaps& maps,
    TimeDerivativeBudget& budget) {
  Poly result;
  for (const auto& [monomial, coefficient] : polynomial.terms()) {
    // Monomials are sorted, so equal atoms are adjacent: one pass per run.
    for (std::size_t start = 0; start < monomial.size();) {
      std::size_t end = start + 1;
      while (end < monomial.size() && monomial[end] == monomial[start]) ++end;
      const Atom& atom = monomial[start];
      const std::uint64_t multiplicity = end - start;
      const std::size_t removed = start;
      start = end;

      const Poly derivative = ZT_TRY(atom_time_derivative(atom, maps, budget));
      if (derivative.is_zero()) continue;
      // Within the factor limit, so the multiplicity fits any signed 64 bits.
      const auto scaled = exact_rational_mul(
          coefficient, ExactRational{static_cast<std::int64_t>(multiplicity), 1});
      if (!scaled) return std::unexpected(Error::from(PolynomialError::from(scaled.error())));
      ZT_TRY_VOID(budget.charge(monomial.size() + std::uint64_t{1}));
      Poly::Monomial reduced = monomial;
      reduced.erase(reduced.begin() + static_cast<std::ptrdiff_t>(removed));
      Poly term;
      if (auto added = add_polynomial_term(term, std::move(reduced), *scaled); !added) {
        return std::unexpected(Error::from(added.error()));
      }
      const Poly product = ZT_TRY(lift(multiply_polynomials(term, derivative)));
      ZT_TRY_VOID(budget.charge(product));
      result = ZT_TRY(lift(add_polynomials(result, product)));
      ZT_TRY_VOID(budget.charge(result));
    }
  }
  return result;
}

TimeDerivativeResult<void> prove_storage_accumulation(const ExprDag& dag, ExprId storage,
                                                      ExprId accumulation) {
  if (dag.nodes().size() > kMaxTimeDerivativeProofNodes) return fail(Error::kWorkBoundExceeded);
  TimeDerivativeBudget budget;
  TimeDerivativeMaps maps;
  const Poly stored = ZT_TRY(
      project_time_derivative_polynomial(dag, storage, ProjectionSide::Storage, budget, maps));
  const Poly accumulated = ZT_TRY(project_time_derivative_polynomial(
      dag, accumulation, ProjectionSide::Accumulation, budget, maps));
  const Poly derivative = ZT_TRY(polynomial_time_derivative(stored, maps, budget));
  if (!(derivative == accumulated)) return fail(Error::kNotTimeDerivative);
  return {};
}

}  // namespace zentar::schema
