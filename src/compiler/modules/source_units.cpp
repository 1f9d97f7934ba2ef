#include "compiler/modules/source_units.hpp"

#include <fmt/format.h>

#include <set>

#include "compiler/diagnostics/diagnostics.hpp"
#include "compiler/identity/source_unit.hpp"
#include "core/checked.hpp"
#include "core/diagnostic.hpp"
#include "lang/ast/component_items.hpp"

namespace zentar::compiler {

namespace {

std::unexpected<core::Diagnostic> refuse(std::string message) {
  return std::unexpected(core::new_error_diagnostic("ZT0604", message));
}

constexpr std::string_view kSourceRoot = "src/";
constexpr std::string_view kSourceExtension = ".znt";

std::unexpected<core::Diagnostic> refuse_source_path(std::string_view path,
                                                     std::string_view ending) {
  return refuse(fmt::format("model source `{}` {}", path, ending));
}

// Only ASCII letters change, so names that differ elsewhere stay apart.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Well-formed UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF.
bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

std::shared_ptr<const ResolvedArrayClosure> empty_array_closure() {
  return std::make_shared<const ResolvedArrayClosure>();
}

std::shared_ptr<const DocumentationClosure> empty_documentation_closure() {
  return std::make_shared<const DocumentationClosure>();
}

core::Expected<std::uint64_t> grow(std::uint64_t count, std::uint64_t bytes,
                                   std::string_view overflow_message) {
  const auto sum = core::checked_add(count, bytes);
  if (!sum) return refuse(std::string(overflow_message));
  return *sum;
}

// Each closure entry name is a dotted module-style name.
core::Expected<void> check_closure_name(std::string_view name) {
  ZT_TRY_VOID(parse_logical_module_name(name, '.'));
  return {};
}

}  // namespace

core::Expected<SourceUnit> text_source_unit(const CompilationNamespace& package_namespace,
                                            std::string_view source_path,
                                            std::string_view source_text) {
  if (!source_path.starts_with(kSourceRoot)) {
    return refuse_source_path(source_path, "must be below the `src/` source root");
  }
  std::string_view module = source_path.substr(kSourceRoot.size());
  if (!module.ends_with(kSourceExtension)) {
    return refuse_source_path(source_path, "must have an `.znt` extension");
  }
  module.remove_suffix(kSourceExtension.size());
  if (module.empty()) return refuse_source_path(source_path, "must name a module below `src/`");
  LogicalModulePath module_path = ZT_TRY(parse_logical_module_name(module, '/'));
  return SourceUnit{std::string(source_path),
                    std::string(source_text),
                    package_namespace,
                    std::move(module_path),
                    empty_array_closure(),
                    empty_documentation_closure(),
                    std::nullopt,
                    source_text.size()};
}

core::Expected<SourceUnit> authored_source_unit(std::string_view package_name,
                                                std::string_view module_name,
                                                AuthoredModule module) {
  CompilationNamespace package_namespace = ZT_TRY(package_compilation_namespace(package_name));
  LogicalModulePath module_path = ZT_TRY(parse_logical_module_name(module_name, '.'));
  if (!module.document) {
    return std::unexpected(core::new_error_diagnostic("ZT0002", "authored module has no document"));
  }

  std::uint64_t byte_count = 0;
  if (module.source_attachment) {
    const ParsedSourceUnit parsed{*module.document, module.source_attachment->file_name,
                                  module.source_attachment->text.size()};
    byte_count = ZT_TRY(module_input_bytes(parsed));
  } else {
    byte_count = ZT_TRY(module_input_byte_count(*module.document));
  }
  ZT_TRY_VOID(check_unit_hierarchy_bytes(byte_count, 0, ResolvedHierarchyLimits{}));

  std::string source_path(kSourceRoot);
  for (const char c : module_name) source_path += c == '.' ? '/' : c;
  source_path += kSourceExtension;
  return SourceUnit{std::move(source_path),
                    std::string(),
                    std::move(package_namespace),
                    std::move(module_path),
                    empty_array_closure(),
                    empty_documentation_closure(),
                    std::move(module),
                    byte_count};
}

core::Expected<PackageSources> new_package_sources(CompilationNamespace root_namespace,
                                                   std::string_view root_module_name,
                                                   std::vector<SourceUnit> units,
                                                   std::vector<DirectDependency> dependencies) {
  LogicalModulePath root = ZT_TRY(parse_logical_module_name(root_module_name, '.'));
  return PackageSources{std::move(units), std::move(dependencies), std::move(root_namespace),
                        std::move(root)};
}

PackageSources main_package_sources(CompilationNamespace root_namespace,
                                    std::vector<SourceUnit> units,
                                    std::vector<DirectDependency> dependencies) {
  return PackageSources{std::move(units), std::move(dependencies), std::move(root_namespace),
                        LogicalModulePath{{"main"}}};
}

core::Expected<void> check_resolved_hierarchy(std::span<const SourceUnit> units,
                                              std::uint64_t dependency_count,
                                              const ResolvedHierarchyLimits& limits) {
  if (dependency_count > limits.module_links) {
    return refuse(
        fmt::format("resolved hierarchy exceeds the {} module-link limit", limits.module_links));
  }
  std::uint64_t total = 0;
  std::uint64_t position = 0;
  for (const SourceUnit& unit : units) {
    if (position == limits.source_units) {
      return refuse(
          fmt::format("resolved hierarchy exceeds the {} source-unit limit", limits.source_units));
    }
    if (unit.source_byte_count > limits.source_bytes_per_unit) {
      return refuse(fmt::format("source requires {} bytes, exceeding the {} byte hierarchy limit",
                                unit.source_byte_count, limits.source_bytes_per_unit));
    }
    total = ZT_TRY(
        grow(total, unit.source_byte_count, "resolved hierarchy source-byte count overflow"));
    if (total > limits.total_source_bytes) {
      return refuse(fmt::format("resolved hierarchy exceeds the {} total source-byte limit",
                                limits.total_source_bytes));
    }
    const auto next = core::checked_add<std::uint64_t>(position, 1);
    if (!next) return refuse("resolved hierarchy source-unit count overflow");
    position = *next;
  }
  return {};
}

core::Expected<void> check_unit_hierarchy_bytes(std::uint64_t byte_count, std::uint64_t link_count,
                                                const ResolvedHierarchyLimits& limits) {
  if (link_count > limits.module_links) {
    return refuse(
        fmt::format("resolved hierarchy exceeds the {} module-link limit", limits.module_links));
  }
  if (limits.source_units == 0) {
    return refuse(
        fmt::format("resolved hierarchy exceeds the {} source-unit limit", limits.source_units));
  }
  if (byte_count > limits.source_bytes_per_unit) {
    return refuse(fmt::format("source requires {} bytes, exceeding the {} byte hierarchy limit",
                              byte_count, limits.source_bytes_per_unit));
  }
  if (byte_count > limits.total_source_bytes) {
    return refuse(fmt::format("resolved hierarchy exceeds the {} total source-byte limit",
                              limits.total_source_bytes));
  }
  return {};
}

core::Expected<SourceUnit> attach_resolved_array_closure(
    SourceUnit unit, std::shared_ptr<const ResolvedArrayClosure> closure) {
  if (!closure) closure = empty_array_closure();
  if (!unit.resolved_arrays->empty() || closure->size() > kClosureEntryLimit) {
    return refuse("resolved array closure is already attached or exceeds its entry bound");
  }
  std::uint64_t byte_count = unit.source_byte_count;
  std::set<std::string> folded;
  for (const auto& [name, array] : *closure) {
    ZT_TRY_VOID(check_closure_name(name));
    if (!folded.insert(ascii_lower(name)).second) {
      return refuse("resolved array names collide under ASCII case folding");
    }
    const std::uint64_t rank = array.shape.size();
    const std::uint64_t scalars = array.values.size();
    if (name.size() > kModuleSegmentByteLimit || rank > kResolvedArrayRankLimit ||
        scalars > kResolvedArrayScalarLimit) {
      return refuse("resolved array asset exceeds name, rank or scalar limits");
    }
    // Both factors are bounded above, so only the sums can overflow.
    constexpr std::string_view kOverflow = "resolved array asset byte count overflow";
    byte_count = ZT_TRY(grow(byte_count, name.size(), kOverflow));
    byte_count = ZT_TRY(grow(byte_count, 8 * (rank + scalars), kOverflow));
  }
  ZT_TRY_VOID(check_unit_hierarchy_bytes(byte_count, 0, ResolvedHierarchyLimits{}));
  unit.source_byte_count = byte_count;
  unit.resolved_arrays = std::move(closure);
  return unit;
}

core::Expected<SourceUnit> attach_documentation_closure(
    SourceUnit unit, std::shared_ptr<const DocumentationClosure> closure) {
  if (!closure) closure = empty_documentation_closure();
  if (!unit.documentation->empty() || closure->size() > kClosureEntryLimit) {
    return refuse("documentation closure is already attached or exceeds its entry bound");
  }
  std::uint64_t byte_count = unit.source_byte_count;
  std::set<std::string> folded;
  for (const auto& [name, asset] : *closure) {
    ZT_TRY_VOID(check_closure_name(name));
    if (name.size() > kModuleSegmentByteLimit || !folded.insert(ascii_lower(name)).second) {
      return refuse("documentation asset names exceed bounds or collide under ASCII case folding");
    }
    if (!is_valid_utf8(asset)) return refuse("documentation asset must be UTF-8");
    constexpr std::string_view kOverflow = "documentation asset byte count overflow";
    byte_count = ZT_TRY(grow(byte_count, name.size(), kOverflow));
    byte_count = ZT_TRY(grow(byte_count, asset.size(), kOverflow));
  }
  ZT_TRY_VOID(check_unit_hierarchy_bytes(byte_count, 0, ResolvedHierarchyLimits{}));
  unit.source_byte_count = byte_count;
  unit.documentation = std::move(closure);
  return unit;
}

std::string source_unit_display_path(const SourceUnit& unit) {
  if (unit.authored && !unit.authored->source_attachment) {
    return "<module:" +
           display_canonical_module(CanonicalModule{unit.package_namespace, unit.module_path}) +
           ">";
  }
  return package_qualified_source_path(unit.package_namespace, unit.module_path, unit.source_path);
}

core::Expected<lang::NamePath> port_endpoint_path(const lang::AstExpression& expression,
                                                  std::string_view source_file) {
  const lang::TextRange range = expression.range;
  if (const auto* name = std::get_if<lang::expr::Name>(&expression.kind)) {
    auto path = lang::parse_name_path(name->name);
    if (path) {
      auto checked = lang::check_text_range(range.start, range.end);
      if (checked) {
        path->range = *checked;
        return std::move(*path);
      }
      return std::unexpected(make_diagnostic_formatted(
          "ZT0603", source_file, range.start, range.end, std::move(checked.error().message)));
    }
    return std::unexpected(make_diagnostic_formatted("ZT0603", source_file, range.start, range.end,
                                                     std::move(path.error().message)));
  }
  if (const auto* path = std::get_if<lang::expr::Path>(&expression.kind)) return path->path;
  return std::unexpected(
      make_diagnostic_formatted("ZT0603", source_file, range.start, range.end,
                                "Port endpoint requires an exact resolved occurrence selection"));
}

}  // namespace zentar::compiler
