#pragma once
// Fresh initialization: the consistent state of an admitted program at its
// initial time. Direct assignments fix the exact values first; the Fields,
// Field derivatives, Ports and port quantities left over are then solved
// together by the reference Newton from every active equation, every
// junction equation and one compatibility row per descriptor tangent, and
// the accepted point is proven regular before it is written to the store.

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "core/expected.hpp"
#include "graph/records.hpp"
#include "sem/interpreter/newton.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/tangents.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

struct InitialState {
  ValueMap field_values;  // every accepted Field value as a typed literal
  DerivativeMap derivative_values;
  friend bool operator==(const InitialState&, const InitialState&) = default;
};

using DerivativeOrders = std::map<core::RawId, std::uint32_t, graph::RawIdOrder>;

// The self-contained entry: validates the configuration and the time, plans
// the program in initialization mode, checks its structural balance, builds
// the value store and solves it. Exactly one diagnostic on failure.
core::ExpectedMany<InitialState> fresh_initialization(const SemanticProgram& program,
                                                      const ReferenceConfig& config,
                                                      double initial_time);

// The solving core, on a store the caller has built from `plan`. On failure
// the exact values of the direct assignments may already be in the store;
// callers discard it.
core::Expected<void> initialize_reference_values(const SemanticProgram& program,
                                                 const ReferenceExecutionPlan& plan,
                                                 ReferenceValues& values,
                                                 const ReferenceConfig& config,
                                                 double initial_time);

// The plan's continuous and initial Relations together.
graph::RawIdSet active_relations(const ReferenceExecutionPlan& plan);

// Field to the highest order any of the Relations reads through a
// Derivative symbol.
core::Expected<DerivativeOrders> maximum_derivative_orders(const SemanticProgram& program,
                                                           const graph::RawIdSet& relations);

// Field variables (no input Fields, no exact Fields) in key order, then the
// derivatives 1..max of each Field, the valued Ports, the port quantities.
std::vector<NumericalUnknown> initial_unknowns(const SemanticProgram& program,
                                               const ReferenceExecutionPlan& plan,
                                               const DerivativeOrders& orders);

// One residual per root of every junction equation.
std::uint64_t additional_residual_count(const ReferenceExecutionPlan& plan);

// The store's typed Field values with its real Field values built back into
// literals of each Field's exact type.
core::ExpectedMany<ValueMap> accepted_field_values(const SemanticProgram& program,
                                                   const ReferenceValues& values);

// The residual of the initialization solve at a candidate: every active
// equation that is not a direct assignment (left minus right), every junction
// root, then one compatibility residual per descriptor tangent.
class InitializationResidual final : public ResidualFunction {
 public:
  InitializationResidual(const SemanticProgram& program, std::span<const NumericalUnknown> unknowns,
                         const ReferenceValues& values, const graph::RawIdSet& relations,
                         double time, const ReferenceExecutionPlan& plan,
                         std::span<const ScalarDescriptorTangent> tangents)
      : program_(program),
        unknowns_(unknowns),
        values_(values),
        relations_(relations),
        time_(time),
        plan_(plan),
        tangents_(tangents) {}
  core::Expected<std::vector<double>> evaluate(std::span<const double> unknowns) override;

 private:
  const SemanticProgram& program_;
  std::span<const NumericalUnknown> unknowns_;
  const ReferenceValues& values_;
  const graph::RawIdSet& relations_;
  double time_;
  const ReferenceExecutionPlan& plan_;
  std::span<const ScalarDescriptorTangent> tangents_;
};

}  // namespace zentar::sem
