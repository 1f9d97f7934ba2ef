#pragma once
// The path of a model source inside a package: "src/", then the module path
// with "/" between its segments, then ".znt".

#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"

namespace zentar::package {

// A module path has at most this many segments, each of at most this many
// bytes.
inline constexpr std::size_t kMaxModuleSegments = 31;
inline constexpr std::size_t kMaxModuleSegmentBytes = 512;

// The module path segments named by `path`, or a ZT0604 refusal ("model
// source `path` must be below the `src/` source root", "... must have an
// `.znt` extension", "... must name a module below `src/`").
core::Expected<std::vector<std::string>> model_source_module_path(std::string_view path);

// The source path of the module `name` ("a.b" lives at "src/a/b.znt").
std::string module_source_path(std::string_view name);

// A package-qualified module name: the package must be a qualified name and
// the module must name a source below `src/` (ZT0604 otherwise, the package
// checked first).
core::Expected<void> check_module_namespace(std::string_view package, std::string_view name);

}  // namespace zentar::package
