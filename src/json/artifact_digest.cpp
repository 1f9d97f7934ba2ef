#include "json/artifact_digest.hpp"

#include <array>
#include <cstdint>

#include "core/diagnostic.hpp"

namespace zentar::json {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

core::Expected<ArtifactDigest> artifact_digest(std::string_view schema, std::string_view content) {
  auto hasher = ZT_TRY(core::Sha256::create());
  ZT_TRY_VOID(hasher.update(schema));
  constexpr std::array<std::uint8_t, 1> kSeparator{0};
  ZT_TRY_VOID(hasher.update(std::span<const std::uint8_t>(kSeparator)));
  ZT_TRY_VOID(hasher.update(content));
  const core::Sha256Digest bytes = ZT_TRY(hasher.finish());
  return artifact_digest_from_bytes(bytes);
}

std::string digest_hex(const core::Sha256Digest& bytes) {
  return core::hex_lower(bytes);
}

ArtifactDigest artifact_digest_from_bytes(const core::Sha256Digest& bytes) {
  ArtifactDigest digest;
  digest.text_ = digest_hex(bytes);
  return digest;
}

core::Sha256Digest artifact_digest_bytes(const ArtifactDigest& digest) {
  core::Sha256Digest bytes{};
  const std::string& text = digest.text();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(hex_value(text[2 * i]) * 16 + hex_value(text[2 * i + 1]));
  }
  return bytes;
}

core::Expected<ArtifactDigest> parse_artifact_digest(std::string_view text) {
  bool canonical = text.size() == 64;
  for (const char c : text) canonical = canonical && hex_value(c) >= 0;
  if (!canonical) {
    return std::unexpected(core::new_error_diagnostic(
        "ZT0901", "artifact digest must be 64 lowercase hexadecimal SHA-256 characters"));
  }
  ArtifactDigest digest;
  digest.text_ = std::string(text);
  return digest;
}

core::Expected<core::Ulid> parse_canonical_ulid(std::string_view text) {
  auto parsed = core::parse_canonical_ulid(text);
  if (!parsed) {
    std::string message = "invalid canonical ULID `";
    message += text;
    message += "`: ";
    message += core::ulid_parse_error_text(parsed.error());
    return std::unexpected(core::new_error_diagnostic("ZT0901", message));
  }
  return *parsed;
}

core::Expected<void> check_text_label(std::string_view label, std::string_view text) {
  constexpr std::string_view kWhiteSpace = " \t\n\r\f\v";
  bool valid = text.find_first_not_of(kWhiteSpace) != std::string_view::npos;
  // Control code points: C0 (below 32), DEL and C1 (127 to 159; C1 is the
  // two-byte UTF-8 sequence 0xC2 0x80..0x9F).
  for (std::size_t i = 0; valid && i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 32 || byte == 127) valid = false;
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) valid = false;
    }
  }
  if (!valid) {
    std::string message(label);
    message += " must be non-empty and contain no control characters";
    return std::unexpected(core::new_error_diagnostic("ZT0901", message));
  }
  return {};
}

}  // namespace zentar::json
