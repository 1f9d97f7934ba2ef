#pragma once
// Package names and exact versions as package records check them. Refusals
// are ZT0604 diagnostics without details; a caller that reports them in an
// error of its own (a package contract, a ModuleError) takes the message.

#include <string>
#include <string_view>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"

namespace zentar::package {

// The engine's own version; it must pass parse_canonical_version.
inline constexpr std::string_view kEngineVersion = "0.1.3";

// Longest package name, in bytes.
inline constexpr std::size_t kMaxQualifiedNameBytes = 512;

// A semantic version (major.minor.patch, optional "-" pre-release and "+"
// build identifiers) whose canonical rendering is the text itself.
core::Expected<std::string> parse_canonical_version(std::string_view text);

// kEngineVersion checked by the canonical version rule.
core::Expected<void> check_engine_version();

// 1 to 512 bytes of "."-separated portable ASCII identifiers.
core::Expected<std::string> parse_qualified_name(std::string_view text);

}  // namespace zentar::package
