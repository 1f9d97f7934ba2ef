#pragma once
// Artifact digests and the canonical identities that artifacts carry as text.

#include <compare>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/sha256.hpp"
#include "core/ulid.hpp"

namespace zentar::json {

// The content digest of an artifact: exactly 64 lower-case hexadecimal
// characters (built only by `artifact_digest` and `parse_artifact_digest`).
class ArtifactDigest {
 public:
  const std::string& text() const { return text_; }
  friend bool operator==(const ArtifactDigest&, const ArtifactDigest&) = default;
  friend auto operator<=>(const ArtifactDigest&, const ArtifactDigest&) = default;

 private:
  friend core::Expected<ArtifactDigest> parse_artifact_digest(std::string_view text);
  friend ArtifactDigest artifact_digest_from_bytes(const core::Sha256Digest& bytes);
  std::string text_;
};

// SHA-256 over the schema id, one zero byte and the content. Fails only when
// the digest library does (ZT0002).
core::Expected<ArtifactDigest> artifact_digest(std::string_view schema, std::string_view content);

// 64 lower-case hexadecimal characters, two per byte.
std::string digest_hex(const core::Sha256Digest& bytes);
ArtifactDigest artifact_digest_from_bytes(const core::Sha256Digest& bytes);
core::Sha256Digest artifact_digest_bytes(const ArtifactDigest& digest);

// ZT0901 "artifact digest must be 64 lowercase hexadecimal SHA-256
// characters" unless `text` is exactly that.
core::Expected<ArtifactDigest> parse_artifact_digest(std::string_view text);

// Only the canonical 26-character upper-case Crockford text; else ZT0901
// "invalid canonical ULID `<text>`: <reason>".
core::Expected<core::Ulid> parse_canonical_ulid(std::string_view text);

// ZT0901 "<label> must be non-empty and contain no control characters" when
// `text` is empty after trimming white space or holds a code point below 32
// or from 127 to 159.
core::Expected<void> check_text_label(std::string_view label, std::string_view text);

}  // namespace zentar::json
