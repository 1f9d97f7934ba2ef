#include "compiler/modules/module_graph.hpp"

#include <fmt/format.h>

#include <map>
#include <set>
#include <utility>

#include "compiler/diagnostics/diagnostics.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::compiler {

namespace {

// Scalar mathematics is the compiler's own "math" namespace; no import may
// shadow it.
constexpr std::string_view kReservedAlias = "math";

core::Diagnostic graph_error(std::string message) {
  return core::new_error_diagnostic("ZT0604", message);
}

core::Diagnostic edge_error(const DirectAliasEdge& edge, std::string message) {
  return make_diagnostic_formatted("ZT0604", edge.source_path, edge.span_start, edge.span_end,
                                   std::move(message));
}

// Whether a top-level declaration that others can name by alias-qualified
// paths is called `name`. Records and finite spaces are named through their
// value types only and do not take part.
bool declares_top_level_name(const lang::AstDocument& document, std::string_view name) {
  auto any_named = [name](const auto& list) {
    for (const auto& item : list) {
      if (item.name == name) return true;
    }
    return false;
  };
  return any_named(document.dimension_aliases) || any_named(document.property_contracts) ||
         any_named(document.property_releases) || any_named(document.materials) ||
         any_named(document.connectors) || any_named(document.components) ||
         any_named(document.operators) || any_named(document.enums) || any_named(document.models);
}

void check_direct_aliases(const std::map<CanonicalModule, std::size_t>& first_unit,
                          std::span<const AnalyzedSourceUnit> modules,
                          std::span<const DirectAliasEdge> edges,
                          std::vector<core::Diagnostic>& sink) {
  std::set<std::pair<CanonicalModule, std::string>> seen;
  for (const DirectAliasEdge& edge : edges) {
    const std::string& alias = edge.alias;
    if (alias == kReservedAlias) {
      sink.push_back(edge_error(
          edge, "direct alias `math` is reserved for compiler-owned scalar mathematics"));
    }
    if (!lang::is_language_identifier(alias)) {
      sink.push_back(
          edge_error(edge, fmt::format("direct alias `{}` is not an Zentar identifier", alias)));
    }
    const auto declaring = first_unit.find(edge.declaring);
    if (declaring == first_unit.end()) {
      sink.push_back(
          edge_error(edge, fmt::format("direct alias `{}` has unknown declaring module `{}`", alias,
                                       display_canonical_module(edge.declaring))));
    }
    if (!first_unit.contains(edge.target)) {
      sink.push_back(
          edge_error(edge, fmt::format("direct alias `{}` has unknown target module `{}`", alias,
                                       display_canonical_module(edge.target))));
    }
    if (edge.target == edge.declaring) {
      sink.push_back(edge_error(
          edge, fmt::format("direct alias `{}` cannot target its declaring namespace", alias)));
    }
    if (!seen.emplace(edge.declaring, alias).second) {
      sink.push_back(
          edge_error(edge, fmt::format("duplicate direct alias `{}` in namespace `{}`", alias,
                                       display_canonical_module(edge.declaring))));
    }
    if (declaring != first_unit.end() &&
        declares_top_level_name(modules[declaring->second].document, alias)) {
      sink.push_back(edge_error(
          edge, fmt::format("import alias `{}` collides with a declaration in module `{}`", alias,
                            display_canonical_module(edge.declaring))));
    }
  }
}

// The failure of the cycle search at the edge from `from` to `to`: at the
// first such edge in edge order, or without a span when there is none.
core::Diagnostic search_error(std::span<const DirectAliasEdge> edges, const CanonicalModule& from,
                              const CanonicalModule& to, std::string message) {
  for (const DirectAliasEdge& edge : edges) {
    if (edge.declaring == from && edge.target == to) return edge_error(edge, std::move(message));
  }
  return graph_error(std::move(message));
}

// Iterative depth-first search over the import graph, nodes in map order.
// Reports the first back edge as a cycle, or a path deeper than the limit.
void check_import_cycles(const std::map<CanonicalModule, std::size_t>& first_unit,
                         std::span<const DirectAliasEdge> edges,
                         std::vector<core::Diagnostic>& sink) {
  // Node numbers follow map order.
  std::vector<const CanonicalModule*> nodes;
  std::map<CanonicalModule, std::size_t> node_of;
  for (const auto& [module, unit] : first_unit) {
    node_of.emplace(module, nodes.size());
    nodes.push_back(&module);
  }
  std::vector<std::vector<std::size_t>> neighbours(nodes.size());
  for (const DirectAliasEdge& edge : edges) {
    const auto from = node_of.find(edge.declaring);
    const auto to = node_of.find(edge.target);
    if (from == node_of.end() || to == node_of.end()) continue;
    neighbours[from->second].push_back(to->second);
  }

  constexpr std::size_t kNotOnPath = static_cast<std::size_t>(-1);
  std::vector<bool> finished(nodes.size(), false);
  std::vector<std::size_t> path_position(nodes.size(), kNotOnPath);
  struct Frame {
    std::size_t node;
    std::size_t next;
  };
  std::vector<Frame> stack;
  for (std::size_t start = 0; start < nodes.size(); ++start) {
    if (finished[start]) continue;
    stack.push_back(Frame{start, 0});
    path_position[start] = 0;
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == neighbours[top.node].size()) {
        path_position[top.node] = kNotOnPath;
        finished[top.node] = true;
        stack.pop_back();
        continue;
      }
      const std::size_t next = neighbours[top.node][top.next++];
      if (finished[next]) continue;
      if (path_position[next] != kNotOnPath) {
        std::string cycle;
        for (std::size_t i = path_position[next]; i < stack.size(); ++i) {
          cycle += display_canonical_module(*nodes[stack[i].node]);
          cycle += " -> ";
        }
        cycle += display_canonical_module(*nodes[next]);
        sink.push_back(search_error(edges, *nodes[top.node], *nodes[next],
                                    "semantic module import cycle: " + cycle));
        return;
      }
      if (stack.size() == kModuleImportDepthLimit) {
        sink.push_back(
            search_error(edges, *nodes[top.node], *nodes[next],
                         fmt::format("semantic module import depth exceeds the {} module limit",
                                     kModuleImportDepthLimit)));
        return;
      }
      path_position[next] = stack.size();
      stack.push_back(Frame{next, 0});
    }
  }
}

}  // namespace

void build_resolved_module_graph(const CanonicalModule& root,
                                 std::span<const AnalyzedSourceUnit> modules,
                                 std::span<const DirectAliasEdge> direct_aliases,
                                 std::vector<core::Diagnostic>& sink) {
  // The first unit of each module; a later one is a duplicate.
  std::map<CanonicalModule, std::size_t> first_unit;
  for (std::size_t i = 0; i < modules.size(); ++i) first_unit.emplace(modules[i].module(), i);
  if (!first_unit.contains(root)) {
    sink.push_back(graph_error(fmt::format("root logical module `{}` has no source unit",
                                           display_canonical_module(root))));
  }
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const CanonicalModule module = modules[i].module();
    if (first_unit.at(module) == i) continue;
    sink.push_back(
        graph_error(fmt::format("duplicate source unit `{}` in module `{}`", modules[i].source_path,
                                display_canonical_module(module))));
  }
  check_direct_aliases(first_unit, modules, direct_aliases, sink);
  check_import_cycles(first_unit, direct_aliases, sink);
}

core::ExpectedMany<bool> refresh_completion_cell(ResolvedModuleGraph& graph,
                                                 const ModelCompletionCheck& check) {
  std::shared_ptr<const DerivedCheckResults> result = ZT_TRY(check(graph));
  if (!result) return false;
  graph.derived_results = std::move(result);
  return true;
}

}  // namespace zentar::compiler
