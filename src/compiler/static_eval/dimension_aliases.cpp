#include "compiler/static_eval/dimension_aliases.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "compiler/static_eval/input_units.hpp"
#include "compiler/static_eval/value_types.hpp"
#include "lang/ast/dimension_units.hpp"
#include "lang/ast/static_evaluation.hpp"

namespace zentar::compiler {
namespace {

// Every name and qualified name of the expression, through unary and binary
// operations only.
void collect_dimension_references(const lang::AstExpression& expression,
                                  std::set<std::string, std::less<>>& names) {
  if (const auto* name = std::get_if<lang::expr::Name>(&expression.kind)) {
    names.insert(name->name);
  } else if (const auto* path = std::get_if<lang::expr::Path>(&expression.kind)) {
    names.insert(path->path.text);
  } else if (const auto* unary = std::get_if<lang::expr::Unary>(&expression.kind)) {
    collect_dimension_references(*unary->operand, names);
  } else if (const auto* binary = std::get_if<lang::expr::Binary>(&expression.kind)) {
    collect_dimension_references(*binary->left, names);
    collect_dimension_references(*binary->right, names);
  }
}

core::Expected<lang::AstExpression> checked(std::string_view source_path,
                                            lang::AstExpressionKind kind, lang::TextRange range) {
  lang::AstResult<lang::AstExpression> node =
      lang::new_checked_expression(std::move(kind), range.start, range.end);
  if (!node) return declaration_failure(source_path, range, std::move(node.error().message));
  return std::move(*node);
}

}  // namespace

core::Expected<DimensionAliasTable> resolve_dimension_aliases(std::string_view source_path,
                                                              const lang::AstDocument& document,
                                                              DimensionAliasTable aliases) {
  std::map<std::string_view, const lang::AstLet*> pending;
  for (const lang::AstLet& alias : document.dimension_aliases) {
    if (alias.name == "math") {
      return declaration_failure(
          source_path, alias.range,
          "identifier `math` is reserved for compiler-owned scalar mathematics");
    }
    if (core::coherent_si_dimension(alias.name)) {
      return declaration_failure(
          source_path, alias.range,
          fmt::format("dimension alias `{}` cannot shadow a coherent-SI symbol", alias.name));
    }
    if (!pending.emplace(alias.name, &alias).second) {
      return declaration_failure(source_path, alias.range,
                                 fmt::format("duplicate dimension alias `{}`", alias.name));
    }
  }
  std::set<std::string, std::less<>> forward;
  for (const auto& [name, alias] : pending) forward.emplace(name);
  std::map<std::string, std::uint64_t, std::less<>> depths;

  while (!pending.empty()) {
    std::vector<std::tuple<std::string_view, core::DimExponents, std::uint64_t>> ready;
    for (const auto& [name, alias] : pending) {
      std::set<std::string, std::less<>> references;
      collect_dimension_references(alias->value, references);
      bool waits = false;
      std::uint64_t depth = 1;
      for (const std::string& reference : references) {
        if (!core::coherent_si_dimension(reference) && !aliases.contains(reference) &&
            !forward.contains(reference)) {
          return declaration_failure(
              source_path, alias->range,
              fmt::format("unknown coherent-SI dimension symbol or alias `{}` (unknown "
                          "or private direct import)",
                          reference));
        }
        if (pending.contains(reference)) waits = true;
        if (const auto known = depths.find(reference); known != depths.end()) {
          depth = std::max(depth, known->second + 1);
        }
      }
      if (waits) continue;
      if (depth > kMaxDimensionAliasDepth) {
        return declaration_failure(source_path, alias->range,
                                   "dimension alias dependency depth exceeds 256");
      }
      // Every reference is now a coherent-SI name or a resolved alias, so
      // the expansion evaluates exactly as the alias does.
      const lang::AstExpression expanded =
          ZT_TRY(expand_dimension_aliases(source_path, alias->value, aliases));
      const core::DimExponents dimension =
          ZT_TRY(lang::evaluate_dimension_expression(source_path, expanded));
      ready.emplace_back(name, dimension, depth);
    }
    if (ready.empty()) {
      const auto& [name, alias] = *pending.begin();
      return declaration_failure(
          source_path, alias->range,
          fmt::format("dimension alias dependency cycle includes `{}`", name));
    }
    for (const auto& [name, dimension, depth] : ready) {
      aliases.insert_or_assign(std::string(name), dimension);
      depths.insert_or_assign(std::string(name), depth);
      pending.erase(name);
    }
  }
  return aliases;
}

core::Expected<lang::AstExpression> expand_dimension_aliases(std::string_view source_path,
                                                             const lang::AstExpression& expression,
                                                             const DimensionAliasTable& aliases) {
  const lang::TextRange range = expression.range;
  std::string_view key;
  if (const auto* name = std::get_if<lang::expr::Name>(&expression.kind)) key = name->name;
  if (const auto* path = std::get_if<lang::expr::Path>(&expression.kind)) key = path->path.text;
  if (!key.empty()) {
    const auto found = aliases.find(key);
    if (found == aliases.end()) return expression;
    return lang::shared_range_dimension_expression(found->second, range);
  }
  if (const auto* unary = std::get_if<lang::expr::Unary>(&expression.kind)) {
    lang::AstExpression operand =
        ZT_TRY(expand_dimension_aliases(source_path, *unary->operand, aliases));
    return checked(source_path, lang::expr::Unary{unary->op, std::move(operand)}, range);
  }
  if (const auto* binary = std::get_if<lang::expr::Binary>(&expression.kind)) {
    lang::AstExpression left =
        ZT_TRY(expand_dimension_aliases(source_path, *binary->left, aliases));
    lang::AstExpression right =
        ZT_TRY(expand_dimension_aliases(source_path, *binary->right, aliases));
    return checked(source_path, lang::expr::Binary{binary->op, std::move(left), std::move(right)},
                   range);
  }
  return expression;
}

core::Expected<lang::AstType> expand_type_dimensions(std::string_view source_path,
                                                     const lang::AstType& type,
                                                     const DimensionAliasTable& aliases) {
  lang::AstType copy = type;
  if (auto* named = std::get_if<lang::type_kind::Named>(&copy.kind)) {
    // A bound nominal type is not a dimension.
    if (copy.value_type) return copy;
    const auto found = aliases.find(named->path.text);
    if (found == aliases.end()) return copy;
    copy.kind =
        lang::type_kind::Scalar{core::ScalarDomain::Real,
                                lang::shared_range_dimension_expression(found->second, type.range)};
    return copy;
  }
  if (auto* scalar = std::get_if<lang::type_kind::Scalar>(&copy.kind)) {
    scalar->dimension = ZT_TRY(expand_dimension_aliases(source_path, scalar->dimension, aliases));
    return copy;
  }
  // Shaped types carry their dimension in their element.
  lang::AstType* element = nullptr;
  if (auto* vector = std::get_if<lang::type_kind::Vector>(&copy.kind)) element = &*vector->element;
  if (auto* tensor = std::get_if<lang::type_kind::Tensor>(&copy.kind)) element = &*tensor->element;
  if (auto* array = std::get_if<lang::type_kind::Array>(&copy.kind)) element = &*array->element;
  if (auto* coordinates = std::get_if<lang::type_kind::Coordinates>(&copy.kind)) {
    element = &*coordinates->element;
  }
  if (auto* map = std::get_if<lang::type_kind::Map>(&copy.kind)) element = &*map->element;
  if (element != nullptr) {
    *element = ZT_TRY(expand_type_dimensions(source_path, *element, aliases));
  }
  return copy;
}

}  // namespace zentar::compiler
