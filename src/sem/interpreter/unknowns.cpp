#include "sem/interpreter/unknowns.hpp"

#include <tuple>

#include "core/checked.hpp"
#include "core/dimension.hpp"
#include "core/value_literal_construct.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/program/selection.hpp"

namespace zentar::sem {

using core::Expected;
using core::ValueLiteral;
using core::ValueType;

namespace {

graph::RawIdOrder raw_less;

core::Diagnostic unknowns_error(std::string_view message) {
  return reference_diagnostic(message, 0.0);
}

core::Diagnostic internal_fault(std::string_view message) {
  return core::new_error_diagnostic("ZT0002", message);
}

schema::ExprSymbol field_symbol(const core::RawId& id) {
  return {schema::symbol::Field{id.ulid}};
}

// The value of one unknown built from its coordinates.
Expected<ValueLiteral> value_from_coordinates(const ValueType& type,
                                              std::span<const double> coordinates) {
  const bool complex = type.scalar_domain == core::ScalarDomain::Complex;
  std::vector<core::ComponentPair> pairs;
  pairs.reserve(complex ? coordinates.size() / 2 : coordinates.size());
  for (std::size_t i = 0; i < coordinates.size(); i += complex ? 2 : 1) {
    pairs.emplace_back(coordinates[i], complex ? coordinates[i + 1] : 0.0);
  }
  auto value = core::value_literal_from_components(type, pairs);
  if (!value)
    return std::unexpected(unknowns_error("numerical unknown does not match its exact type"));
  return std::move(*value);
}

}  // namespace

std::optional<std::uint64_t> checked_component_count(const ValueType& type) {
  std::uint64_t count = 1;
  for (std::uint32_t extent : type.extents()) {
    const auto next = core::checked_mul<std::uint64_t>(count, extent);
    if (!next) return std::nullopt;
    count = *next;
  }
  return count;
}

bool NumericalUnknownOrder::operator()(const NumericalUnknown& a, const NumericalUnknown& b) const {
  if (a.index() != b.index()) return a.index() < b.index();
  return std::visit(
      [&](const auto& left) -> bool {
        using T = std::decay_t<decltype(left)>;
        const T& right = std::get<T>(b);
        if constexpr (std::is_same_v<T, unknown::FieldDerivative>) {
          if (!(left.field == right.field)) return raw_less(left.field, right.field);
          return left.order < right.order;
        } else if constexpr (std::is_same_v<T, unknown::PortVariable>) {
          return raw_less(left.port, right.port);
        } else if constexpr (std::is_same_v<T, unknown::PortQuantityValue>) {
          const PortQuantity& l = left.quantity;
          const PortQuantity& r = right.quantity;
          return std::tie(l.port, l.kind, l.word) < std::tie(r.port, r.kind, r.word);
        } else {
          return raw_less(left.field, right.field);
        }
      },
      a);
}

bool DerivativeKeyOrder::operator()(const DerivativeKey& a, const DerivativeKey& b) const {
  if (!(a.first == b.first)) return raw_less(a.first, b.first);
  return a.second < b.second;
}

schema::ExprSymbol unknown_symbol(const NumericalUnknown& unknown) {
  namespace s = schema::symbol;
  return std::visit(
      [](const auto& u) -> schema::ExprSymbol {
        using T = std::decay_t<decltype(u)>;
        if constexpr (std::is_same_v<T, unknown::FieldVariable>) {
          return {s::Field{u.field.ulid}};
        } else if constexpr (std::is_same_v<T, unknown::FieldDerivative>) {
          return {s::Derivative{u.field.ulid, u.order}};
        } else if constexpr (std::is_same_v<T, unknown::NextField>) {
          return {s::Next{u.field.ulid}};
        } else if constexpr (std::is_same_v<T, unknown::PortVariable>) {
          return {s::Port{u.port.ulid}};
        } else {
          switch (u.quantity.kind) {
            case PortQuantityKind::Across:
              return {s::Across{u.quantity.port}};
            case PortQuantityKind::Through:
              return {s::Through{u.quantity.port}};
            case PortQuantityKind::PortTrace:
              break;
          }
          return {s::PortTrace{u.quantity.port}};
        }
      },
      unknown);
}

Expected<ValueType> numerical_unknown_type(const NumericalUnknown& unknown,
                                           const SemanticProgram& program) {
  auto type = symbol_value_type(program, unknown_symbol(unknown));
  if (!type) return std::unexpected(unknowns_error("numerical unknown has no exact type"));
  return std::move(*type);
}

Expected<std::uint64_t> unknown_coordinate_count(const ValueType& type) {
  std::uint64_t per_component = 0;
  switch (type.scalar_domain) {
    case core::ScalarDomain::Real:
      per_component = 1;
      break;
    case core::ScalarDomain::Complex:
      per_component = 2;
      break;
    default:
      return std::unexpected(unknowns_error("discrete unknown cannot enter a numerical solve"));
  }
  const auto components = checked_component_count(type);
  const auto count =
      components ? core::checked_mul<std::uint64_t>(*components, per_component) : std::nullopt;
  if (!count) return std::unexpected(unknowns_error("numerical coordinate cardinality overflows"));
  return *count;
}

bool is_exact_symbol(const SemanticProgram& program, const schema::ExprSymbol& symbol) {
  const auto type = symbol_value_type(program, symbol);
  if (!type) return false;
  if (type->array_rank != 0) {
    // A channel array is held exactly unless it is the value of a Field that
    // the run itself keeps; such Fields are decided by their scalar domain.
    std::optional<core::Ulid> field;
    if (const auto* f = std::get_if<schema::symbol::Field>(&symbol.value)) field = f->id;
    if (const auto* p = std::get_if<schema::symbol::Pre>(&symbol.value)) field = p->id;
    if (!field || is_input_field(program, core::RawId{core::OntologyKind::Field, *field}))
      return true;
  }
  switch (type->scalar_domain) {
    case core::ScalarDomain::Boolean:
    case core::ScalarDomain::Enum:
    case core::ScalarDomain::Integer:
      return true;
    default:
      return false;
  }
}

bool is_exact_definition(const SemanticProgram& program, const core::RawId& id) {
  if (find_definition(program.definitions, id) == nullptr) return false;
  if (id.kind == core::OntologyKind::Field) return is_exact_symbol(program, field_symbol(id));
  if (id.kind == core::OntologyKind::Port)
    return is_exact_symbol(program, {schema::symbol::Port{id.ulid}});
  return false;
}

Expected<ReferenceValues> initial_reference_values(const SemanticProgram& program,
                                                   const ReferenceExecutionPlan& plan) {
  ReferenceValues values;
  for (const auto& [key, definition] : program.definitions) {
    if (const auto* field = std::get_if<graph::FieldDefinition>(definition.get())) {
      if (is_input_field(program, key) || is_exact_symbol(program, field_symbol(key))) continue;
      const ValueType& type = field->value_type;
      if (type.is_scalar() && type.scalar_domain == core::ScalarDomain::Real) {
        values.real_field_values.emplace(key, 0.0);
        continue;
      }
      const auto count = checked_component_count(type);
      if (!count)
        return std::unexpected(unknowns_error("initial value shape exceeds addressable storage"));
      const auto exact = symbol_value_type(program, field_symbol(key));
      if (!exact || (exact->scalar_domain != core::ScalarDomain::Real &&
                     exact->scalar_domain != core::ScalarDomain::Complex))
        return std::unexpected(unknowns_error("initial numerical value has an invalid type"));
      // The compact zero of the exact type: every component reads as zero.
      ValueLiteral zero{*exact, core::payload::Zero{}};
      values.field_values.emplace(key, std::move(zero));
    } else if (key.kind == core::OntologyKind::Port && is_valued_port(program, key) &&
               !is_exact_symbol(program, {schema::symbol::Port{key.ulid}})) {
      values.real_port_values.emplace(key, 0.0);
    }
  }
  for (const PortQuantity& quantity : plan.port_quantities)
    values.port_quantity_values.emplace(quantity, 0.0);
  return values;
}

void store_unknown_value(const core::RawId& key, const ValueLiteral& value, RealMap& reals,
                         ValueMap& others) {
  if (const auto quantity = core::literal_real_quantity(value)) {
    reals.insert_or_assign(key, quantity->value);
  } else {
    others.insert_or_assign(key, value);
  }
}

Expected<NumericalPoint> numerical_point(const SemanticProgram& program,
                                         std::span<const NumericalUnknown> unknowns,
                                         std::span<const double> coordinates,
                                         const ReferenceValues& values) {
  NumericalPoint point;
  point.derivative_values = values.derivative_values;
  std::uint64_t offset = 0;
  for (const NumericalUnknown& unknown : unknowns) {
    const ValueType type = ZT_TRY(numerical_unknown_type(unknown, program));
    const std::uint64_t count = ZT_TRY(unknown_coordinate_count(type));
    const auto end = core::checked_add<std::uint64_t>(offset, count);
    if (!end) return std::unexpected(unknowns_error("numerical coordinate cardinality overflows"));
    if (*end > coordinates.size())
      return std::unexpected(unknowns_error("numerical point omits an unknown component"));
    ValueLiteral value = ZT_TRY(value_from_coordinates(type, coordinates.subspan(offset, count)));
    if (const auto* u = std::get_if<unknown::FieldVariable>(&unknown)) {
      store_unknown_value(u->field, value, point.real_field_values, point.field_values);
    } else if (const auto* d = std::get_if<unknown::FieldDerivative>(&unknown)) {
      point.derivative_values.insert_or_assign(DerivativeKey{d->field, d->order}, std::move(value));
    } else if (const auto* n = std::get_if<unknown::NextField>(&unknown)) {
      store_unknown_value(n->field, value, point.real_next_field_values, point.next_field_values);
    } else if (const auto* p = std::get_if<unknown::PortVariable>(&unknown)) {
      store_unknown_value(p->port, value, point.real_port_values, point.port_values);
    } else {
      const auto& q = std::get<unknown::PortQuantityValue>(unknown);
      const auto number = ZT_TRY(accepted_rate_value(value));
      point.port_quantity_values.insert_or_assign(q.quantity, number.first);
    }
    offset = *end;
  }
  if (offset != coordinates.size())
    return std::unexpected(unknowns_error("numerical point contains foreign coordinates"));
  return point;
}

Expected<void> commit_numerical_point(const SemanticProgram& program,
                                      std::span<const NumericalUnknown> unknowns,
                                      std::span<const double> coordinates,
                                      ReferenceValues& values) {
  NumericalPoint point = ZT_TRY(numerical_point(program, unknowns, coordinates, values));
  for (const auto& [key, _] : point.field_values) values.real_field_values.erase(key);
  for (const auto& [key, _] : point.next_field_values) values.real_field_values.erase(key);
  for (const auto& [key, _] : point.port_values) values.real_port_values.erase(key);
  for (const auto& [key, x] : point.real_field_values) values.real_field_values[key] = x;
  for (const auto& [key, x] : point.real_next_field_values) values.real_field_values[key] = x;
  for (auto& [key, v] : point.field_values) values.field_values.insert_or_assign(key, std::move(v));
  for (auto& [key, v] : point.next_field_values)
    values.field_values.insert_or_assign(key, std::move(v));
  values.derivative_values = std::move(point.derivative_values);
  for (const auto& [key, x] : point.real_port_values) values.real_port_values[key] = x;
  for (auto& [key, v] : point.port_values) values.port_values.insert_or_assign(key, std::move(v));
  for (const auto& [key, x] : point.port_quantity_values) values.port_quantity_values[key] = x;
  return {};
}

ReferenceValues overlay_values(const NumericalPoint& point, const ReferenceValues& values) {
  ReferenceValues out = values;
  out.real_field_values = point.real_field_values;
  for (const auto& [key, v] : point.field_values) out.field_values.insert_or_assign(key, v);
  for (const auto& [key, v] : point.port_values) out.port_values.insert_or_assign(key, v);
  return out;
}

Expected<double> current_unknown_value(const NumericalUnknown& unknown,
                                       const ReferenceValues& values) {
  auto read_field = [&](const core::RawId& field) -> Expected<double> {
    const auto it = values.real_field_values.find(field);
    if (it == values.real_field_values.end())
      return std::unexpected(internal_fault("solved Field has no real scalar value in the store"));
    return it->second;
  };
  if (const auto* u = std::get_if<unknown::FieldVariable>(&unknown)) return read_field(u->field);
  if (const auto* n = std::get_if<unknown::NextField>(&unknown)) return read_field(n->field);
  if (const auto* p = std::get_if<unknown::PortVariable>(&unknown)) {
    const auto it = values.real_port_values.find(p->port);
    return it == values.real_port_values.end() ? 0.0 : it->second;
  }
  if (const auto* q = std::get_if<unknown::PortQuantityValue>(&unknown)) {
    const auto it = values.port_quantity_values.find(q->quantity);
    return it == values.port_quantity_values.end() ? 0.0 : it->second;
  }
  const auto& d = std::get<unknown::FieldDerivative>(unknown);
  const auto it = values.derivative_values.find(DerivativeKey{d.field, d.order});
  if (it == values.derivative_values.end()) return 0.0;
  const auto quantity = core::literal_real_quantity(it->second);
  if (!quantity) return std::unexpected(internal_fault("stored derivative is no real scalar"));
  return quantity->value;
}

}  // namespace zentar::sem
