#include "package/package_names.hpp"

#include <cstdint>
#include <vector>

#include "core/diagnostic.hpp"
#include "schema/kernel/nominal.hpp"

namespace zentar::package {

namespace {

std::unexpected<core::Diagnostic> refuse(std::string message) {
  return std::unexpected(core::Diagnostic(core::Severity::Error, "ZT0604", std::move(message)));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_byte(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return pieces;
    text.remove_prefix(at + 1);
  }
}

// A decimal number without leading zeros that fits in 64 bits.
core::Expected<std::uint64_t> parse_number(std::string_view digits, std::string_view what) {
  if (digits.empty()) return refuse("empty " + std::string(what) + " version number");
  if (digits.size() > 1 && digits.front() == '0') {
    return refuse("invalid leading zero in " + std::string(what) + " version number");
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) {
      return refuse("unexpected character in " + std::string(what) + " version number");
    }
    if (__builtin_mul_overflow(value, std::uint64_t{10}, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value)) {
      return refuse("value of " + std::string(what) + " version number exceeds u64");
    }
  }
  return value;
}

// Dot-separated identifiers; numeric pre-release identifiers have no
// leading zero (build identifiers may).
core::Expected<std::vector<std::string_view>> parse_identifiers(std::string_view text,
                                                                bool pre_release) {
  const std::string what = pre_release ? "pre-release identifier" : "build metadata";
  std::vector<std::string_view> identifiers = split(text, '.');
  for (std::string_view identifier : identifiers) {
    if (identifier.empty()) return refuse("empty identifier segment in " + what);
    bool numeric = true;
    for (char c : identifier) {
      if (!is_identifier_byte(c)) return refuse("unexpected character in " + what);
      numeric = numeric && is_digit(c);
    }
    if (pre_release && numeric && identifier.size() > 1 && identifier.front() == '0') {
      return refuse("invalid leading zero in " + what);
    }
  }
  return identifiers;
}

void append_joined(const std::vector<std::string_view>& identifiers, std::string& out) {
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    if (i != 0) out += '.';
    out += identifiers[i];
  }
}

// The canonical rendering of `text`, or the parser's reason.
core::Expected<std::string> render_semantic_version(std::string_view text) {
  std::string_view rest = text;
  std::vector<std::string_view> build;
  std::vector<std::string_view> pre_release;
  if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    auto parsed = parse_identifiers(rest.substr(plus + 1), false);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    build = std::move(*parsed);
    rest = rest.substr(0, plus);
  }
  if (const std::size_t minus = rest.find('-'); minus != std::string_view::npos) {
    auto parsed = parse_identifiers(rest.substr(minus + 1), true);
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    pre_release = std::move(*parsed);
    rest = rest.substr(0, minus);
  }
  const std::vector<std::string_view> numbers = split(rest, '.');
  if (numbers.size() != 3) return refuse("expected major.minor.patch");
  std::string rendering;
  constexpr std::string_view kNames[] = {"major", "minor", "patch"};
  for (std::size_t i = 0; i < 3; ++i) {
    auto value = parse_number(numbers[i], kNames[i]);
    if (!value) return std::unexpected(std::move(value.error()));
    if (i != 0) rendering += '.';
    rendering += std::to_string(*value);
  }
  if (!pre_release.empty()) {
    rendering += '-';
    append_joined(pre_release, rendering);
  }
  if (!build.empty()) {
    rendering += '+';
    append_joined(build, rendering);
  }
  return rendering;
}

}  // namespace

core::Expected<std::string> parse_canonical_version(std::string_view text) {
  auto rendering = render_semantic_version(text);
  if (!rendering) {
    return refuse("invalid exact SemVer `" + std::string(text) + "`: " + rendering.error().message);
  }
  // The parser is strict, so this holds for every text it accepts; it stays
  // as the rule's definition should the parser ever normalise.
  if (*rendering != text) {
    return refuse("SemVer `" + std::string(text) + "` is not in canonical form `" + *rendering +
                  "`");
  }
  return std::string(text);
}

core::Expected<void> check_engine_version() {
  auto version = parse_canonical_version(kEngineVersion);
  if (!version) return std::unexpected(std::move(version.error()));
  return {};
}

core::Expected<std::string> parse_qualified_name(std::string_view text) {
  if (text.empty() || text.size() > kMaxQualifiedNameBytes) {
    return refuse("qualified name must contain between 1 and 512 bytes");
  }
  for (std::string_view segment : split(text, '.')) {
    if (!schema::check_identifier_text(segment)) {
      return refuse("invalid qualified name `" + std::string(text) +
                    "`; expected portable ASCII identifiers");
    }
  }
  return std::string(text);
}

}  // namespace zentar::package
