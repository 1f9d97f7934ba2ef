#include "python/kit/stable_hash.hpp"

#include <array>
#include <bit>

#include "python/kit/entry.hpp"

namespace zentar::python {

namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) {
  return std::rotl(x, b);
}

void sip_round(std::uint64_t (&v)[4]) {
  v[0] += v[1];
  v[1] = rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = rotl(v[0], 32);
  v[2] += v[3];
  v[3] = rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = rotl(v[2], 32);
}

}  // namespace

StableHasher::StableHasher()
    : v_{0x736f6d6570736575ull, 0x646f72616e646f6dull, 0x6c7967656e657261ull,
         0x7465646279746573ull} {}

void StableHasher::compress(std::uint64_t m) {
  v_[3] ^= m;
  sip_round(v_);
  v_[0] ^= m;
}

void StableHasher::bytes(std::span<const std::uint8_t> data) {
  for (const std::uint8_t byte : data) {
    tail_ |= static_cast<std::uint64_t>(byte) << (8 * tail_size_);
    ++length_;
    if (++tail_size_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_size_ = 0;
    }
  }
}

void StableHasher::u8(std::uint8_t v) {
  bytes(std::span<const std::uint8_t>(&v, 1));
}

void StableHasher::u32(std::uint32_t v) {
  std::array<std::uint8_t, 4> b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  bytes(b);
}

void StableHasher::i32(std::int32_t v) {
  u32(static_cast<std::uint32_t>(v));
}

void StableHasher::u64(std::uint64_t v) {
  std::array<std::uint8_t, 8> b{};
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  bytes(b);
}

void StableHasher::id(const core::Ulid& ulid) {
  u64(ulid.low);
  u64(ulid.high);
}

void StableHasher::text(std::string_view text) {
  bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                      text.size()));
  u8(0xFF);
}

std::uint64_t StableHasher::finish() {
  std::uint64_t v[4] = {v_[0], v_[1], v_[2], v_[3]};
  const std::uint64_t last = ((length_ & 0xFFu) << 56) | tail_;
  v[3] ^= last;
  sip_round(v);
  v[0] ^= last;
  v[2] ^= 0xFF;
  for (int i = 0; i < 3; ++i) sip_round(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

Py_hash_t StableHasher::finish_signed() {
  return finish_hash(static_cast<Py_hash_t>(static_cast<std::int64_t>(finish())));
}

}  // namespace zentar::python
