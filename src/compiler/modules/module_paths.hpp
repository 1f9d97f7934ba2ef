#pragma once
// The names of a package and of its modules, and the text forms by which
// units, modules and declarations are addressed: display forms, the
// package-qualified source path that is the file of every span inside a
// package, module identity texts and namespaces, and the identifiers of
// source declarations and pure-operator definitions. Pure data and checks;
// every refusal is a ZT0604 diagnostic without a source span.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/paths/paths.hpp"
#include "core/expected.hpp"
#include "core/sha256.hpp"

namespace zentar::compiler {

// A namespace has at most 31 segments of at most 4096 bytes each; a module
// path at most 31 identifier segments of at most 512 bytes each.
inline constexpr std::size_t kNamespaceSegmentLimit = 31;
inline constexpr std::size_t kNamespaceSegmentByteLimit = 4'096;
inline constexpr std::size_t kModuleSegmentLimit = 31;
inline constexpr std::size_t kModuleSegmentByteLimit = 512;
// The longest package-qualified source path a span or provenance may carry.
inline constexpr std::size_t kProvenancePathLimit = 4'096;

// The package a unit belongs to: one segment (the canonical package name,
// dotted identifiers) for a package authored or compiled locally; three
// (name, version, semantic digest) for an exact package. Built by the
// checked constructors below; compared segment by segment, bytewise.
struct CompilationNamespace {
  std::vector<std::string> segments;
  friend bool operator==(const CompilationNamespace&, const CompilationNamespace&) = default;
  friend auto operator<=>(const CompilationNamespace&, const CompilationNamespace&) = default;
};

// The module inside its package: identifier segments.
struct LogicalModulePath {
  std::vector<std::string> segments;
  friend bool operator==(const LogicalModulePath&, const LogicalModulePath&) = default;
  friend auto operator<=>(const LogicalModulePath&, const LogicalModulePath&) = default;
};

// One module of one package. Ordered by namespace, then module path, a
// shorter prefix first.
struct CanonicalModule {
  CompilationNamespace package_namespace;
  LogicalModulePath module_path;
  friend bool operator==(const CanonicalModule&, const CanonicalModule&) = default;
  friend auto operator<=>(const CanonicalModule&, const CanonicalModule&) = default;
};

// A one-segment namespace from a canonical package name such as lib.fluid.
core::Expected<CompilationNamespace> package_compilation_namespace(std::string_view name);
// The general form (exact packages): every segment bounded and NUL-free, the
// first a canonical package name.
core::Expected<CompilationNamespace> compilation_namespace(std::span<const std::string> segments);

// Splits `text` at every `separator` ("." for module names, "/" for source
// paths); every piece, empty ones included, must be a bounded identifier.
core::Expected<LogicalModulePath> parse_logical_module_name(std::string_view text, char separator);
// One bounded identifier segment (a local source compiled on its own).
core::Expected<LogicalModulePath> single_segment_module_path(std::string_view text);

// Segments joined by "/".
std::string display_namespace(const CompilationNamespace& package_namespace);
// Segments joined by ".".
std::string display_module_path(const LogicalModulePath& path);
// Namespace text, "::", module path text: lib.fluid::p.q.
std::string display_canonical_module(const CanonicalModule& module);
// First namespace segment, ".", module path text: lib.fluid.p.q. Imports name
// modules by this text, so versions of one package share it.
std::string canonical_module_identity(const CanonicalModule& module);

// "zentar-package-v1:" with every namespace and module path segment written
// as its byte length, ":", the segment, ":", then the source path unchanged.
std::string package_qualified_source_path(const CompilationNamespace& package_namespace,
                                          const LogicalModulePath& module_path,
                                          std::string_view source_path);
core::Expected<void> check_provenance_path_length(std::size_t length, std::size_t limit);

// The identity namespaces under which package passes name entities of a
// module: "resolved-package-v1" for definitions, "resolved-enum-v1" for
// enumerations and finite spaces; then the namespace segments, "module" and
// the module path segments, bounded by the default identity path limits.
core::Expected<IdentityPath> package_definition_namespace(const CanonicalModule& module);
core::Expected<IdentityPath> package_enum_namespace(const CanonicalModule& module);

// "zentar.source-declaration.v1:sha256:" and 64 lowercase hex digits.
std::string source_declaration_id(const core::Sha256Digest& digest);
// "zentar.pure-operator-definition.v1:sha256:" and 64 lowercase hex digits.
std::string pure_operator_definition_id(const core::Sha256Digest& digest);

}  // namespace zentar::compiler
