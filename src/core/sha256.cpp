#include "core/sha256.hpp"

#include <openssl/evp.h>

#include <utility>

#include "core/diagnostic.hpp"

namespace zentar::core {

namespace {

Diagnostic digest_failure() {
  return new_error_diagnostic("ZT0002", "SHA-256 digest computation failed");
}

}  // namespace

Expected<Sha256> Sha256::create() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context == nullptr) return std::unexpected(digest_failure());
  if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context);
    return std::unexpected(digest_failure());
  }
  return Sha256(context);
}

Sha256::Sha256(Sha256&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}

Sha256& Sha256::operator=(Sha256&& other) noexcept {
  if (this != &other) {
    EVP_MD_CTX_free(context_);
    context_ = std::exchange(other.context_, nullptr);
  }
  return *this;
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(context_);
}

Expected<void> Sha256::update(std::span<const std::uint8_t> bytes) {
  if (context_ == nullptr || EVP_DigestUpdate(context_, bytes.data(), bytes.size()) != 1) {
    return std::unexpected(digest_failure());
  }
  return {};
}

Expected<void> Sha256::update(std::string_view bytes) {
  return update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Expected<Sha256Digest> Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (context_ == nullptr || EVP_DigestFinal_ex(context_, digest.data(), &length) != 1 ||
      length != digest.size() || EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    return std::unexpected(digest_failure());
  }
  return digest;
}

Expected<Sha256Digest> sha256(std::span<const std::uint8_t> bytes) {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    return std::unexpected(digest_failure());
  }
  return digest;
}

Expected<Sha256Digest> sha256(std::string_view bytes) {
  return sha256(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Expected<std::string> sha256_hex(std::span<const std::uint8_t> bytes) {
  const Sha256Digest digest = ZT_TRY(sha256(bytes));
  return hex_lower(digest);
}

Expected<std::string> sha256_hex(std::string_view bytes) {
  const Sha256Digest digest = ZT_TRY(sha256(bytes));
  return hex_lower(digest);
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(bytes.size() * 2, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
  return out;
}

}  // namespace zentar::core
