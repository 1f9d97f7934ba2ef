#include "core/reserve.hpp"

#include <fmt/format.h>

namespace zentar::core {

Diagnostic reserve_failure(std::size_t count, std::string_view what) {
  return new_error_diagnostic("ZT0001",
                              fmt::format("cannot reserve storage for {} {}", count, what));
}

Expected<void> try_reserve(std::string& s, std::size_t count, std::string_view what) {
  if (count > s.max_size()) return std::unexpected(reserve_failure(count, what));
  try {
    s.reserve(count);
  } catch (const std::bad_alloc&) {
    return std::unexpected(reserve_failure(count, what));
  } catch (const std::length_error&) {
    return std::unexpected(reserve_failure(count, what));
  }
  return {};
}

}  // namespace zentar::core
