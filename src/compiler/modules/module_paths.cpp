#include "compiler/modules/module_paths.hpp"

#include <fmt/format.h>

#include "core/diagnostic.hpp"
#include "core/reserve.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::compiler {

namespace {

std::unexpected<core::Diagnostic> refuse(std::string message) {
  return std::unexpected(core::new_error_diagnostic("ZT0604", message));
}

constexpr std::string_view kDefinitionNamespaceRoot = "resolved-package-v1";
constexpr std::string_view kEnumNamespaceRoot = "resolved-enum-v1";
constexpr std::string_view kModuleSegment = "module";

core::Expected<void> check_namespace_segment(std::string_view segment) {
  if (segment.empty() || segment.size() > kNamespaceSegmentByteLimit ||
      segment.find('\0') != std::string_view::npos) {
    return refuse(fmt::format(
        "compilation namespace segments must be nonempty NUL-free UTF-8 within {} bytes",
        kNamespaceSegmentByteLimit));
  }
  return {};
}

// Every "."-separated piece an identifier; an empty piece fails.
core::Expected<void> check_canonical_package_name(std::string_view name) {
  std::size_t start = 0;
  while (true) {
    const std::size_t stop = name.find('.', start);
    const std::string_view piece = name.substr(start, stop - start);
    if (!lang::is_language_identifier(piece)) {
      return refuse(fmt::format(
          "canonical package name `{}` must contain only dotted Zentar identifiers", name));
    }
    if (stop == std::string_view::npos) return {};
    start = stop + 1;
  }
}

std::string join(std::span<const std::string> segments, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) out += separator;
    out += segments[i];
  }
  return out;
}

void append_length_prefixed(std::string& out, std::span<const std::string> segments) {
  fmt::format_to(std::back_inserter(out), "{}:", segments.size());
  for (const std::string& segment : segments) {
    fmt::format_to(std::back_inserter(out), "{}:{}:", segment.size(), segment);
  }
}

core::Expected<IdentityPath> module_identity_namespace(std::string_view root,
                                                       const CanonicalModule& module) {
  std::vector<std::string> segments;
  segments.emplace_back(root);
  const auto& package = module.package_namespace.segments;
  const auto& path = module.module_path.segments;
  segments.insert(segments.end(), package.begin(), package.end());
  segments.emplace_back(kModuleSegment);
  segments.insert(segments.end(), path.begin(), path.end());
  return bounded_identity_namespace(segments, IdentityPathLimits{});
}

std::string prefixed_digest(std::string_view prefix, const core::Sha256Digest& digest) {
  std::string out(prefix);
  out += core::hex_lower(digest);
  return out;
}

}  // namespace

core::Expected<CompilationNamespace> package_compilation_namespace(std::string_view name) {
  ZT_TRY_VOID(check_namespace_segment(name));
  CompilationNamespace result;
  if (!core::try_reserve(result.segments, 1, "compilation namespace")) {
    return refuse("cannot reserve compilation namespace");
  }
  ZT_TRY_VOID(check_canonical_package_name(name));
  result.segments.emplace_back(name);
  return result;
}

core::Expected<CompilationNamespace> compilation_namespace(std::span<const std::string> segments) {
  CompilationNamespace result;
  const std::size_t wanted = std::min(segments.size(), kNamespaceSegmentLimit);
  if (!core::try_reserve(result.segments, wanted, "compilation namespace")) {
    return refuse("cannot reserve compilation namespace");
  }
  for (const std::string& segment : segments) {
    if (result.segments.size() == kNamespaceSegmentLimit) {
      return refuse(fmt::format("compilation namespace exceeds the {} segment limit",
                                kNamespaceSegmentLimit));
    }
    ZT_TRY_VOID(check_namespace_segment(segment));
    result.segments.push_back(segment);
  }
  if (result.segments.empty()) return refuse("compilation namespace must be nonempty");
  ZT_TRY_VOID(check_canonical_package_name(result.segments.front()));
  return result;
}

core::Expected<LogicalModulePath> parse_logical_module_name(std::string_view text, char separator) {
  // Splitting always yields at least one piece, so an empty text fails on its
  // one empty piece and a module path is never empty.
  LogicalModulePath result;
  std::size_t start = 0;
  while (true) {
    const std::size_t stop = text.find(separator, start);
    const std::string_view piece = text.substr(start, stop - start);
    if (result.segments.size() == kModuleSegmentLimit) {
      return refuse(
          fmt::format("logical module name exceeds the {} segment limit", kModuleSegmentLimit));
    }
    if (piece.size() > kModuleSegmentByteLimit || !lang::is_language_identifier(piece)) {
      return refuse(
          fmt::format("logical module segment `{}` must be an Zentar identifier within {} bytes",
                      piece, kModuleSegmentByteLimit));
    }
    result.segments.emplace_back(piece);
    if (stop == std::string_view::npos) return result;
    start = stop + 1;
  }
}

core::Expected<LogicalModulePath> single_segment_module_path(std::string_view text) {
  if (text.size() > kModuleSegmentByteLimit || !lang::is_language_identifier(text)) {
    return refuse(
        fmt::format("logical module segment `{}` must be an Zentar identifier within {} bytes",
                    text, kModuleSegmentByteLimit));
  }
  return LogicalModulePath{{std::string(text)}};
}

std::string display_namespace(const CompilationNamespace& package_namespace) {
  return join(package_namespace.segments, "/");
}

std::string display_module_path(const LogicalModulePath& path) {
  return join(path.segments, ".");
}

std::string display_canonical_module(const CanonicalModule& module) {
  std::string out = display_namespace(module.package_namespace);
  out += "::";
  out += display_module_path(module.module_path);
  return out;
}

std::string canonical_module_identity(const CanonicalModule& module) {
  std::string out;
  if (!module.package_namespace.segments.empty()) out = module.package_namespace.segments.front();
  out += '.';
  out += display_module_path(module.module_path);
  return out;
}

std::string package_qualified_source_path(const CompilationNamespace& package_namespace,
                                          const LogicalModulePath& module_path,
                                          std::string_view source_path) {
  std::string out = "zentar-package-v1:";
  append_length_prefixed(out, package_namespace.segments);
  out += "module:";
  append_length_prefixed(out, module_path.segments);
  out += source_path;
  return out;
}

core::Expected<void> check_provenance_path_length(std::size_t length, std::size_t limit) {
  if (length <= limit) return {};
  return refuse(fmt::format(
      "package-qualified source path requires {} bytes, exceeding the {} byte provenance-path "
      "limit",
      length, limit));
}

core::Expected<IdentityPath> package_definition_namespace(const CanonicalModule& module) {
  return module_identity_namespace(kDefinitionNamespaceRoot, module);
}

core::Expected<IdentityPath> package_enum_namespace(const CanonicalModule& module) {
  return module_identity_namespace(kEnumNamespaceRoot, module);
}

std::string source_declaration_id(const core::Sha256Digest& digest) {
  return prefixed_digest("zentar.source-declaration.v1:sha256:", digest);
}

std::string pure_operator_definition_id(const core::Sha256Digest& digest) {
  return prefixed_digest("zentar.pure-operator-definition.v1:sha256:", digest);
}

}  // namespace zentar::compiler
