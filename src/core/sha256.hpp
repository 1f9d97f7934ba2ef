#pragma once
// SHA-256 digests. The underlying library may fail to set up or run a digest
// (allocation, provider loading); such failures are ZT0002 diagnostics.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.hpp"

// The library's opaque digest context, declared here so that its headers stay
// out of every includer.
struct evp_md_ctx_st;

namespace zentar::core {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental hasher. `finish` returns the digest of everything fed since
// creation (or since the previous `finish`) and starts a new digest.
class Sha256 {
 public:
  static Expected<Sha256> create();

  Sha256(Sha256&& other) noexcept;
  Sha256& operator=(Sha256&& other) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  ~Sha256();

  Expected<void> update(std::span<const std::uint8_t> bytes);
  Expected<void> update(std::string_view bytes);
  Expected<Sha256Digest> finish();

 private:
  explicit Sha256(evp_md_ctx_st* context) : context_(context) {}
  evp_md_ctx_st* context_;
};

Expected<Sha256Digest> sha256(std::span<const std::uint8_t> bytes);
Expected<Sha256Digest> sha256(std::string_view bytes);

// The digest as 64 lower-case hexadecimal characters.
Expected<std::string> sha256_hex(std::span<const std::uint8_t> bytes);
Expected<std::string> sha256_hex(std::string_view bytes);

// Two lower-case hexadecimal characters per byte.
std::string hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace zentar::core
