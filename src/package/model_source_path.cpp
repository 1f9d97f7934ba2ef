#include "package/model_source_path.hpp"

#include "core/diagnostic.hpp"
#include "core/reserve.hpp"
#include "package/package_names.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::package {

namespace {

constexpr std::string_view kSourceRoot = "src/";
constexpr std::string_view kSourceExtension = ".znt";

std::unexpected<core::Diagnostic> refuse(std::string_view path, std::string_view ending) {
  std::string message = "model source `";
  message += path;
  message += '`';
  message += ending;
  return std::unexpected(core::new_error_diagnostic("ZT0604", message));
}

}  // namespace

core::Expected<std::vector<std::string>> model_source_module_path(std::string_view path) {
  if (!path.starts_with(kSourceRoot)) return refuse(path, " must be below the `src/` source root");
  std::string_view module = path.substr(kSourceRoot.size());
  if (!module.ends_with(kSourceExtension)) return refuse(path, " must have an `.znt` extension");
  module.remove_suffix(kSourceExtension.size());

  std::size_t count = 1;
  for (char c : module) count += c == '/' ? 1 : 0;
  if (module.empty() || count > kMaxModuleSegments) {
    return refuse(path, " must name a module below `src/`");
  }
  std::vector<std::string> segments;
  if (!core::try_reserve(segments, count, "module path segments")) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0604", "cannot reserve compilation namespace"));
  }
  while (true) {
    const std::size_t slash = module.find('/');
    const std::string_view segment = module.substr(0, slash);
    if (segment.size() > kMaxModuleSegmentBytes || !schema::check_identifier_text(segment)) {
      return refuse(path, " must name a module below `src/`");
    }
    segments.emplace_back(segment);
    if (slash == std::string_view::npos) return segments;
    module.remove_prefix(slash + 1);
  }
}

std::string module_source_path(std::string_view name) {
  std::string path(kSourceRoot);
  for (char c : name) path += c == '.' ? '/' : c;
  path += kSourceExtension;
  return path;
}

core::Expected<void> check_module_namespace(std::string_view package, std::string_view name) {
  ZT_TRY_VOID(parse_qualified_name(package));
  ZT_TRY_VOID(model_source_module_path(module_source_path(name)));
  return {};
}

}  // namespace zentar::package
