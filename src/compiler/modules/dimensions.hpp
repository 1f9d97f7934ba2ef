#pragma once
// Dimension declarations over a package: every unit is expanded after the
// units it imports, sees their dimensions under the import alias
// (alias.Name), and has its document rewritten in place so that later
// passes see only coherent-SI dimension expressions.

#include <span>

#include "compiler/modules/module_graph.hpp"
#include "compiler/static_eval/dimension_aliases.hpp"
#include "core/expected.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

// Resolves the document's own dimensions against `imported`, then rewrites
// every dimension expression of the document (also inside types) into its
// coherent-SI form. Returns the dimensions the document itself declares,
// under their plain names. On failure the document is left unchanged.
core::Expected<DimensionAliasTable> expand_document_dimensions(std::string_view source_path,
                                                               lang::AstDocument& document,
                                                               const DimensionAliasTable& imported);

// Expands every unit in import order (imported units first; among the units
// ready at once, the earliest in `units`). Stops at the first unit that
// fails, with its diagnostics; a cyclic set of edges is one ZT0603 failure.
core::ExpectedMany<void> resolve_dimensions(std::span<AnalyzedSourceUnit> units,
                                            std::span<const DirectAliasEdge> alias_edges);

}  // namespace zentar::compiler
