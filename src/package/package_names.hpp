#pragma once
// Package names and exact versions as package records check them. Refusals
// are message texts: each caller wraps them in its own error.

#include <expected>
#include <string>
#include <string_view>

namespace zentar::package {

// The engine's own version; it must pass parse_canonical_version.
inline constexpr std::string_view kEngineVersion = "0.1.3";

// Longest package name, in bytes.
inline constexpr std::size_t kMaxQualifiedNameBytes = 512;

// A semantic version (major.minor.patch, optional "-" pre-release and "+"
// build identifiers) whose canonical rendering is the text itself.
std::expected<std::string, std::string> parse_canonical_version(std::string_view text);

// kEngineVersion checked by the canonical version rule.
std::expected<void, std::string> check_engine_version();

// 1 to 512 bytes of "."-separated portable ASCII identifiers.
std::expected<std::string, std::string> parse_qualified_name(std::string_view text);

}  // namespace zentar::package
