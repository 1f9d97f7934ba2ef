#pragma once
// Projection of a dense local block through its assembly map into one
// target: rows of fixed degrees of freedom are dropped, columns of fixed
// degrees of freedom move to the right-hand side times their fixed value,
// and the remaining entries are summed by global position.
//
// Every output value is summed from 0.0 in local row order and, within a
// row, the right-hand side first and then the columns in ascending order;
// nothing is reassociated.

#include <cstddef>
#include <set>
#include <span>
#include <vector>

#include "assembly/local_contribution.hpp"
#include "assembly/target_assembly.hpp"

namespace zentar::assembly {

// project_local_contribution (declared with AssemblyDelta) fails with
// ZT0806, in this order: size 0; a map shape other than the block's; an
// equation, then a Free unknown, not below `size`; a non-finite sum. A row
// whose sums are zero or that got only fixed-column contributions is kept:
// zeros are removed when a target is finished.

// Copies, in delta order, of the rows whose DofId is in `keep`.
template <AssemblyScalar S>
std::vector<DeltaRow<S>> restrict_delta_rows(std::span<const DeltaRow<S>> rows,
                                             const std::set<DofId>& keep);

}  // namespace zentar::assembly
