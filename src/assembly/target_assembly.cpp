#include "assembly/target_assembly.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/checked.hpp"
#include "core/diagnostic.hpp"
#include "core/reserve.hpp"
#include "solver/csr_structure.hpp"

namespace zentar::assembly {
namespace {

// The pattern position of `column` in `row`, or none.
std::optional<std::size_t> pattern_position(const PreparedCsrTopology& topology, DofId row,
                                            DofId column) {
  const auto offsets = topology.row_offsets();
  const auto columns =
      topology.column_indices().subspan(offsets[row], offsets[row + 1] - offsets[row]);
  const auto found = std::ranges::lower_bound(columns, column);
  if (found == columns.end() || *found != column) return std::nullopt;
  return offsets[row] + static_cast<std::size_t>(found - columns.begin());
}

// Adds sorted delta entries into a sorted stored row in O(n + k): present
// columns in place, then one backward pass that opens a slot for each new
// column, whose value is 0.0 + increment like any other first touch.
template <AssemblyScalar S>
void merge_delta_entries(std::vector<std::pair<DofId, S>>& stored,
                         const std::vector<std::pair<DofId, S>>& entries) {
  std::size_t missing = 0;
  std::size_t at = 0;
  for (const auto& [column, increment] : entries) {
    while (at < stored.size() && stored[at].first < column) ++at;
    if (at < stored.size() && stored[at].first == column) {
      stored[at].second += increment;
    } else {
      ++missing;
    }
  }
  if (missing == 0) return;
  std::size_t read = stored.size();
  stored.resize(read + missing);
  std::size_t write = stored.size();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    while (read > 0 && stored[read - 1].first > entry->first) stored[--write] = stored[--read];
    if (read > 0 && stored[read - 1].first == entry->first) continue;
    stored[--write] = {entry->first, S{} + entry->second};
  }
}

core::Diagnostic empty_row_error(std::size_t row) {
  return core::new_error_diagnostic(
      "ZT0806", fmt::format("assembled global row {} has no nonzero entries", row));
}

}  // namespace

core::Expected<void> check_global_dof(std::size_t size, DofId dof) {
  if (dof < size) return {};
  return std::unexpected(core::new_error_diagnostic(
      "ZT0806", fmt::format("global degree of freedom {} is outside system size {}", dof, size)));
}

template <AssemblyScalar S>
core::Expected<AssemblyMap<S>> check_fixed_assembly_values(
    std::vector<std::optional<DofId>> equations, std::vector<AssemblyUnknown<S>> unknowns) {
  for (const AssemblyUnknown<S>& unknown : unknowns) {
    const auto* fixed = std::get_if<Fixed<S>>(&unknown);
    if (fixed != nullptr && !is_finite_scalar(fixed->value)) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0806", "fixed assembly values must be finite"));
    }
  }
  return AssemblyMap<S>(std::move(equations), std::move(unknowns));
}

template <AssemblyScalar S>
core::Expected<SparseAssembler<S>> sparse_assembler_new(std::size_t size) {
  if (size == 0) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0806", "assembled system requires at least one free equation"));
  }
  SparseAssembler<S> assembler;
  ZT_TRY_VOID(core::try_reserve(assembler.rows_, size, "sparse assembler rows"));
  ZT_TRY_VOID(core::try_reserve(assembler.rhs_, size, "sparse assembler right-hand-side values"));
  assembler.rows_.resize(size);
  assembler.rhs_.resize(size);
  return assembler;
}

template <AssemblyScalar S>
core::Expected<void> sparse_assembler_add(SparseAssembler<S>& assembler,
                                          const AssemblyDelta<S>& delta) {
  if (delta.size() != assembler.size()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0806", fmt::format("assembly delta targets size {} but assembler size is {}",
                              delta.size(), assembler.size())));
  }
  // Validation: the sums checked here are exactly the sums stored below,
  // because a delta holds each row once and each column once per row.
  bool finite = true;
  for (const DeltaRow<S>& delta_row : delta.rows()) {
    const auto& stored = assembler.rows_[delta_row.row];
    std::size_t at = 0;
    for (const auto& [column, increment] : delta_row.entries) {
      while (at < stored.size() && stored[at].first < column) ++at;
      const S current = at < stored.size() && stored[at].first == column ? stored[at].second : S{};
      finite = finite && is_finite_scalar(current + increment);
    }
  }
  for (const DeltaRow<S>& delta_row : delta.rows()) {
    finite = finite && is_finite_scalar(assembler.rhs_[delta_row.row] + delta_row.rhs);
  }
  if (!finite) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0806", "sparse assembly produced a non-finite accumulated value"));
  }
  for (const DeltaRow<S>& delta_row : delta.rows()) {
    auto& stored = assembler.rows_[delta_row.row];
    if (stored.empty()) {
      stored = delta_row.entries;
    } else {
      merge_delta_entries(stored, delta_row.entries);
    }
    assembler.rhs_[delta_row.row] += delta_row.rhs;
  }
  return {};
}

core::Expected<PreparedCsrTopology> prepared_csr_topology_new(
    std::size_t rows, std::vector<std::size_t> row_offsets,
    std::vector<std::size_t> column_indices) {
  ZT_TRY_VOID(solver::check_csr_structure(
      solver::CsrPattern{rows, rows, row_offsets, column_indices, column_indices.size()},
      solver::CsrWording::Storage));
  return PreparedCsrTopology(rows, std::move(row_offsets), std::move(column_indices));
}

template <AssemblyScalar S>
PreparedCsrAccumulator<S> prepared_csr_accumulator_new(PreparedCsrTopology topology) {
  return PreparedCsrAccumulator<S>(std::move(topology));
}

template <AssemblyScalar S>
core::Expected<void> prepared_csr_add(PreparedCsrAccumulator<S>& accumulator,
                                      const AssemblyDelta<S>& delta) {
  const PreparedCsrTopology& topology = accumulator.topology_;
  if (delta.size() != topology.rows()) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0806", "assembly delta differs from prepared CSR size"));
  }
  for (const DeltaRow<S>& delta_row : delta.rows()) {
    if (!is_finite_scalar(accumulator.rhs_[delta_row.row] + delta_row.rhs)) {
      return std::unexpected(
          core::new_error_diagnostic("ZT0806", "prepared CSR RHS accumulation is non-finite"));
    }
    for (const auto& [column, increment] : delta_row.entries) {
      const auto position = pattern_position(topology, delta_row.row, column);
      if (!position) {
        return std::unexpected(core::new_error_diagnostic(
            "ZT0806", fmt::format("packet introduces ({}, {}) outside its prepared CSR topology",
                                  delta_row.row, column)));
      }
      if (!is_finite_scalar(accumulator.values_[*position] + increment)) {
        return std::unexpected(
            core::new_error_diagnostic("ZT0806", "prepared CSR value accumulation is non-finite"));
      }
    }
  }
  // Every position was found above; the searches are repeated rather than
  // remembered so that adding allocates nothing.
  for (const DeltaRow<S>& delta_row : delta.rows()) {
    accumulator.rhs_[delta_row.row] += delta_row.rhs;
    for (const auto& [column, increment] : delta_row.entries) {
      accumulator.values_[*pattern_position(topology, delta_row.row, column)] += increment;
    }
  }
  return {};
}

template <AssemblyScalar S>
core::Expected<AssembledSystem<S>> finish_sparse_assembler(SparseAssembler<S>&& assembler) {
  const std::size_t size = assembler.size();
  std::size_t stored = 0;
  for (const auto& row : assembler.rows_) {
    const auto total = core::checked_add(stored, row.size());
    if (!total) return std::unexpected(core::reserve_failure(stored, "assembled entries"));
    stored = *total;
  }
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> columns;
  std::vector<S> values;
  ZT_TRY_VOID(core::try_reserve(offsets, size + 1, "assembled row offsets"));
  ZT_TRY_VOID(core::try_reserve(columns, stored, "assembled column indices"));
  ZT_TRY_VOID(core::try_reserve(values, stored, "assembled values"));
  offsets.push_back(0);
  for (std::size_t r = 0; r < size; ++r) {
    for (const auto& [column, value] : assembler.rows_[r]) {
      if (is_zero_scalar(value)) continue;
      columns.push_back(column);
      values.push_back(value);
    }
    // Each row is released once copied, so finishing holds the pattern once.
    std::vector<std::pair<DofId, S>>().swap(assembler.rows_[r]);
    if (columns.size() == offsets.back()) return std::unexpected(empty_row_error(r));
    offsets.push_back(columns.size());
  }
  auto matrix = ZT_TRY(
      csr_matrix_new<S>(size, size, std::move(offsets), std::move(columns), std::move(values)));
  return assembled_system_new(std::move(matrix), std::move(assembler.rhs_));
}

template <AssemblyScalar S>
core::Expected<AssembledSystem<S>> finish_prepared_accumulator(
    PreparedCsrAccumulator<S>&& accumulator) {
  const PreparedCsrTopology& topology = accumulator.topology_;
  const std::size_t size = topology.rows();
  const auto pattern_offsets = topology.row_offsets();
  const auto pattern_columns = topology.column_indices();
  std::vector<std::size_t> offsets;
  std::vector<std::size_t> columns;
  ZT_TRY_VOID(core::try_reserve(offsets, size + 1, "assembled row offsets"));
  // The values are compacted in place: the write position never passes the
  // read position.
  std::vector<S> values = std::move(accumulator.values_);
  std::size_t kept = 0;
  offsets.push_back(0);
  for (std::size_t r = 0; r < size; ++r) {
    for (std::size_t k = pattern_offsets[r]; k < pattern_offsets[r + 1]; ++k) {
      if (is_zero_scalar(values[k])) continue;
      columns.push_back(pattern_columns[k]);
      values[kept++] = values[k];
    }
    if (kept == offsets.back()) return std::unexpected(empty_row_error(r));
    offsets.push_back(kept);
  }
  values.resize(kept);
  auto matrix = ZT_TRY(
      csr_matrix_new<S>(size, size, std::move(offsets), std::move(columns), std::move(values)));
  return assembled_system_new(std::move(matrix), std::move(accumulator.rhs_));
}

template <AssemblyScalar S>
core::Expected<std::vector<AssembledSystem<S>>> finish_target_assemblers(
    std::vector<TargetAssembler<S>> assemblers) {
  std::vector<AssembledSystem<S>> systems;
  ZT_TRY_VOID(core::try_reserve(systems, assemblers.size(), "assembled systems"));
  for (TargetAssembler<S>& assembler : assemblers) {
    auto system = std::visit(
        [](auto& target) -> core::Expected<AssembledSystem<S>> {
          if constexpr (std::same_as<std::decay_t<decltype(target)>, SparseAssembler<S>>) {
            return finish_sparse_assembler(std::move(target));
          } else {
            return finish_prepared_accumulator(std::move(target));
          }
        },
        assembler);
    if (!system) return std::unexpected(std::move(system).error());
    systems.push_back(std::move(*system));
  }
  return systems;
}

#define ZT_ASSEMBLY_INSTANTIATE_TARGETS(S)                                                 \
  template core::Expected<AssemblyMap<S>> check_fixed_assembly_values<S>(                  \
      std::vector<std::optional<DofId>>, std::vector<AssemblyUnknown<S>>);                 \
  template core::Expected<SparseAssembler<S>> sparse_assembler_new<S>(std::size_t);        \
  template core::Expected<void> sparse_assembler_add<S>(SparseAssembler<S>&,               \
                                                        const AssemblyDelta<S>&);          \
  template PreparedCsrAccumulator<S> prepared_csr_accumulator_new<S>(PreparedCsrTopology); \
  template core::Expected<void> prepared_csr_add<S>(PreparedCsrAccumulator<S>&,            \
                                                    const AssemblyDelta<S>&);              \
  template core::Expected<std::vector<AssembledSystem<S>>> finish_target_assemblers<S>(    \
      std::vector<TargetAssembler<S>>);

ZT_ASSEMBLY_INSTANTIATE_TARGETS(double)
ZT_ASSEMBLY_INSTANTIATE_TARGETS(Complex)

}  // namespace zentar::assembly
