#pragma once
// The mutation engine of the fuzz driver: a fixed-seed generator and a set
// of byte-level and token-level mutations over a corpus. Everything it does
// follows from the seed, so a run repeats exactly for the same seed, seeds
// and input count.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentar::fuzz {

// SplitMix64: small, fast and defined here bit for bit, unlike the standard
// distributions whose results differ between library versions.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n); n > 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool one_in(std::size_t n) { return below(n) == 0; }

 private:
  std::uint64_t state_;
};

class Mutator {
 public:
  // `dictionary`: the target's words; the words and quoted strings of the
  // seeds are added to it.
  Mutator(std::uint64_t seed, std::span<const std::string_view> dictionary,
          std::span<const std::string> seeds, std::size_t max_bytes);

  // A new input: one to five mutations of `parent`, splicing from `other`
  // where a mutation needs a second input.
  std::string mutate(const std::string& parent, const std::string& other);

  Rng& rng() { return rng_; }
  std::size_t dictionary_size() const { return words_.size(); }

 private:
  void mutate_once(std::string& data, const std::string& other);
  void flip_bit(std::string& data);
  void set_byte(std::string& data);
  void insert_bytes(std::string& data);
  void erase_range(std::string& data);
  void splice(std::string& data, const std::string& other);
  void insert_from(std::string& data, const std::string& other);
  void insert_word(std::string& data);
  void replace_word(std::string& data);
  void replace_number(std::string& data);
  void duplicate_slice(std::string& data);
  void swap_slices(std::string& data);
  // Bracketed groups ((...), [...], {...}) as wholes: a JSON object or
  // array element, an argument list, a declaration body.
  void duplicate_group(std::string& data);
  void erase_group(std::string& data);
  void replace_group(std::string& data, const std::string& other);

  std::size_t position(const std::string& data) { return rng_.below(data.size() + 1); }
  // A slice length, mostly short.
  std::size_t length(std::size_t most);

  Rng rng_;
  std::vector<std::string> words_;
  std::size_t max_bytes_;
};

}  // namespace zentar::fuzz
