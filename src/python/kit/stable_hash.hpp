#pragma once
// The process-stable hash of the Python value classes and enumeration
// members: SipHash-1-3 under the all-zero 128-bit key, fed little-endian
// bytes, so a hash is the same in every process and every hash seed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/ulid.hpp"
#include "python/kit/py.hpp"

namespace zentar::python {

// `finish_signed` reads the result as a signed 64-bit integer with -1
// replaced by -2 (the hash of a value class).
class StableHasher {
 public:
  StableHasher();
  void bytes(std::span<const std::uint8_t> data);
  void u8(std::uint8_t v);
  void u32(std::uint32_t v);
  void i32(std::int32_t v);
  void u64(std::uint64_t v);
  // A 128-bit identity as 16 little-endian bytes.
  void id(const core::Ulid& ulid);
  // UTF-8 bytes followed by the byte 0xFF.
  void text(std::string_view text);
  std::uint64_t finish();
  Py_hash_t finish_signed();

 private:
  void compress(std::uint64_t m);
  std::uint64_t v_[4];
  std::uint64_t tail_ = 0;
  std::size_t tail_size_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace zentar::python
