#pragma once
// The resolved module graph: the analysed modules of one package and of the
// packages it may import, the direct aliases by which modules import each
// other, and the root module; and its validation (the root exists, each
// module is supplied once, every alias is well formed, imports form no
// cycle). A declaration D of module T is visible in module M as "A.D" when M
// imports T under the alias A and D is public in T; never through two aliases.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "compiler/modules/module_paths.hpp"
#include "compiler/modules/source_units.hpp"
#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "lang/ast/document.hpp"

namespace zentar::compiler {

// An import chain may be at most this deep; the cycle search keeps its own
// stack of at most this many frames, so no chain exhausts the native stack.
inline constexpr std::size_t kModuleImportDepthLimit = 1'024;

// One source unit that analysed without diagnostics.
struct AnalyzedSourceUnit {
  std::string source_path;  // package-qualified (or the authored display path)
  lang::AstDocument document;
  std::shared_ptr<const DocumentationClosure> documentation;
  std::shared_ptr<const ResolvedArrayClosure> resolved_arrays;
  CompilationNamespace package_namespace;
  LogicalModulePath module_path;
  // A read-only copy of the document for the passes that must not see the
  // nominal bindings made in place.
  std::shared_ptr<const lang::AstDocument> shared_document;
  std::shared_ptr<const AuthoredModule> authored;  // null for a text unit
  std::uint64_t source_byte_count = 0;

  CanonicalModule module() const { return CanonicalModule{package_namespace, module_path}; }
};

// One resolved import.
struct DirectAliasEdge {
  std::string alias;
  std::string source_path;  // package-qualified path of the importing unit
  std::uint32_t span_start = 0;
  std::uint32_t span_end = 0;
  CanonicalModule declaring;
  CanonicalModule target;
  friend bool operator==(const DirectAliasEdge&, const DirectAliasEdge&) = default;
};

// What the editor's Model completion check leaves on a graph. Its content
// belongs to the body checks; the graph only holds and replaces it.
class DerivedCheckResults {
 public:
  virtual ~DerivedCheckResults() = default;
};

struct ResolvedModuleGraph {
  std::vector<AnalyzedSourceUnit> modules;      // request order
  std::vector<DirectAliasEdge> direct_aliases;  // units in order, imports in document order
  // Empty after analysis; replaced as a whole, never changed in place.
  std::shared_ptr<const DerivedCheckResults> derived_results;
  CanonicalModule root;
};

// Appends every failure of the graph to `sink` (ZT0604 errors); the cycle
// search reports at most one cycle or depth failure and then stops.
void build_resolved_module_graph(const CanonicalModule& root,
                                 std::span<const AnalyzedSourceUnit> modules,
                                 std::span<const DirectAliasEdge> direct_aliases,
                                 std::vector<core::Diagnostic>& sink);

// The Model completion check over a graph for one editor request: no new
// result (null), a new result, or the check's failure.
using ModelCompletionCheck =
    std::function<core::ExpectedMany<std::shared_ptr<const DerivedCheckResults>>(
        const ResolvedModuleGraph&)>;

// Runs the check; a new result replaces the graph's derived-results cell
// (true), no result leaves it (false), and a failure leaves it and is
// returned.
core::ExpectedMany<bool> refresh_completion_cell(ResolvedModuleGraph& graph,
                                                 const ModelCompletionCheck& check);

}  // namespace zentar::compiler
