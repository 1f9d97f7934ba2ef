#pragma once
// Structural balance of the continuous equations of a reference plan: by
// incidence alone, the system must be square and admit a perfect matching
// of equations to scalar unknowns. A failure names the overdetermined and
// the underdetermined block. Nothing here evaluates a number; every walk
// uses explicit queues and ordered sets so results repeat exactly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

enum class CoordinatePart : std::uint8_t { Real = 0, Imaginary = 1 };

// One real coordinate of a value type: its component multi-index (empty for
// a scalar) and the part.
struct ScalarCoordinate {
  std::vector<std::uint32_t> component;
  CoordinatePart part = CoordinatePart::Real;
  friend bool operator==(const ScalarCoordinate&, const ScalarCoordinate&) = default;
};

// One scalar unknown: a coordinate of the value of a numerical unknown (which
// stands for its kernel symbol).
struct ScalarSymbolCoordinate {
  NumericalUnknown unknown;
  ScalarCoordinate coordinate;
  friend bool operator==(const ScalarSymbolCoordinate&, const ScalarSymbolCoordinate&) = default;
};

// The unknown, then the component index entry by entry (a prefix first), then
// Real before Imaginary. Port quantities order by Port, then Across first.
struct ScalarCoordinateOrder {
  bool operator()(const ScalarSymbolCoordinate& a, const ScalarSymbolCoordinate& b) const;
};

using UnknownSet = std::set<NumericalUnknown, NumericalUnknownOrder>;
using CoordinateSet = std::set<ScalarSymbolCoordinate, ScalarCoordinateOrder>;

struct StructuralEquation {
  core::RawId source;  // the Relation or Connection
  std::uint64_t index = 0;
  CoordinateSet incidence;
};

struct StructuralBlock {
  std::set<std::size_t> equations;
  std::set<std::size_t> unknowns;
  friend bool operator==(const StructuralBlock&, const StructuralBlock&) = default;
};

struct StructuralAnalysis {
  std::vector<std::vector<std::size_t>> rows;  // ascending unknown positions
  std::vector<std::optional<std::size_t>> matching;
  std::vector<ScalarSymbolCoordinate> unknowns;
  StructuralBlock overdetermined;
  StructuralBlock underdetermined;
};

struct StructuralSystem {
  std::vector<StructuralEquation> equations;
  StructuralAnalysis analysis;
};

// Every real coordinate of a Real or Complex type, in row-major component
// order, the imaginary part right after the real part.
core::Expected<std::vector<ScalarCoordinate>> scalar_coordinates(const core::ValueType& type);

// The numerical unknowns the roots depend on: Field, Derivative, Port (through
// its driver), Across and Through symbols. ZT0001 for a coordinate-map factor
// action.
core::Expected<UnknownSet> structural_incidence(const schema::ExprDag& graph,
                                                std::span<const schema::ExprId> roots,
                                                const RawIdMap& signal_drivers);

// The scalar coordinates of the incidence; discrete or untyped unknowns add
// nothing.
core::Expected<CoordinateSet> equation_incidence(const SemanticProgram& program,
                                                 const schema::ExprDag& graph,
                                                 std::span<const schema::ExprId> roots,
                                                 const RawIdMap& signal_drivers);

std::vector<std::optional<std::size_t>> match_equations(
    const std::vector<std::vector<std::size_t>>& rows, std::size_t equation_count,
    std::size_t unknown_count);

// (overdetermined, underdetermined)
std::pair<StructuralBlock, StructuralBlock> structural_blocks(
    const std::vector<std::vector<std::size_t>>& rows, std::size_t equation_count,
    std::size_t unknown_count, const std::vector<std::optional<std::size_t>>& matching);

std::string equation_label(const StructuralEquation& equation);
std::string unknown_label(const ScalarSymbolCoordinate& unknown);
// "2 equations [a, b], 1 unknowns [x]"
std::string render_structural_block(std::span<const std::string> equation_labels,
                                    std::span<const std::string> unknown_labels,
                                    const StructuralBlock& block);

core::Expected<StructuralSystem> collect_structural_equations(const SemanticProgram& program,
                                                              const ReferenceExecutionPlan& plan);

core::Expected<void> check_structural_balance(const SemanticProgram& program,
                                              const ReferenceExecutionPlan& plan);

}  // namespace zentar::sem
