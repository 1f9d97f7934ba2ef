#include "mutator.hpp"

#include <algorithm>
#include <set>

namespace zentar::fuzz {
namespace {

// Bytes that end or open a structure in one of the input languages, and the
// edges of the byte range.
constexpr char kInterestingBytes[] = {'\0', '\x7f', '\x80', '\xff', '\n', '\r', '\t', ' ',
                                      '"',  '\\',   '{',    '}',    '[',  ']',  '(',  ')',
                                      ';',  ',',    ':',    '/',    '*',  '.',  '-',  '0'};

// Numbers at the edges of the integer widths, of double, of the exponent
// range and of zero's sign.
constexpr std::string_view kInterestingNumbers[] = {
    "0", "-0", "1", "-1", "2", "7", "8", "16", "127", "128", "255", "256", "-128", "-129",
    "32767", "32768", "65535", "65536", "2147483647", "2147483648", "-2147483648",
    "-2147483649", "4294967295", "4294967296", "9007199254740993", "9223372036854775807",
    "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
    "18446744073709551615", "18446744073709551616", "340282366920938463463374607431768211456",
    "0.0", "-0.0", "0.1", "1.5", "1e0", "1e308", "1.7976931348623157e308", "1e309", "2e308",
    "5e-324", "2e-324", "1e-400", "1e-5", "1e15", "1e16", "1e99999", "0.000000000000000000001",
    "1_000", "1.", ".5", "1e", "1e+", "00", "007"};

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Words and short quoted strings of the seeds, so that the keywords and
// record names of each input language come from its own examples.
void collect_words(std::string_view text, std::set<std::string>& out) {
  constexpr std::size_t kLongest = 40;
  for (std::size_t i = 0; i < text.size();) {
    if (is_word_byte(text[i]) && !(text[i] >= '0' && text[i] <= '9')) {
      std::size_t end = i;
      while (end < text.size() && is_word_byte(text[end])) ++end;
      if (end - i > 1 && end - i <= kLongest) out.emplace(text.substr(i, end - i));
      i = end;
    } else if (text[i] == '"') {
      const std::size_t end = text.find('"', i + 1);
      if (end == std::string_view::npos) break;
      if (end - i + 1 <= kLongest + 2) out.emplace(text.substr(i, end - i + 1));
      i = end + 1;
    } else {
      ++i;
    }
  }
}

bool is_open(char c) { return c == '(' || c == '[' || c == '{'; }

// The index of the bracket that closes the one at `open`, skipping quoted
// strings; npos when it is not closed.
std::size_t group_end(std::string_view text, std::size_t open) {
  std::vector<char> closers;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (is_open(c)) {
      closers.push_back(c == '(' ? ')' : c == '[' ? ']' : '}');
    } else if (c == ')' || c == ']' || c == '}') {
      if (closers.empty() || closers.back() != c) return std::string_view::npos;
      closers.pop_back();
      if (closers.empty()) return i;
    }
  }
  return std::string_view::npos;
}

// A group [start, end] of `text` opening at or after a random point, or
// after the start; false when there is none. Only a few unclosed brackets
// are tried from each point, so that the search stays linear.
bool find_group(Rng& rng, std::string_view text, char opening, std::size_t& start,
                std::size_t& end) {
  if (text.empty()) return false;
  for (const std::size_t from : {rng.below(text.size()), std::size_t{0}}) {
    int tries = 4;
    for (std::size_t i = from; i < text.size() && tries > 0; ++i) {
      if (opening == 0 ? is_open(text[i]) : text[i] == opening) {
        const std::size_t close = group_end(text, i);
        if (close == std::string_view::npos) {
          --tries;
          continue;
        }
        start = i;
        end = close;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

Mutator::Mutator(std::uint64_t seed, std::span<const std::string_view> dictionary,
                 std::span<const std::string> seeds, std::size_t max_bytes)
    : rng_(seed), max_bytes_(max_bytes) {
  // A set, so the order (and with it every later choice) does not depend on
  // the order the seeds were read in.
  std::set<std::string> words;
  for (const std::string& text : seeds) collect_words(text, words);
  for (const std::string_view word : dictionary) words.emplace(word);
  words_.assign(words.begin(), words.end());
}

std::size_t Mutator::length(std::size_t most) {
  if (most == 0) return 0;
  // Short slices most of the time; now and then anything up to `most`.
  const std::size_t cap = rng_.one_in(8) ? most : std::min<std::size_t>(most, 16);
  return 1 + rng_.below(cap);
}

std::string Mutator::mutate(const std::string& parent, const std::string& other) {
  std::string data = parent;
  const std::size_t count = 1 + rng_.below(rng_.one_in(4) ? 5 : 2);
  for (std::size_t i = 0; i < count; ++i) mutate_once(data, other);
  if (data.size() > max_bytes_) data.resize(max_bytes_);
  return data;
}

void Mutator::mutate_once(std::string& data, const std::string& other) {
  switch (rng_.below(15)) {
    case 0: flip_bit(data); break;
    case 1: set_byte(data); break;
    case 2: insert_bytes(data); break;
    case 3: erase_range(data); break;
    case 4: splice(data, other); break;
    case 5: insert_from(data, other); break;
    case 6:
    case 7: insert_word(data); break;
    case 8: replace_word(data); break;
    case 9: replace_number(data); break;
    case 10: duplicate_slice(data); break;
    case 11: duplicate_group(data); break;
    case 12: erase_group(data); break;
    case 13: replace_group(data, other); break;
    default: swap_slices(data); break;
  }
}

void Mutator::flip_bit(std::string& data) {
  if (data.empty()) return insert_bytes(data);
  data[rng_.below(data.size())] ^= static_cast<char>(1u << rng_.below(8));
}

void Mutator::set_byte(std::string& data) {
  if (data.empty()) return insert_bytes(data);
  const char byte = rng_.one_in(2) ? kInterestingBytes[rng_.below(std::size(kInterestingBytes))]
                                   : static_cast<char>(rng_.below(256));
  data[rng_.below(data.size())] = byte;
}

void Mutator::insert_bytes(std::string& data) {
  const std::size_t at = position(data);
  const std::size_t n = 1 + rng_.below(8);
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) {
    bytes += rng_.one_in(2) ? kInterestingBytes[rng_.below(std::size(kInterestingBytes))]
                            : static_cast<char>(rng_.below(256));
  }
  data.insert(at, bytes);
}

void Mutator::erase_range(std::string& data) {
  if (data.empty()) return;
  const std::size_t at = rng_.below(data.size());
  data.erase(at, length(data.size() - at));
}

void Mutator::splice(std::string& data, const std::string& other) {
  // The head of one input and the tail of the other.
  const std::size_t cut = position(data);
  const std::size_t from = rng_.below(other.size() + 1);
  data.resize(cut);
  data.append(other, from);
}

void Mutator::insert_from(std::string& data, const std::string& other) {
  if (other.empty()) return;
  const std::size_t from = rng_.below(other.size());
  data.insert(position(data), other, from, length(other.size() - from));
}

void Mutator::insert_word(std::string& data) {
  if (words_.empty()) return;
  const std::string& word = words_[rng_.below(words_.size())];
  // Mostly where a token may start, so that the word stays a word.
  std::size_t at = position(data);
  if (!rng_.one_in(4)) {
    while (at < data.size() && is_word_byte(data[at])) ++at;
  }
  const char* pad = rng_.one_in(2) ? " " : "";
  data.insert(at, std::string(pad) + word + pad);
}

void Mutator::replace_word(std::string& data) {
  if (data.empty() || words_.empty()) return;
  std::size_t at = rng_.below(data.size());
  while (at < data.size() && !is_word_byte(data[at])) ++at;
  if (at == data.size()) return insert_word(data);
  std::size_t start = at;
  while (start > 0 && is_word_byte(data[start - 1])) --start;
  std::size_t end = at;
  while (end < data.size() && is_word_byte(data[end])) ++end;
  data.replace(start, end - start, words_[rng_.below(words_.size())]);
}

void Mutator::replace_number(std::string& data) {
  const std::string_view number = kInterestingNumbers[rng_.below(std::size(kInterestingNumbers))];
  // The first digit run at or after a random point; else an insertion.
  std::size_t at = data.empty() ? 0 : rng_.below(data.size());
  while (at < data.size() && !(data[at] >= '0' && data[at] <= '9')) ++at;
  if (at == data.size()) {
    data.insert(position(data), number);
    return;
  }
  std::size_t start = at;
  while (start > 0 && is_number_byte(data[start - 1])) --start;
  std::size_t end = at;
  while (end < data.size() && is_number_byte(data[end])) ++end;
  data.replace(start, end - start, number);
}

void Mutator::duplicate_slice(std::string& data) {
  // A slice copied in place several times over: an opening bracket or a
  // product becomes a deep nest or a long chain.
  if (data.empty()) return;
  const std::size_t start = rng_.below(data.size());
  const std::size_t n = length(data.size() - start);
  const std::string slice = data.substr(start, n);
  // Now and then as many copies as the size cap allows: deep nesting.
  const std::size_t copies =
      rng_.one_in(16) ? max_bytes_ / n : 1 + rng_.below(rng_.one_in(4) ? 200 : 8);
  std::string repeated;
  for (std::size_t i = 0; i < copies && repeated.size() < max_bytes_; ++i) repeated += slice;
  data.insert(start + n, repeated);
}

void Mutator::swap_slices(std::string& data) {
  if (data.size() < 2) return;
  const std::size_t a = rng_.below(data.size());
  const std::size_t b = rng_.below(data.size());
  const std::size_t first = std::min(a, b);
  const std::size_t second = std::max(a, b);
  const std::size_t n = std::min(length(data.size() - second), second - first);
  if (n == 0) return;
  const std::string left = data.substr(first, n);
  const std::string right = data.substr(second, n);
  data.replace(second, n, left);
  data.replace(first, n, right);
}

void Mutator::duplicate_group(std::string& data) {
  std::size_t start = 0;
  std::size_t end = 0;
  if (!find_group(rng_, data, 0, start, end)) return duplicate_slice(data);
  // The copy follows the separator after the group when there is one (a
  // list element, a statement), else a comma.
  std::size_t after = end + 1;
  while (after < data.size() && (data[after] == ' ' || data[after] == '\n')) ++after;
  const std::string group = data.substr(start, end - start + 1);
  if (after < data.size() && (data[after] == ',' || data[after] == ';')) {
    data.insert(after + 1, group + data[after]);
  } else {
    data.insert(end + 1, "," + group);
  }
}

void Mutator::erase_group(std::string& data) {
  std::size_t start = 0;
  std::size_t end = 0;
  if (!find_group(rng_, data, 0, start, end)) return erase_range(data);
  // The separator before the group goes with it when there is one.
  if (start > 0 && (data[start - 1] == ',' || data[start - 1] == ';') && rng_.one_in(2)) --start;
  data.erase(start, end - start + 1);
}

void Mutator::replace_group(std::string& data, const std::string& other) {
  std::size_t start = 0;
  std::size_t end = 0;
  if (!find_group(rng_, data, 0, start, end)) return splice(data, other);
  std::size_t from = 0;
  std::size_t to = 0;
  if (!find_group(rng_, other, data[start], from, to)) return;
  data.replace(start, end - start + 1, other, from, to - from + 1);
}

}  // namespace zentar::fuzz
