#pragma once
// The coherent SI unit symbols a dimension may be written with without any
// declaration: the seven base units and the thirteen derived units with
// special names.

#include <optional>
#include <string_view>

#include "core/dimension.hpp"

namespace zentar::core {

// The dimension of kg m s A K mol cd Hz N Pa J W C V Ohm S F H Wb T, or
// nothing for any other text (exact and case-sensitive: no prefixes).
std::optional<DimExponents> coherent_si_dimension(std::string_view symbol);

}  // namespace zentar::core
