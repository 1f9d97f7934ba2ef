#pragma once
// Typed direct assignments: an equation one of whose sides is a bare symbol
// held exactly (a discrete or channel-array quantity) fixes that symbol's
// value instead of constraining a numerical unknown. They are evaluated in
// passes, each assignment once every input it reads is available, and each
// value is checked against its target's exact type before it is stored.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "graph/records.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "schema/kernel/expression/expr_node.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

enum class DirectTargetKind : std::uint8_t { Field = 0, Next = 1, Port = 2 };

struct DirectTarget {
  schema::ExprSymbol symbol;  // Field, Pre, Next or Port
  schema::ExprId value_side = 0;
};

struct DirectAssignment {
  DirectTargetKind kind = DirectTargetKind::Field;  // a Pre target is recorded as Field
  schema::ExprSymbol target;
  core::RawId relation;
  const schema::ExprDag* graph = nullptr;  // the Relation's, borrowed from the program
  schema::ExprId value_side = 0;
};

using EquationSides = std::pair<schema::ExprId, schema::ExprId>;

// The left side is tried first, then the right side.
std::optional<DirectTarget> direct_target(const SemanticProgram& program,
                                          const schema::ExprDag& graph, schema::ExprId left,
                                          schema::ExprId right);

// The (left, right) root pairs that are ordinary residual equations.
std::vector<EquationSides> non_direct_equation_sides(const SemanticProgram& program,
                                                     const schema::ExprDag& graph);

// `fresh` is set at fresh initialization and clear at the microsteps of a
// running session. On failure the values written before it stay in the store.
core::Expected<void> apply_direct_assignments(const SemanticProgram& program,
                                              const ReferenceExecutionPlan& plan,
                                              ReferenceValues& values,
                                              const graph::RawIdSet& active_relations, bool fresh,
                                              double time);

}  // namespace zentar::sem
