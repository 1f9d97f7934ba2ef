#include "assembly/projection.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>

#include "core/diagnostic.hpp"

namespace zentar::assembly {

template <AssemblyScalar S>
core::Expected<AssemblyDelta<S>> project_local_contribution(std::size_t size,
                                                            const AssemblyMap<S>& map,
                                                            const LocalContribution<S>& local) {
  if (size == 0) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0806", "an assembly delta requires a nonempty target"));
  }
  const auto equations = map.equations();
  const auto unknowns = map.unknowns();
  if (equations.size() != local.rows() || unknowns.size() != local.columns()) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0806", fmt::format("assembly map is {}x{} but local contribution is {}x{}",
                              equations.size(), unknowns.size(), local.rows(), local.columns())));
  }
  for (const auto& equation : equations) {
    if (equation) ZT_TRY_VOID(check_global_dof(size, *equation));
  }
  for (const AssemblyUnknown<S>& unknown : unknowns) {
    if (const auto* free = std::get_if<Free>(&unknown))
      ZT_TRY_VOID(check_global_dof(size, free->dof));
  }

  // Ordered by key, so the delta comes out sorted; each value is created at
  // 0.0 on first touch and summed in the order of the loops below.
  std::map<DofId, S> rhs;
  std::map<std::pair<DofId, DofId>, S> entries;
  const auto local_rhs = local.rhs();
  for (std::size_t i = 0; i < local.rows(); ++i) {
    if (!equations[i]) continue;
    const DofId r = *equations[i];
    S& row_rhs = rhs[r];
    row_rhs += local_rhs[i];
    for (std::size_t j = 0; j < local.columns(); ++j) {
      const S a = local.at(i, j);
      if (const auto* fixed = std::get_if<Fixed<S>>(&unknowns[j])) {
        row_rhs -= multiply_scalar(a, fixed->value);
      } else {
        entries[{r, std::get<Free>(unknowns[j]).dof}] += a;
      }
    }
  }
  const bool finite =
      std::ranges::all_of(entries, [](const auto& e) { return is_finite_scalar(e.second); }) &&
      std::ranges::all_of(rhs, [](const auto& e) { return is_finite_scalar(e.second); });
  if (!finite) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0806", "sparse assembly produced a non-finite projected value"));
  }

  std::vector<DeltaRow<S>> rows;
  rows.reserve(rhs.size());
  auto entry = entries.begin();
  for (const auto& [r, increment] : rhs) {
    DeltaRow<S> row{r, {}, increment};
    for (; entry != entries.end() && entry->first.first == r; ++entry) {
      row.entries.emplace_back(entry->first.second, entry->second);
    }
    rows.push_back(std::move(row));
  }
  return AssemblyDelta<S>(size, std::move(rows));
}

template <AssemblyScalar S>
std::vector<DeltaRow<S>> restrict_delta_rows(std::span<const DeltaRow<S>> rows,
                                             const std::set<DofId>& keep) {
  std::vector<DeltaRow<S>> kept;
  for (const DeltaRow<S>& row : rows) {
    if (keep.contains(row.row)) kept.push_back(row);
  }
  return kept;
}

#define ZT_ASSEMBLY_INSTANTIATE_PROJECTION(S)                                            \
  template core::Expected<AssemblyDelta<S>> project_local_contribution<S>(               \
      std::size_t, const AssemblyMap<S>&, const LocalContribution<S>&);                  \
  template std::vector<DeltaRow<S>> restrict_delta_rows<S>(std::span<const DeltaRow<S>>, \
                                                           const std::set<DofId>&);

ZT_ASSEMBLY_INSTANTIATE_PROJECTION(double)
ZT_ASSEMBLY_INSTANTIATE_PROJECTION(Complex)

}  // namespace zentar::assembly
