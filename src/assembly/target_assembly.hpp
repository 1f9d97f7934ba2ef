#pragma once
// Sparse target assembly: where each local row and column of a block lands
// in a target (AssemblyMap), the projected contribution of one block to one
// target (AssemblyDelta), the two accumulators that sum deltas into a target
// and the finishing step that turns every target into an AssembledSystem.
//
// Every stored value and right-hand-side value is the left-to-right sum from
// 0.0 of its increments in the order the deltas are added, so an assembly
// repeats bit for bit. Adding a delta validates every resulting sum first:
// a failed add leaves the accumulator exactly as it was.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "assembly/assembled_system.hpp"
#include "assembly/local_contribution.hpp"
#include "assembly/scalar.hpp"
#include "core/expected.hpp"

namespace zentar::assembly {

// A free global degree of freedom of one target; valid below the target's
// free-equation count.
using DofId = std::size_t;

// ZT0806 "global degree of freedom {dof} is outside system size {size}"
// unless dof < size.
core::Expected<void> check_global_dof(std::size_t size, DofId dof);

// A local column that adds into global column `dof`.
struct Free {
  DofId dof;
  friend bool operator==(const Free&, const Free&) = default;
};

// A local column whose degree of freedom is fixed to `value`: its
// contribution moves to the right-hand side.
template <AssemblyScalar S>
struct Fixed {
  S value;
  friend bool operator==(const Fixed&, const Fixed&) = default;
};

template <AssemblyScalar S>
using AssemblyUnknown = std::variant<Free, Fixed<S>>;

template <AssemblyScalar S>
class AssemblyMap;

// The checked constructor of AssemblyMap: every Fixed value finite, else
// ZT0806. Equations are checked against a target only at projection.
template <AssemblyScalar S>
core::Expected<AssemblyMap<S>> check_fixed_assembly_values(
    std::vector<std::optional<DofId>> equations, std::vector<AssemblyUnknown<S>> unknowns);

template <AssemblyScalar S>
class AssemblyMap {
 public:
  // One per local row: its global row, or none when the row is dropped.
  std::span<const std::optional<DofId>> equations() const { return equations_; }
  // One per local column.
  std::span<const AssemblyUnknown<S>> unknowns() const { return unknowns_; }

 private:
  friend core::Expected<AssemblyMap> check_fixed_assembly_values<S>(
      std::vector<std::optional<DofId>>, std::vector<AssemblyUnknown<S>>);
  AssemblyMap(std::vector<std::optional<DofId>> equations, std::vector<AssemblyUnknown<S>> unknowns)
      : equations_(std::move(equations)), unknowns_(std::move(unknowns)) {}

  std::vector<std::optional<DofId>> equations_;
  std::vector<AssemblyUnknown<S>> unknowns_;
};

// A target's index within its assembly plan and the map into it; maps are
// shared by the packets that use them.
template <AssemblyScalar S>
struct TargetAssemblyMap {
  std::size_t target;
  std::shared_ptr<const AssemblyMap<S>> map;
};

// One global row of a delta: entries in strictly ascending column order and
// the right-hand-side increment. A row may carry an increment alone.
template <AssemblyScalar S>
struct DeltaRow {
  DofId row;
  std::vector<std::pair<DofId, S>> entries;
  S rhs;
  friend bool operator==(const DeltaRow&, const DeltaRow&) = default;
};

template <AssemblyScalar S>
class AssemblyDelta;

// Defined with the projection; the only maker of deltas, which is what keeps
// every row and column of a delta below its size.
template <AssemblyScalar S>
core::Expected<AssemblyDelta<S>> project_local_contribution(std::size_t size,
                                                            const AssemblyMap<S>& map,
                                                            const LocalContribution<S>& local);

// The projected contribution of one block to one target of `size` free
// equations: rows strictly ascending, each below `size`.
template <AssemblyScalar S>
class AssemblyDelta {
 public:
  std::size_t size() const { return size_; }
  std::span<const DeltaRow<S>> rows() const { return rows_; }

 private:
  friend core::Expected<AssemblyDelta> project_local_contribution<S>(std::size_t,
                                                                     const AssemblyMap<S>&,
                                                                     const LocalContribution<S>&);
  AssemblyDelta(std::size_t size, std::vector<DeltaRow<S>> rows)
      : size_(size), rows_(std::move(rows)) {}

  std::size_t size_;
  std::vector<DeltaRow<S>> rows_;
};

// An accumulator that discovers the pattern as deltas arrive: one sorted
// (column, value) list per row. Stored positions are exactly those some
// delta touched, whatever their values; zeros go only when finishing.
template <AssemblyScalar S>
class SparseAssembler;

// ZT0806 "assembled system requires at least one free equation" for size 0.
template <AssemblyScalar S>
core::Expected<SparseAssembler<S>> sparse_assembler_new(std::size_t size);

// Only reads the delta. ZT0806 for a delta of another size or a sum that
// would not be finite; nothing changes on failure.
template <AssemblyScalar S>
core::Expected<void> sparse_assembler_add(SparseAssembler<S>& assembler,
                                          const AssemblyDelta<S>& delta);

template <AssemblyScalar S>
class SparseAssembler {
 public:
  std::size_t size() const { return rhs_.size(); }
  // The stored (column, value) pairs of row `r`, which is below size().
  std::span<const std::pair<DofId, S>> row(DofId r) const { return rows_[r]; }
  std::span<const S> rhs() const { return rhs_; }

 private:
  friend core::Expected<SparseAssembler> sparse_assembler_new<S>(std::size_t);
  friend core::Expected<void> sparse_assembler_add<S>(SparseAssembler&, const AssemblyDelta<S>&);
  template <AssemblyScalar T>
  friend core::Expected<AssembledSystem<T>> finish_sparse_assembler(SparseAssembler<T>&&);
  SparseAssembler() = default;

  std::vector<std::vector<std::pair<DofId, S>>> rows_;
  std::vector<S> rhs_;
};

// A square sparsity pattern prepared once for a target and shared, by
// reference count, by every accumulator made from it.
class PreparedCsrTopology {
 public:
  std::size_t rows() const { return rows_; }
  std::span<const std::size_t> row_offsets() const { return *row_offsets_; }
  std::span<const std::size_t> column_indices() const { return *column_indices_; }

 private:
  friend core::Expected<PreparedCsrTopology> prepared_csr_topology_new(std::size_t,
                                                                       std::vector<std::size_t>,
                                                                       std::vector<std::size_t>);
  PreparedCsrTopology(std::size_t rows, std::vector<std::size_t> row_offsets,
                      std::vector<std::size_t> column_indices)
      : rows_(rows),
        row_offsets_(std::make_shared<const std::vector<std::size_t>>(std::move(row_offsets))),
        column_indices_(
            std::make_shared<const std::vector<std::size_t>>(std::move(column_indices))) {}

  std::size_t rows_;
  std::shared_ptr<const std::vector<std::size_t>> row_offsets_;
  std::shared_ptr<const std::vector<std::size_t>> column_indices_;
};

// A rows x rows pattern that passes the CSR structural check (ZT0806).
core::Expected<PreparedCsrTopology> prepared_csr_topology_new(
    std::size_t rows, std::vector<std::size_t> row_offsets,
    std::vector<std::size_t> column_indices);

// Values and right-hand side over a shared prepared pattern; adding
// allocates nothing.
template <AssemblyScalar S>
class PreparedCsrAccumulator;

// All values and the right-hand side 0.0.
template <AssemblyScalar S>
PreparedCsrAccumulator<S> prepared_csr_accumulator_new(PreparedCsrTopology topology);

// Only reads the delta. ZT0806 for a delta of another size, a position
// outside the pattern or a sum that would not be finite; nothing changes on
// failure.
template <AssemblyScalar S>
core::Expected<void> prepared_csr_add(PreparedCsrAccumulator<S>& accumulator,
                                      const AssemblyDelta<S>& delta);

template <AssemblyScalar S>
class PreparedCsrAccumulator {
 public:
  const PreparedCsrTopology& topology() const { return topology_; }
  std::span<const S> values() const { return values_; }
  std::span<const S> rhs() const { return rhs_; }

 private:
  friend PreparedCsrAccumulator prepared_csr_accumulator_new<S>(PreparedCsrTopology);
  friend core::Expected<void> prepared_csr_add<S>(PreparedCsrAccumulator&, const AssemblyDelta<S>&);
  template <AssemblyScalar T>
  friend core::Expected<AssembledSystem<T>> finish_prepared_accumulator(
      PreparedCsrAccumulator<T>&&);
  explicit PreparedCsrAccumulator(PreparedCsrTopology topology)
      : topology_(std::move(topology)),
        values_(topology_.column_indices().size()),
        rhs_(topology_.rows()) {}

  PreparedCsrTopology topology_;
  std::vector<S> values_;
  std::vector<S> rhs_;
};

// One accumulator per target of an assembly.
template <AssemblyScalar S>
using TargetAssembler = std::variant<PreparedCsrAccumulator<S>, SparseAssembler<S>>;

// Every target, in order, as an AssembledSystem: exact zeros are dropped
// (for a complex value, both parts zero; a NaN is not zero) and a row left
// without entries fails with ZT0806. The first failure ends the call.
template <AssemblyScalar S>
core::Expected<std::vector<AssembledSystem<S>>> finish_target_assemblers(
    std::vector<TargetAssembler<S>> assemblers);

}  // namespace zentar::assembly
