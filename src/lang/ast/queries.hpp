#pragma once
// Read-only queries shared by the parser, the factories, the native document
// bridge and the compiler: the segments of a name path, the formulation of a
// definition by name, and the property declarations of a document.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/expected.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/formulation.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/top_level.hpp"

namespace zentar::lang {

// ---- name path segments -----------------------------------------------------
//
// The builders only store segment offsets that lie inside the text and on
// character boundaries; every query slices all segments first, and a pair
// that does not is a ZT0002 error.

core::Expected<std::size_t> name_path_segment_count(const NamePath& path);
core::Expected<std::vector<std::string>> name_path_segment_texts(const NamePath& path);
// Borrows from the path; none for a path without segments.
core::Expected<std::optional<std::string_view>> name_path_last_segment(const NamePath& path);
// True when some segment is exactly "_".
core::Expected<bool> name_path_has_wildcard(const NamePath& path);

// ---- formulation lookups ----------------------------------------------------
//
// Over the formulations of one definition; names compare byte for byte and
// only the first formulation of a name is ever looked at.

const AstFormulationBinder* find_formulation_binder(std::span<const AstFormulation> formulations,
                                                    std::string_view name);

struct FormulationGauges {
  const AstGauge* gauge = nullptr;              // never null
  const AstFormulation* formulation = nullptr;  // never null
};
// None also when the first formulation of that name has no gauge.
std::optional<FormulationGauges> find_formulation_gauges(
    std::span<const AstFormulation> formulations, std::string_view name);

// ---- property declarations --------------------------------------------------

// One property declaration of a document, borrowed from it.
using AstPropertyItem =
    std::variant<const AstPropertyContract*, const AstPropertyRelease*, const AstMaterial*>;

// Contracts, then releases, then material compositions, each in list order.
std::vector<AstPropertyItem> property_declarations(const AstDocument& document);

}  // namespace zentar::lang
