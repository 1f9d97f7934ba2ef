#pragma once
// The one place where a Relation's equations become residuals: each
// (left, right) pair of roots becomes one root whose value is zero when the
// equation holds.

#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "schema/kernel/expression/expr_dag.hpp"
#include "sem/program/program_typing.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// A new graph keeping every node of the Relation's graph under its old id,
// then one Sub node per equation whose right side is not the compact zero of
// the left side's exact type; its roots are the residuals, in equation order.
// The Relation's own graph is unchanged.
// The Relation's graph typed against the program, in the scope of its
// AppliesOn Domain when it has one; an initial Relation's equations need no
// scope. The Relation must exist.
core::ExpectedMany<TypedExpression> type_relation_graph(const SemanticProgram& program,
                                                        const core::RawId& relation,
                                                        const graph::RelationDefinition& found);

core::Expected<schema::ExprDag> project_numerical_residuals(const SemanticProgram& program,
                                                            const core::RawId& relation);

}  // namespace zentar::sem
