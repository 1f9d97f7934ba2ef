#pragma once
// The numerical unknowns of reference solves, the value store of a reference
// run, and the moves between the store and the flat coordinate vector a
// solve works on. Each unknown occupies consecutive coordinates, one per Real
// component and two (real, imaginary) per Complex component, in the
// component order of its exact type.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "graph/records.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

namespace unknown {
struct FieldVariable {
  core::RawId field;
  friend constexpr bool operator==(const FieldVariable&, const FieldVariable&) = default;
};
struct FieldDerivative {
  core::RawId field;
  std::uint32_t order = 1;  // at least 1
  friend constexpr bool operator==(const FieldDerivative&, const FieldDerivative&) = default;
};
struct NextField {
  core::RawId field;
  friend constexpr bool operator==(const NextField&, const NextField&) = default;
};
struct PortVariable {
  core::RawId port;
  friend constexpr bool operator==(const PortVariable&, const PortVariable&) = default;
};
struct PortQuantityValue {
  PortQuantity quantity;
  friend constexpr bool operator==(const PortQuantityValue&, const PortQuantityValue&) = default;
};
}  // namespace unknown

// The variant index is the kind's tag (Field variable 0 ... port quantity 4).
using NumericalUnknown =
    std::variant<unknown::FieldVariable, unknown::FieldDerivative, unknown::NextField,
                 unknown::PortVariable, unknown::PortQuantityValue>;

// Tag first, then the key (kind, then ULID), then the order; port quantities
// by Port, then Across, Through, trace.
struct NumericalUnknownOrder {
  bool operator()(const NumericalUnknown& a, const NumericalUnknown& b) const;
};

// (Field key, derivative order), ordered by key then order.
using DerivativeKey = std::pair<core::RawId, std::uint32_t>;
struct DerivativeKeyOrder {
  bool operator()(const DerivativeKey& a, const DerivativeKey& b) const;
};

using ValueMap = std::map<core::RawId, core::ValueLiteral, graph::RawIdOrder>;
using RealMap = std::map<core::RawId, double, graph::RawIdOrder>;
using DerivativeMap = std::map<DerivativeKey, core::ValueLiteral, DerivativeKeyOrder>;
using PortQuantityMap = std::map<PortQuantity, double>;

struct ReferenceValues {
  ValueMap field_values;       // Fields that are no real scalars, and exact Field values
  ValueMap port_values;        // Ports that are no real scalars, and exact Port values
  ValueMap next_field_values;  // exact next-Field values of activations
  RealMap real_field_values;
  DerivativeMap derivative_values;
  RealMap real_port_values;
  PortQuantityMap port_quantity_values;
  friend bool operator==(const ReferenceValues&, const ReferenceValues&) = default;
};

struct NumericalPoint {
  RealMap real_field_values;
  ValueMap field_values;
  DerivativeMap derivative_values;
  RealMap real_next_field_values;
  ValueMap next_field_values;
  RealMap real_port_values;
  ValueMap port_values;
  PortQuantityMap port_quantity_values;
};

// The product of the extents (1 for a scalar); none when it overflows.
std::optional<std::uint64_t> checked_component_count(const core::ValueType& type);

schema::ExprSymbol unknown_symbol(const NumericalUnknown& unknown);

core::Expected<core::ValueType> numerical_unknown_type(const NumericalUnknown& unknown,
                                                       const SemanticProgram& program);
core::Expected<std::uint64_t> unknown_coordinate_count(const core::ValueType& type);

// Held exactly (assigned directly) rather than solved numerically.
bool is_exact_symbol(const SemanticProgram& program, const schema::ExprSymbol& symbol);
bool is_exact_definition(const SemanticProgram& program, const core::RawId& id);

core::Expected<ReferenceValues> initial_reference_values(const SemanticProgram& program,
                                                         const ReferenceExecutionPlan& plan);

core::Expected<NumericalPoint> numerical_point(const SemanticProgram& program,
                                               std::span<const NumericalUnknown> unknowns,
                                               std::span<const double> coordinates,
                                               const ReferenceValues& values);

// Into the real map when the value is a real scalar quantity, else into the
// value map.
void store_unknown_value(const core::RawId& key, const core::ValueLiteral& value, RealMap& reals,
                         ValueMap& others);

// Unpacks and writes into the store; on failure the store is unchanged.
core::Expected<void> commit_numerical_point(const SemanticProgram& program,
                                            std::span<const NumericalUnknown> unknowns,
                                            std::span<const double> coordinates,
                                            ReferenceValues& values);

// A copy of the store with the point's Field and Port values laid over it.
ReferenceValues overlay_values(const NumericalPoint& point, const ReferenceValues& values);

// 0.0 where the store holds nothing for a Port, port quantity or derivative;
// a Field the store does not hold as a real scalar, or a derivative that is
// no real scalar, is an internal fault (ZT0002).
core::Expected<double> current_unknown_value(const NumericalUnknown& unknown,
                                             const ReferenceValues& values);

}  // namespace zentar::sem
