#pragma once
// Source units, the request of a package analysis, and the bounds every
// analysis checks first: unit and link counts, source bytes per unit and in
// total, and the two asset closures a unit may carry. Nothing here reads
// files. Refusals are ZT0604 diagnostics without a source span, except the
// Port endpoint check (ZT0603 at the expression).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/modules/module_paths.hpp"
#include "core/expected.hpp"
#include "lang/ast/document.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "schema/kernel/property_table.hpp"

namespace zentar::compiler {

// Resolved arrays by name, and documentation assets by name. A unit holds
// each through a shared cell, so copies of a unit share them.
using ResolvedArrayClosure = std::map<std::string, schema::ResolvedF64Array>;
using DocumentationClosure = std::map<std::string, std::string>;

// Bounds of one attached closure.
inline constexpr std::size_t kClosureEntryLimit = 65'536;
inline constexpr std::size_t kResolvedArrayRankLimit = 8;
inline constexpr std::size_t kResolvedArrayScalarLimit = 16'000'000;

// The text an authored module was parsed from, when it was.
struct AuthoredSourceAttachment {
  std::string file_name;
  std::string text;
};

// A document built through the authoring API. The provenance map gives the
// graph path of the authored node behind each synthetic range.
struct AuthoredModule {
  std::shared_ptr<const lang::AstDocument> document;
  std::shared_ptr<const lang::SyntheticSourceMap> provenance;
  std::shared_ptr<const AuthoredSourceAttachment> source_attachment;  // may be null
};

// One module of a package as handed to an analysis.
struct SourceUnit {
  std::string source_path;  // normally "src/" + module path with "/" + ".znt"
  std::string source_text;  // empty for an authored unit
  CompilationNamespace package_namespace;
  LogicalModulePath module_path;
  std::shared_ptr<const ResolvedArrayClosure> resolved_arrays;  // never null
  std::shared_ptr<const DocumentationClosure> documentation;    // never null
  std::optional<AuthoredModule> authored;                       // present: the unit is not parsed
  // The text's length, or the authored module's input byte count; grows as
  // closures are attached.
  std::uint64_t source_byte_count = 0;
};

// The declaring package may import modules of the target package.
struct DirectDependency {
  CompilationNamespace declaring;
  CompilationNamespace target;
  friend bool operator==(const DirectDependency&, const DirectDependency&) = default;
};

// The request of one package analysis. The root module is the one the
// analysis is seen from.
struct PackageSources {
  std::vector<SourceUnit> units;
  std::vector<DirectDependency> dependencies;
  CompilationNamespace root_namespace;
  LogicalModulePath root_module_path;
};

struct ResolvedHierarchyLimits {
  std::uint64_t source_units = 1'000'000;
  std::uint64_t module_links = 1'000'000;
  std::uint64_t source_bytes_per_unit = 16'777'216;
  std::uint64_t total_source_bytes = 268'435'456;
};

// A unit of source text at a path below "src/" ending in ".znt"; the module
// path is what lies between, split at "/".
core::Expected<SourceUnit> text_source_unit(const CompilationNamespace& package_namespace,
                                            std::string_view source_path,
                                            std::string_view source_text);
// A unit for an authored document of the package and module named: source
// path "src/" + the module name with "/" for "." + ".znt", empty text, the
// module's input byte count checked as one unit.
core::Expected<SourceUnit> authored_source_unit(std::string_view package_name,
                                                std::string_view module_name,
                                                AuthoredModule module);

core::Expected<PackageSources> new_package_sources(CompilationNamespace root_namespace,
                                                   std::string_view root_module_name,
                                                   std::vector<SourceUnit> units,
                                                   std::vector<DirectDependency> dependencies);
// The request of one text analysed on its own as the module "main".
PackageSources main_package_sources(CompilationNamespace root_namespace,
                                    std::vector<SourceUnit> units,
                                    std::vector<DirectDependency> dependencies);

// Stops at the first exceeded bound and reports it alone.
core::Expected<void> check_resolved_hierarchy(std::span<const SourceUnit> units,
                                              std::uint64_t dependency_count,
                                              const ResolvedHierarchyLimits& limits);
// The same bounds for a single unit of `byte_count` bytes.
core::Expected<void> check_unit_hierarchy_bytes(std::uint64_t byte_count, std::uint64_t link_count,
                                                const ResolvedHierarchyLimits& limits);

// Attach a closure to a unit that has none yet; the unit's byte count grows
// by the closure's bytes and must stay within the hierarchy bounds. On
// failure the unit is gone and nothing else changed.
core::Expected<SourceUnit> attach_resolved_array_closure(
    SourceUnit unit, std::shared_ptr<const ResolvedArrayClosure> closure);
core::Expected<SourceUnit> attach_documentation_closure(
    SourceUnit unit, std::shared_ptr<const DocumentationClosure> closure);

// The package-qualified source path; "<module:" + canonical module text +
// ">" for an authored unit without a source attachment.
std::string source_unit_display_path(const SourceUnit& unit);

// The endpoint of a connection: a name's checked path or a qualified path;
// anything else is refused (ZT0603 at the expression, in `source_file`).
core::Expected<lang::NamePath> port_endpoint_path(const lang::AstExpression& expression,
                                                  std::string_view source_file);

}  // namespace zentar::compiler
