#include "compiler/modules/dimensions.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/modules/document_walks.hpp"
#include "compiler/static_eval/value_types.hpp"
#include "core/diagnostic.hpp"

namespace zentar::compiler {

core::Expected<DimensionAliasTable> expand_document_dimensions(
    std::string_view source_path, lang::AstDocument& document,
    const DimensionAliasTable& imported) {
  const DimensionAliasTable visible =
      ZT_TRY(resolve_dimension_aliases(source_path, document, imported));
  // The walk cannot fail, so the first expansion failure is kept aside and
  // the rewrite is applied to a copy that is dropped on failure.
  lang::AstDocument rewritten = document;
  std::optional<core::Diagnostic> failure;
  rewrite_document_dimensions(rewritten, [&](lang::AstExpression expression) {
    if (failure) return expression;
    core::Expected<lang::AstExpression> expanded =
        expand_dimension_aliases(source_path, expression, visible);
    if (!expanded) {
      failure = std::move(expanded.error());
      return expression;
    }
    return std::move(*expanded);
  });
  if (failure) return std::unexpected(std::move(*failure));
  document = std::move(rewritten);

  DimensionAliasTable own;
  for (const lang::AstLet& alias : document.dimension_aliases) {
    own.insert_or_assign(alias.name, visible.find(alias.name)->second);
  }
  return own;
}

core::ExpectedMany<void> resolve_dimensions(std::span<AnalyzedSourceUnit> units,
                                            std::span<const DirectAliasEdge> alias_edges) {
  std::map<CanonicalModule, std::size_t> module_index;
  for (std::size_t index = 0; index < units.size(); ++index) {
    module_index.emplace(units[index].module(), index);
  }
  std::vector<std::vector<std::pair<std::size_t, std::string_view>>> imports(units.size());
  std::vector<std::vector<std::size_t>> dependents(units.size());
  for (const DirectAliasEdge& edge : alias_edges) {
    const auto declaring = module_index.find(edge.declaring);
    const auto target = module_index.find(edge.target);
    // The module graph admits no edge between modules it does not hold.
    if (declaring == module_index.end() || target == module_index.end()) {
      return std::unexpected(std::vector<core::Diagnostic>{core::new_error_diagnostic(
          "ZT0002", "a dimension import names a module outside the analysed units")});
    }
    imports[declaring->second].emplace_back(target->second, edge.alias);
    dependents[target->second].push_back(declaring->second);
  }

  std::vector<std::size_t> remaining(units.size());
  std::set<std::size_t> ready;
  for (std::size_t index = 0; index < units.size(); ++index) {
    remaining[index] = imports[index].size();
    if (remaining[index] == 0) ready.insert(index);
  }
  std::vector<DimensionAliasTable> resolved(units.size());
  std::size_t processed = 0;
  while (!ready.empty()) {
    const std::size_t unit = *ready.begin();
    ready.erase(ready.begin());
    DimensionAliasTable imported;
    for (const auto& [target, alias] : imports[unit]) {
      for (const auto& [name, dimension] : resolved[target]) {
        std::string key;
        key.reserve(alias.size() + 1 + name.size());
        key.append(alias).append(".").append(name);
        imported.insert_or_assign(std::move(key), dimension);
      }
    }
    AnalyzedSourceUnit& source = units[unit];
    core::Expected<DimensionAliasTable> own =
        expand_document_dimensions(source.source_path, source.document, imported);
    if (!own) return std::unexpected(std::vector<core::Diagnostic>{std::move(own.error())});
    resolved[unit] = std::move(*own);
    ++processed;
    for (const std::size_t dependent : dependents[unit]) {
      if (--remaining[dependent] == 0) ready.insert(dependent);
    }
  }
  if (processed != units.size()) {
    return std::unexpected(std::vector<core::Diagnostic>{
        declaration_error("modules", lang::TextRange{0, 0},
                          "dimension resolution requires an acyclic explicit module graph")});
  }
  return {};
}

}  // namespace zentar::compiler
