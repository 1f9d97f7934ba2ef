#include "schema/kernel/expression/time_derivative/transport.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <variant>

#include "schema/kernel/expression/time_derivative/projection_maps.hpp"
#include "schema/kernel/expression/time_derivative/proof_support.hpp"

namespace zentar::schema {
namespace {

using Error = TimeDerivativeProofError;
using Poly = TimeDerivativePolynomial;
using Atom = TimeDerivativeAtom;
using time_derivative_detail::fail;
using time_derivative_detail::lift;
using time_derivative_detail::single_atom;
using time_derivative_detail::symbol_of;

TimeDerivativeResult<Poly> difference(const Poly& left, const Poly& right) {
  const Poly negated = ZT_TRY(lift(negate_polynomial(right)));
  return lift(add_polynomials(left, negated));
}

struct VelocitySlot {
  bool found = false;
  ExprId id = 0;
  Poly velocity;
};

// The state of one proof; every projection shares its budget and maps.
class TransportProof {
 public:
  TransportProof(const ExprDag& dag, const std::vector<bool>& candidates,
                 const SemanticNodeId& field)
      : dag_(dag), candidates_(candidates), field_(field) {}

  TimeDerivativeResult<MovingTransportVelocities> run(const MovingTransportInputs& inputs) {
    const expr::CoordinateMapFactor* map = volume_scale_map(inputs.map);
    if (map == nullptr) return fail(Error::kNotRealScalarPolynomial);
    ZT_TRY_VOID(take_source_coordinates(*map));
    const Poly cofactor = ZT_TRY(take_points(*map));

    const Poly volume_scale = ZT_TRY(project(inputs.map));
    const Atom* jacobian = single_atom(volume_scale);
    if (jacobian == nullptr || jacobian->kind != Atom::Kind::MapFactor) {
      return fail(Error::kNotTimeDerivative);
    }
    const Poly capacity = ZT_TRY(capacity_of(inputs.storage, *jacobian));
    const Poly state = variable_polynomial(state_atom(field_));
    const Poly conserved = ZT_TRY(lift(multiply_polynomials(capacity, state)));
    const Poly expected = ZT_TRY(lift(multiply_polynomials(conserved, cofactor)));

    ZT_TRY_VOID(walk_flux(inputs.flux, constant_polynomial<Atom>(ExactRational{1, 1}), {}, 0));
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const VelocitySlot& slot = velocity_[axis];
      if (!slot.found) return fail(Error::kNotTimeDerivative);
      const Poly relative = ZT_TRY(difference(slot.velocity, mesh_velocity_[axis]));
      const Poly advected = ZT_TRY(lift(multiply_polynomials(expected, relative)));
      if (!(flux_[axis] == advected)) return fail(Error::kNotTimeDerivative);
    }
    return MovingTransportVelocities{velocity_[0].id, velocity_[1].id};
  }

 private:
  TimeDerivativeResult<Poly> project(ExprId id) {
    return project_time_derivative_polynomial(dag_, id, ProjectionSide::Storage, budget_, maps_);
  }

  const expr::CoordinateMapFactor* volume_scale_map(ExprId id) const {
    if (id >= dag_.nodes().size()) return nullptr;
    const auto* map = std::get_if<expr::CoordinateMapFactor>(&dag_.nodes()[id].kind);
    if (map == nullptr || map->factor != CoordinateMapFactorKind::VolumeScale ||
        map->source.size() != 2 || map->at.size() != 2) {
      return nullptr;
    }
    return map;
  }

  // One reference coordinate per axis, both of one support that is also
  // their factor.
  TimeDerivativeResult<void> take_source_coordinates(const expr::CoordinateMapFactor& map) {
    std::array<const symbol::Coordinate*, 2> symbols{};
    for (const ExprId id : map.source) {
      const symbol::Coordinate* coordinate = symbol_of<symbol::Coordinate>(dag_, id);
      if (coordinate == nullptr || coordinate->axis > 1) {
        return fail(Error::kNotRealScalarPolynomial);
      }
      if (source_[coordinate->axis]) return fail(Error::kNotTimeDerivative);
      source_[coordinate->axis] = coordinate_atom(*coordinate);
      symbols[coordinate->axis] = coordinate;
    }
    if (symbols[0] == nullptr || symbols[1] == nullptr ||
        symbols[0]->support != symbols[1]->support || symbols[0]->factor != symbols[0]->support ||
        symbols[1]->factor != symbols[1]->support) {
      return fail(Error::kNotTimeDerivative);
    }
    return {};
  }

  // Reads each point as c · X_k + translation, keeps its velocity, and
  // returns the common scaling c.
  TimeDerivativeResult<Poly> take_points(const expr::CoordinateMapFactor& map) {
    std::array<std::optional<Poly>, 2> coefficients;
    const symbol::Coordinate* first = nullptr;
    for (const auto& [target, point] : map.at) {
      const symbol::Coordinate* coordinate = symbol_of<symbol::Coordinate>(dag_, target);
      if (coordinate == nullptr || coordinate->axis > 1) {
        return fail(Error::kNotRealScalarPolynomial);
      }
      if (first == nullptr) first = coordinate;
      if (coordinate->factor != coordinate->support || coordinate->support != first->support) {
        return fail(Error::kNotTimeDerivative);
      }
      const std::size_t axis = coordinate->axis;
      const Poly projected = ZT_TRY(project(point));
      Poly coefficient = ZT_TRY(linear_coordinate_coefficient(projected, *source_[axis]));
      if (coefficients[axis]) return fail(Error::kNotTimeDerivative);
      coefficients[axis] = std::move(coefficient);
      mesh_velocity_[axis] = ZT_TRY(polynomial_time_derivative(projected, maps_, budget_));
    }
    if (!coefficients[0] || !coefficients[1] || !(*coefficients[0] == *coefficients[1]) ||
        coefficients[0]->is_zero()) {
      return fail(Error::kNotTimeDerivative);
    }
    return std::move(*coefficients[0]);
  }

  // The storage must be exactly J · u · K with K a polynomial in Parameters.
  TimeDerivativeResult<Poly> capacity_of(ExprId storage, const Atom& jacobian) {
    const Poly stored = ZT_TRY(project(storage));
    const Atom state = state_atom(field_);
    Poly capacity;
    for (const auto& [monomial, coefficient] : stored.terms()) {
      Poly::Monomial rest = monomial;
      for (const Atom& removed : {state, jacobian}) {
        const auto at = std::find(rest.begin(), rest.end(), removed);
        if (at == rest.end()) return fail(Error::kNotTimeDerivative);
        rest.erase(at);
      }
      for (const Atom& atom : rest) {
        if (atom.kind != Atom::Kind::Parameter) return fail(Error::kNotRealScalarPolynomial);
      }
      if (auto added = add_polynomial_term(capacity, std::move(rest), coefficient); !added) {
        return std::unexpected(Error::from(added.error()));
      }
    }
    return capacity;
  }

  TimeDerivativeResult<void> enter(std::uint32_t depth, ExprId id) {
    ZT_TRY_VOID(budget_.charge(1));
    if (depth > kMaxTransportWalkDepth) return fail(Error::kWorkBoundExceeded);
    if (id >= dag_.nodes().size()) return fail(Error::kInvalidExpression);
    return {};
  }

  // Collects, per axis, the coefficient of the gradient of each reference
  // coordinate; `factors` are the multiplied nodes on the way, where the
  // relative velocity is looked for.
  TimeDerivativeResult<void> walk_flux(ExprId id, Poly coefficient, std::vector<ExprId> factors,
                                       std::uint32_t depth) {
    ZT_TRY_VOID(enter(depth, id));
    const ExprNode& node = dag_.nodes()[id];
    const std::uint32_t next = depth + 1;
    if (const auto* neg = std::get_if<expr::Neg>(&node.kind)) {
      Poly negated = ZT_TRY(lift(negate_polynomial(coefficient)));
      return walk_flux(neg->value, std::move(negated), std::move(factors), next);
    }
    if (const auto* add = std::get_if<expr::Add>(&node.kind)) {
      ZT_TRY_VOID(walk_flux(add->left, coefficient, factors, next));
      return walk_flux(add->right, std::move(coefficient), std::move(factors), next);
    }
    if (const auto* sub = std::get_if<expr::Sub>(&node.kind)) {
      ZT_TRY_VOID(walk_flux(sub->left, coefficient, factors, next));
      Poly negated = ZT_TRY(lift(negate_polynomial(coefficient)));
      return walk_flux(sub->right, std::move(negated), std::move(factors), next);
    }
    if (const auto* mul = std::get_if<expr::Mul>(&node.kind)) {
      // The factor that projects is the coefficient; the other is walked.
      ExprId known = mul->left;
      ExprId walked = mul->right;
      auto projected = project(known);
      if (!projected && projected.error().kind == Error::kNotRealScalarPolynomial) {
        std::swap(known, walked);
        projected = project(known);
      }
      if (!projected) return std::unexpected(projected.error());
      Poly product = ZT_TRY(lift(multiply_polynomials(coefficient, *projected)));
      ZT_TRY_VOID(budget_.charge(product));
      factors.push_back(known);
      return walk_flux(walked, std::move(product), std::move(factors), next);
    }
    if (const auto* gradient = std::get_if<expr::Gradient>(&node.kind)) {
      return walk_gradient(gradient->value, coefficient, factors);
    }
    return fail(Error::kNotRealScalarPolynomial);
  }

  TimeDerivativeResult<void> walk_gradient(ExprId operand, const Poly& coefficient,
                                           const std::vector<ExprId>& factors) {
    const auto* node = operand < dag_.nodes().size()
                           ? std::get_if<expr::Symbol>(&dag_.nodes()[operand].kind)
                           : nullptr;
    if (node == nullptr) return fail(Error::kNotRealScalarPolynomial);
    if (const auto* field = std::get_if<symbol::Field>(&node->symbol.value)) {
      // The gradient of the conserved Field belongs to the non-advective
      // part of the flux.
      if (field->id == field_) return {};
      return fail(Error::kNotRealScalarPolynomial);
    }
    const auto* coordinate = std::get_if<symbol::Coordinate>(&node->symbol.value);
    if (coordinate == nullptr || coordinate->axis > 1) {
      return fail(Error::kNotRealScalarPolynomial);
    }
    const std::size_t axis = coordinate->axis;
    if (!source_[axis] || *source_[axis] != coordinate_atom(*coordinate)) {
      return fail(Error::kNotTimeDerivative);
    }
    flux_[axis] = ZT_TRY(lift(add_polynomials(flux_[axis], coefficient)));
    ZT_TRY_VOID(budget_.charge(flux_[axis]));
    for (const ExprId factor : factors) ZT_TRY_VOID(find_relative_velocity(factor, axis, 0));
    return {};
  }

  // Looks for `v - w` with v a velocity-typed node and w the velocity of the
  // map's points along `axis`.
  TimeDerivativeResult<void> find_relative_velocity(ExprId id, std::size_t axis,
                                                    std::uint32_t depth) {
    ZT_TRY_VOID(enter(depth, id));
    const ExprNode& node = dag_.nodes()[id];
    if (const auto* sub = std::get_if<expr::Sub>(&node.kind);
        sub != nullptr && sub->left < candidates_.size() && candidates_[sub->left]) {
      const Poly mesh = ZT_TRY(project(sub->right));
      if (mesh == mesh_velocity_[axis]) {
        Poly velocity = ZT_TRY(project(sub->left));
        if (has_non_explicit_atom(velocity)) return fail(Error::kNotRealScalarPolynomial);
        VelocitySlot& slot = velocity_[axis];
        if (slot.found && !(slot.velocity == velocity)) return fail(Error::kNotTimeDerivative);
        slot = VelocitySlot{true, sub->left, std::move(velocity)};
        return {};
      }
    }
    for (const ExprId operand : expr_node_operands(node)) {
      ZT_TRY_VOID(find_relative_velocity(operand, axis, depth + 1));
    }
    return {};
  }

  const ExprDag& dag_;
  const std::vector<bool>& candidates_;
  SemanticNodeId field_;
  std::array<VelocitySlot, 2> velocity_;
  std::array<std::optional<Atom>, 2> source_;
  std::array<Poly, 2> mesh_velocity_;
  std::array<Poly, 2> flux_;
  TimeDerivativeMaps maps_;
  TimeDerivativeBudget budget_;
};

}  // namespace

bool is_velocity_value_type(const core::ValueType& type) {
  static const core::DimExponents kVelocity =
      *core::dim_exponents_from_integers({0, 1, -1, 0, 0, 0, 0});
  return type.scalar_domain == core::ScalarDomain::Real && type.is_scalar() &&
         type.frame == core::ValueFrame::Invariant && type.array_rank == 0 &&
         std::holds_alternative<core::meaning::Ordinary>(type.meaning) &&
         type.dimension == kVelocity;
}

TimeDerivativeResult<MovingTransportVelocities> prove_moving_transport(
    const ExprDag& dag, const std::vector<bool>& velocity_candidates,
    const MovingTransportInputs& inputs) {
  if (dag.nodes().size() > kMaxTimeDerivativeProofNodes) return fail(Error::kWorkBoundExceeded);
  if (velocity_candidates.size() != dag.nodes().size()) return fail(Error::kInvalidExpression);
  return TransportProof(dag, velocity_candidates, inputs.field).run(inputs);
}

TimeDerivativeResult<TimeDerivativePolynomial> linear_coordinate_coefficient(
    const TimeDerivativePolynomial& polynomial, const TimeDerivativeAtom& coordinate) {
  Poly coefficient;
  for (const auto& [monomial, value] : polynomial.terms()) {
    Poly::Monomial rest;
    bool found = false;
    for (const Atom& atom : monomial) {
      if (atom.kind == Atom::Kind::Parameter || atom.kind == Atom::Kind::Time) {
        rest.push_back(atom);
      } else if (atom == coordinate && !found) {
        found = true;
      } else {
        return fail(Error::kNotRealScalarPolynomial);
      }
    }
    if (!found) continue;  // a translation of the map
    if (auto added = add_polynomial_term(coefficient, std::move(rest), value); !added) {
      return std::unexpected(Error::from(added.error()));
    }
  }
  return coefficient;
}

bool has_non_explicit_atom(const TimeDerivativePolynomial& polynomial) {
  for (const auto& [monomial, coefficient] : polynomial.terms()) {
    for (const Atom& atom : monomial) {
      if (atom.kind != Atom::Kind::Parameter && atom.kind != Atom::Kind::Time &&
          atom.kind != Atom::Kind::Coordinate) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace zentar::schema
