#pragma once
// Fallible reservation for allocations whose size comes from input: a refusal
// becomes a diagnostic instead of an exception.

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/diagnostic.hpp"
#include "core/expected.hpp"

namespace zentar::core {

// The ZT0001 diagnostic for a reservation of `count` `what` that cannot be made.
Diagnostic reserve_failure(std::size_t count, std::string_view what);

template <class T>
Expected<void> try_reserve(std::vector<T>& v, std::size_t count, std::string_view what) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, sizeof(T), &bytes) || count > v.max_size()) {
    return std::unexpected(reserve_failure(count, what));
  }
  try {
    v.reserve(count);
  } catch (const std::bad_alloc&) {
    return std::unexpected(reserve_failure(count, what));
  } catch (const std::length_error&) {
    return std::unexpected(reserve_failure(count, what));
  }
  return {};
}

Expected<void> try_reserve(std::string& s, std::size_t count, std::string_view what);

}  // namespace zentar::core
