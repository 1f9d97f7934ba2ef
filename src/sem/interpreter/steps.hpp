#pragma once
// The numerical steps that move the values of a running reference session:
// one backward Euler step of the continuous Relations, the consistency solve
// that re-solves the continuous unknowns with the states held, the update
// that applies activated Relations at one microstep, and the bookkeeping of
// periodic clocks, activations and input-bound Fields around them. Each
// operation works on the values and plan it is handed, which are the
// caller's working copies; on failure the caller discards them.

#include <vector>

#include "core/expected.hpp"
#include "graph/records.hpp"
#include "schema/kernel/time.hpp"
#include "sem/interpreter/newton.hpp"
#include "sem/interpreter/plan.hpp"
#include "sem/interpreter/unknowns.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// The highest derivative of every evolving Field (key order), the algebraic
// Fields, the valued Ports, then the port quantities in plan order. The
// states themselves are not unknowns.
std::vector<NumericalUnknown> continuous_unknowns(const ReferenceExecutionPlan& plan);

// Writes into `point` the lower-order states implied by its solved highest
// derivatives: each order n-1 is the accepted value plus dt times order n.
core::Expected<void> backward_euler_candidate(const ReferenceExecutionPlan& plan,
                                              const ReferenceValues& accepted,
                                              NumericalPoint& point, double dt, double t_b);

// The residuals of the continuous Relations and every junction equation at
// the candidate the solved derivatives imply at the step's end.
class ContinuousStepResidual final : public ResidualFunction {
 public:
  ContinuousStepResidual(const SemanticProgram& program, const ReferenceExecutionPlan& plan,
                         const ReferenceValues& values, std::span<const NumericalUnknown> unknowns,
                         double t_a, double t_b)
      : program_(program),
        plan_(plan),
        values_(values),
        unknowns_(unknowns),
        t_a_(t_a),
        t_b_(t_b) {}
  core::Expected<std::vector<double>> evaluate(std::span<const double> unknowns) override;

 private:
  const SemanticProgram& program_;
  const ReferenceExecutionPlan& plan_;
  const ReferenceValues& values_;
  std::span<const NumericalUnknown> unknowns_;
  double t_a_;
  double t_b_;
};

// The same residuals at a fixed time with the states as stored.
class ConsistencyResidual final : public ResidualFunction {
 public:
  ConsistencyResidual(const SemanticProgram& program, const ReferenceExecutionPlan& plan,
                      const ReferenceValues& values, std::span<const NumericalUnknown> unknowns,
                      double time)
      : program_(program), plan_(plan), values_(values), unknowns_(unknowns), time_(time) {}
  core::Expected<std::vector<double>> evaluate(std::span<const double> unknowns) override;

 private:
  const SemanticProgram& program_;
  const ReferenceExecutionPlan& plan_;
  const ReferenceValues& values_;
  std::span<const NumericalUnknown> unknowns_;
  double time_;
};

// The residuals of the activated Relations alone, without junction equations.
class ActivationBoundaryResidual final : public ResidualFunction {
 public:
  ActivationBoundaryResidual(const SemanticProgram& program, const ReferenceExecutionPlan& plan,
                             const ReferenceValues& values, const graph::RawIdSet& relations,
                             std::span<const NumericalUnknown> unknowns, double time)
      : program_(program),
        plan_(plan),
        values_(values),
        relations_(relations),
        unknowns_(unknowns),
        time_(time) {}
  core::Expected<std::vector<double>> evaluate(std::span<const double> unknowns) override;

 private:
  const SemanticProgram& program_;
  const ReferenceExecutionPlan& plan_;
  const ReferenceValues& values_;
  const graph::RawIdSet& relations_;
  std::span<const NumericalUnknown> unknowns_;
  double time_;
};

// One backward Euler step from t_a to t_b, written into `values`.
core::Expected<void> continuous_step(const SemanticProgram& program,
                                     const ReferenceExecutionPlan& plan, ReferenceValues& values,
                                     const ReferenceConfig& config, double t_a, double t_b);

// Re-solves the continuous unknowns at `time` with the states held.
core::Expected<void> consistency_solve(const SemanticProgram& program,
                                       const ReferenceExecutionPlan& plan, ReferenceValues& values,
                                       const ReferenceConfig& config, double time);

// Applies the activated Relations at one microstep: their direct
// assignments, a solve of the symbols they leave open, the next values
// promoted to current ones, then a consistency solve. `values` changes only
// on success.
core::Expected<void> microstep_update(const SemanticProgram& program,
                                      const ReferenceExecutionPlan& plan, ReferenceValues& values,
                                      const graph::RawIdSet& relations, double time,
                                      const ReferenceConfig& config);

// The Relations of the periodic clocks whose next tick is `tick`; those
// clocks advance by one period.
core::Expected<graph::RawIdSet> advance_periodic_ticks(ReferenceExecutionPlan& plan,
                                                       const schema::ModelTime& tick);

// The targets of the activations' Activates edges.
graph::RawIdSet activated_relations(const SemanticProgram& program,
                                    const graph::RawIdSet& activations);

// Input-bound Fields hold no value of their own between microsteps.
void discard_input_field_values(const SemanticProgram& program, ReferenceValues& values);

}  // namespace zentar::sem
