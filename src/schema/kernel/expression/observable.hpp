#pragma once
// Kernel Observable definitions: one expression root, a declared value type
// and an optional integral over a Domain. Typing the integral (its measure
// and supports) is in observable_integral.hpp.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/expression/expr_dag.hpp"

namespace zentar::schema {

using ObservableId = core::Id<core::OntologyKind::Observable>;
using DomainId = core::Id<core::OntologyKind::Domain>;

enum class ObservableReductionKind : std::uint8_t {
  VolumeIntegral = 0,
  BoundaryIntegral = 1,
  SphericalVolumeIntegral = 2,
};

struct ObservableReduction {
  ObservableReductionKind kind = ObservableReductionKind::VolumeIntegral;
  DomainId input;                                   // the Domain the integrand lives on
  DomainId domain;                                  // the Domain integrated over
  std::optional<std::pair<ExprId, ExprId>> limits;  // lower, upper
  friend bool operator==(const ObservableReduction&, const ObservableReduction&) = default;
};

struct ObservableDefinition {
  ExprDag expression;  // exactly one root
  core::ValueType value_type;
  std::optional<ObservableReduction> reduction;
  ObservableId id;  // supplied by the caller, carried unchanged
  friend bool operator==(const ObservableDefinition&, const ObservableDefinition&) = default;
};

// ZT0302 refusals, in this order: a graph without exactly one root; limit
// ids beyond the graph.
core::Expected<ObservableDefinition> new_observable_definition(
    ObservableId id, core::ValueType value_type, ExprDag expression,
    std::optional<ObservableReduction> reduction);

// Length to the power n; n must be below 2^31.
core::Expected<core::DimExponents> length_measure(std::uint64_t n);

}  // namespace zentar::schema
