#include "compiler/hierarchy/connection_sets.hpp"

#include <fmt/format.h>

namespace zentar::compiler {

std::string ConnectionSetError::text() const {
  switch (kind) {
    case Kind::TooFewMembers:
      // The word stays uninflected whatever the count.
      return fmt::format("connection fragment has {} members; at least two are required", required);
    case Kind::RepeatedMember:
      return "connection fragment repeats a member";
    case Kind::LimitExceeded:
      return fmt::format("{} requires {}, exceeding the {} limit", label, required, limit);
    case Kind::Overflow:
      return fmt::format("{} overflows usize", label);
    case Kind::ReservationFailed:
      return fmt::format("cannot reserve {}", label);
  }
  return {};
}

std::size_t find_connection_root(std::vector<std::size_t>& parents, std::size_t index) {
  std::size_t root = index;
  while (parents[root] != root) root = parents[root];
  while (parents[index] != root) {
    const std::size_t next = parents[index];
    parents[index] = root;
    index = next;
  }
  return root;
}

std::size_t union_connection_roots(std::vector<std::size_t>& parents,
                                   std::vector<std::size_t>& sizes, std::size_t a, std::size_t b) {
  std::size_t kept = find_connection_root(parents, a);
  std::size_t other = find_connection_root(parents, b);
  if (kept == other) return kept;
  if (sizes[kept] < sizes[other] || (sizes[kept] == sizes[other] && other < kept)) {
    std::swap(kept, other);
  }
  parents[other] = kept;
  sizes[kept] += sizes[other];
  return kept;
}

}  // namespace zentar::compiler
