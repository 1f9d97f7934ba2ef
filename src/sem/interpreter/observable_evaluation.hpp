#pragma once
// Reading Observables and Relations of an admitted program at a state the
// caller supplies: an instantaneous Observable (optionally at a point of its
// output Domain), the integrand of an integral Observable at one point of its
// input Domain, the numeric limits of an integral, and a Relation at trial
// values of its operands. Each evaluates the definition's own expression with
// the reference evaluator and checks the value against the admitted types;
// none performs quadrature and none changes the program.

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/dimension.hpp"
#include "core/expected.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "sem/interpreter/demand.hpp"
#include "sem/interpreter/evaluation_point.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// The value of an Observable without a reduction, at `point` when given.
core::Expected<core::ValueLiteral> evaluate_instantaneous_observable(
    const SemanticProgram& program, const core::Ulid& observable, const EvaluationPoint* point,
    std::shared_ptr<SymbolValueSource> symbols);

// The guard in front of the caller's source while an Observable is evaluated:
// refuses coordinate partials, and at a point the values that would need a
// spatial reconstruction; an unbound symbol is named in the refusal.
core::Expected<core::ValueLiteral> observable_input_value(const SemanticProgram& program,
                                                          const core::Ulid& observable,
                                                          SymbolValueSource& symbols,
                                                          const DemandRequest& request,
                                                          bool at_point);

// The integrand of an integral Observable at a point of its input Domain.
core::Expected<core::ValueLiteral> evaluate_observable_density(
    const SemanticProgram& program, const core::Ulid& observable, const EvaluationPoint& point,
    std::shared_ptr<SymbolValueSource> symbols);

// Lower, then upper; none for an Observable without limits.
using IntegralLimits = std::optional<std::pair<core::DynQuantity, core::DynQuantity>>;
core::Expected<IntegralLimits> observable_integral_limits(
    const SemanticProgram& program, const core::Ulid& observable,
    std::shared_ptr<SymbolValueSource> symbols);

// A trial value for one operand of a Relation.
struct OperandCandidate {
  core::Ulid node;
  core::ValueLiteral value;
};

// The values of every root of the Relation's expression, Parameters without
// a candidate at their defined values; the candidates are checked first.
core::Expected<std::vector<core::ValueLiteral>> evaluate_relation_at_candidates(
    const SemanticProgram& program, const core::Ulid& relation,
    std::span<const OperandCandidate> fields, std::span<const OperandCandidate> parameters,
    std::span<const OperandCandidate> observables);

}  // namespace zentar::sem
