#include "schema/kernel/expression/time_derivative/projection_maps.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <variant>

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

TimeDerivativeResult<Atom> coordinate_of(const ExprDag& dag, ExprId id) {
  const auto* coordinate = symbol_of<symbol::Coordinate>(dag, id);
  if (coordinate == nullptr) return fail(Error::kNotRealScalarPolynomial);
  return coordinate_atom(*coordinate);
}

TimeDerivativeResult<const Poly*> projected(ProjectedValues values, ExprId id) {
  if (id >= values.size() || !values[id]) return fail(Error::kInvalidExpression);
  return &*values[id];
}

bool is_point_atom(const Atom& atom) {
  switch (atom.kind) {
    case Atom::Kind::State:
    case Atom::Kind::Parameter:
    case Atom::Kind::Time:
    case Atom::Kind::Coordinate:
      return true;
    default:
      return false;
  }
}

std::uint64_t map_comparison_cost(const MapFactorRecord& record) {
  std::uint64_t cost = record.source.size() + record.targets.size();
  for (const Poly& point : record.points) cost += polynomial_work_size(point);
  for (const Poly& rate : record.point_rates) cost += polynomial_work_size(rate);
  return cost;
}

// Reuses an equal record or appends one; charges the record count plus 1.
template <class Record>
TimeDerivativeResult<std::size_t> intern_record(std::vector<Record>& records, Record record,
                                                TimeDerivativeBudget& budget) {
  ZT_TRY_VOID(budget.charge(records.size() + std::uint64_t{1}));
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i] == record) return i;
  }
  records.push_back(std::move(record));
  return records.size() - 1;
}

}  // namespace

TimeDerivativeResult<std::size_t> intern_map_factor(TimeDerivativeMaps& maps, const ExprDag& dag,
                                                    MapRecordKind kind,
                                                    std::span<const ExprId> source,
                                                    std::span<const ExprIdPair> at,
                                                    ProjectedValues values,
                                                    TimeDerivativeBudget& budget) {
  ZT_TRY_VOID(budget.charge(source.size() + std::uint64_t{at.size()}));
  MapFactorRecord record;
  record.kind = kind;
  for (const ExprId id : source) {
    auto coordinate = ZT_TRY(coordinate_of(dag, id));
    record.source.push_back(coordinate);
  }
  for (const auto& [target, point] : at) {
    auto target_coordinate = ZT_TRY(coordinate_of(dag, target));
    record.targets.push_back(target_coordinate);
  }
  for (const auto& [target, point] : at) {
    ZT_TRY_VOID(check_mapped_expression(dag, point, false, budget));
    const Poly* value = ZT_TRY(projected(values, point));
    for (const auto& [monomial, coefficient] : value->terms()) {
      for (const Atom& atom : monomial) {
        if (!is_point_atom(atom)) return fail(Error::kNotRealScalarPolynomial);
      }
    }
    ZT_TRY_VOID(budget.charge(*value));
    record.points.push_back(*value);
  }
  for (const Poly& point : record.points) {
    auto time_derivative = ZT_TRY(polynomial_time_derivative(point, maps, budget));
    record.point_rates.push_back(std::move(time_derivative));
  }
  const std::uint64_t cost = map_comparison_cost(record);
  for (std::size_t i = 0; i < maps.map_factors.size(); ++i) {
    ZT_TRY_VOID(budget.charge(cost));
    if (maps.map_factors[i] == record) return i;
  }
  maps.map_factors.push_back(std::move(record));
  return maps.map_factors.size() - 1;
}

bool map_factor_is_moving(const TimeDerivativeMaps& maps, std::size_t record) {
  if (record >= maps.map_factors.size()) return false;
  const MapFactorRecord& map = maps.map_factors[record];
  if (map.kind == MapRecordKind::Orientation) return false;
  for (const Poly& rate : map.point_rates) {
    if (!rate.is_zero()) return true;
  }
  return false;
}

TimeDerivativeResult<void> check_mapped_expression(const ExprDag& dag, ExprId start,
                                                   bool rates_allowed,
                                                   TimeDerivativeBudget& budget) {
  using Entry = std::tuple<ExprId, bool, bool>;  // id, Fields allowed, rates allowed
  std::vector<Entry> stack{{start, true, rates_allowed}};
  std::set<Entry> visited;
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    if (!visited.insert(entry).second) continue;
    ZT_TRY_VOID(budget.charge(1));
    const auto [id, fields, rates] = entry;
    if (id >= dag.nodes().size()) return fail(Error::kInvalidExpression);
    const ExprNode& node = dag.nodes()[id];
    if (const auto* symbol = std::get_if<expr::Symbol>(&node.kind)) {
      const auto& value = symbol->symbol.value;
      const auto* derivative = std::get_if<symbol::Derivative>(&value);
      const bool admitted = (std::holds_alternative<symbol::Field>(value) && fields) ||
                            (derivative != nullptr && derivative->order == 1 && rates) ||
                            std::holds_alternative<symbol::Parameter>(value) ||
                            std::holds_alternative<symbol::Coordinate>(value) ||
                            std::holds_alternative<symbol::Time>(value);
      if (!admitted) return fail(Error::kNotRealScalarPolynomial);
      continue;
    }
    if (std::holds_alternative<expr::CoordinateMapFactor>(node.kind) ||
        std::holds_alternative<expr::CoordinateMapFactorAction>(node.kind)) {
      return fail(Error::kNotRealScalarPolynomial);
    }
    // What a nested pullback maps is not a state of this map's points.
    const bool nested = std::holds_alternative<expr::Pullback>(node.kind);
    for (const ExprId operand : expr_node_operands(node)) {
      ZT_TRY_VOID(budget.charge(1));
      stack.emplace_back(operand, fields && !nested, rates && !nested);
    }
  }
  return {};
}

TimeDerivativeResult<TimeDerivativePolynomial> project_map_factor_action(
    TimeDerivativeMaps& maps, const ExprDag& dag, const expr::CoordinateMapFactorAction& node,
    ProjectedValues values, TimeDerivativeBudget& budget) {
  if (symbol_of<symbol::Time>(dag, node.parameter) == nullptr) {
    return fail(Error::kNotTimeDerivative);
  }
  auto projected_value = ZT_TRY(projected(values, node.value));
  const Atom* factor = single_atom(*projected_value);
  if (factor == nullptr || factor->kind != Atom::Kind::MapFactor ||
      factor->number >= maps.map_factors.size()) {
    return fail(Error::kNotRealScalarPolynomial);
  }
  const std::size_t record = factor->number;
  const std::vector<Poly>& rates = maps.map_factors[record].point_rates;
  if (node.directions.size() != rates.size()) return fail(Error::kNotTimeDerivative);
  for (std::size_t i = 0; i < rates.size(); ++i) {
    ZT_TRY_VOID(budget.charge(rates[i]));
    auto direction = ZT_TRY(projected(values, node.directions[i]));
    if (!(*direction == rates[i])) {
      return fail(Error::kNotTimeDerivative);
    }
  }
  if (!map_factor_is_moving(maps, record)) return Poly{};
  return variable_polynomial(indexed_atom(Atom::Kind::MapFactorRate, record));
}

TimeDerivativeResult<TimeDerivativePolynomial> intern_coordinate_partial(
    TimeDerivativeMaps& maps, const ExprDag& dag, const expr::CoordinatePartial& node,
    TimeDerivativeBudget& budget) {
  const auto* field = symbol_of<symbol::Field>(dag, node.value);
  const auto* coordinate = symbol_of<symbol::Coordinate>(dag, node.wrt);
  if (field == nullptr || coordinate == nullptr) return fail(Error::kNotRealScalarPolynomial);
  const std::size_t index = ZT_TRY(
      intern_record(maps.coordinate_partials,
                    CoordinatePartialRecord{field->id, coordinate_atom(*coordinate)}, budget));
  return variable_polynomial(indexed_atom(Atom::Kind::CoordinatePartial, index));
}

TimeDerivativeResult<TimeDerivativePolynomial> intern_mapped_field(TimeDerivativeMaps& maps,
                                                                   const MappedFieldRecord& record,
                                                                   TimeDerivativeBudget& budget) {
  const std::size_t index = ZT_TRY(intern_record(maps.mapped_fields, record, budget));
  return variable_polynomial(indexed_atom(Atom::Kind::MappedField, index));
}

TimeDerivativeResult<TimeDerivativePolynomial> project_pullback(TimeDerivativeMaps& maps,
                                                                const ExprDag& dag,
                                                                const expr::Pullback& node,
                                                                ProjectedValues values,
                                                                TimeDerivativeBudget& budget) {
  ZT_TRY_VOID(check_mapped_expression(dag, node.value, true, budget));
  const std::size_t map = ZT_TRY(
      intern_map_factor(maps, dag, MapRecordKind::Pullback, node.source, node.at, values, budget));
  const Poly* value = ZT_TRY(projected(values, node.value));

  // The factor that replaces one atom occurrence of the pulled-back value.
  const auto mapped = [&](const Atom& atom) -> TimeDerivativeResult<Poly> {
    using Selector = MappedFieldSelector::Kind;
    switch (atom.kind) {
      case Atom::Kind::State:
        return intern_mapped_field(maps, {{Selector::Value, {}}, atom.node, map}, budget);
      case Atom::Kind::Rate:
        return intern_mapped_field(maps, {{Selector::Rate, {}}, atom.node, map}, budget);
      case Atom::Kind::CoordinatePartial: {
        // Copies: interning below may grow the record lists.
        const std::vector<Atom> targets = maps.map_factors[map].targets;
        ZT_TRY_VOID(budget.charge(targets.size()));
        if (atom.number >= maps.coordinate_partials.size()) {
          return fail(Error::kInvalidExpression);
        }
        const CoordinatePartialRecord partial = maps.coordinate_partials[atom.number];
        if (std::find(targets.begin(), targets.end(), partial.coordinate) == targets.end()) {
          return fail(Error::kNotRealScalarPolynomial);
        }
        return intern_mapped_field(
            maps, {{Selector::Partial, partial.coordinate}, partial.field, map}, budget);
      }
      case Atom::Kind::Parameter:
      case Atom::Kind::Time:
      case Atom::Kind::Coordinate: {
        ZT_TRY_VOID(budget.charge(node.at.size()));
        const MapFactorRecord& record = maps.map_factors[map];
        for (std::size_t k = 0; k < record.targets.size(); ++k) {
          if (record.targets[k] == atom) {
            ZT_TRY_VOID(budget.charge(record.points[k]));
            return record.points[k];
          }
        }
        return variable_polynomial(atom);
      }
      default:
        return fail(Error::kNotRealScalarPolynomial);
    }
  };

  Poly result;
  for (const auto& [monomial, coefficient] : value->terms()) {
    Poly product = constant_polynomial<Atom>(coefficient);
    for (const Atom& atom : monomial) {
      const Poly factor = ZT_TRY(mapped(atom));
      product = ZT_TRY(lift(multiply_polynomials(product, factor)));
      ZT_TRY_VOID(budget.charge(product));
    }
    result = ZT_TRY(lift(add_polynomials(result, product)));
    ZT_TRY_VOID(budget.charge(result));
  }
  return result;
}

TimeDerivativeResult<TimeDerivativePolynomial> mapped_field_time_derivative(
    TimeDerivativeMaps& maps, std::size_t record, TimeDerivativeBudget& budget) {
  using Selector = MappedFieldSelector::Kind;
  if (record >= maps.mapped_fields.size()) return fail(Error::kInvalidExpression);
  const MappedFieldRecord field = maps.mapped_fields[record];
  if (field.selector.kind != Selector::Value) return fail(Error::kNotRealScalarPolynomial);
  Poly result =
      ZT_TRY(intern_mapped_field(maps, {{Selector::Rate, {}}, field.field, field.map}, budget));
  const std::size_t targets = maps.map_factors[field.map].targets.size();
  for (std::size_t k = 0; k < targets; ++k) {
    ZT_TRY_VOID(budget.charge(maps.map_factors[field.map].point_rates[k]));
    const Poly rate = maps.map_factors[field.map].point_rates[k];
    const Atom target = maps.map_factors[field.map].targets[k];
    const Poly partial = ZT_TRY(
        intern_mapped_field(maps, {{Selector::Partial, target}, field.field, field.map}, budget));
    const Poly product = ZT_TRY(lift(multiply_polynomials(partial, rate)));
    ZT_TRY_VOID(budget.charge(product));
    result = ZT_TRY(lift(add_polynomials(result, product)));
    ZT_TRY_VOID(budget.charge(result));
  }
  return result;
}

}  // namespace zentar::schema
