#pragma once
// Connection sets: the endpoints that connection statements join, directly
// or through a chain of statements, grouped into canonical sets. One generic
// normalization over any totally ordered endpoint identity, so every caller
// (whatever identity it uses for endpoints) gets the same sets for the same
// connections, whatever the order of statements or of members inside them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <new>
#include <numeric>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/checked.hpp"
#include "core/reserve.hpp"

namespace zentar::compiler {

// The caller's bounds on one normalization.
struct ConnectionSetLimits {
  std::uint64_t fragments = 0;
  std::uint64_t memberships = 0;
  std::uint64_t endpoints = 0;
  std::uint64_t sets = 0;
  std::uint64_t fragment_members = 0;
  std::uint64_t set_members = 0;
  friend bool operator==(const ConnectionSetLimits&, const ConnectionSetLimits&) = default;
};

// Why a fragment or a normalization was refused; `text()` is its message.
struct ConnectionSetError {
  enum class Kind : std::uint8_t {
    TooFewMembers,
    RepeatedMember,
    LimitExceeded,
    Overflow,
    ReservationFailed
  };
  Kind kind = Kind::LimitExceeded;
  std::string_view label;  // the bounded or reserved thing (static text)
  std::uint64_t required = 0;
  std::uint64_t limit = 0;

  static ConnectionSetError too_few_members(std::uint64_t count) {
    return {Kind::TooFewMembers, {}, count, 0};
  }
  static ConnectionSetError repeated_member() { return {Kind::RepeatedMember, {}, 0, 0}; }
  static ConnectionSetError limit_exceeded(std::uint64_t required, std::uint64_t limit,
                                           std::string_view label) {
    return {Kind::LimitExceeded, label, required, limit};
  }
  static ConnectionSetError overflow(std::string_view label) {
    return {Kind::Overflow, label, 0, 0};
  }
  static ConnectionSetError reservation_failed(std::string_view label) {
    return {Kind::ReservationFailed, label, 0, 0};
  }

  std::string text() const;
  friend bool operator==(const ConnectionSetError&, const ConnectionSetError&) = default;
};

template <class T>
using ConnectionSetResult = std::expected<T, ConnectionSetError>;

template <class Id>
struct NormalizedConnectionSets {
  // Each set's distinct endpoints, ascending; the sets ordered by their
  // member lists, which for disjoint sets is the order of smallest members.
  std::vector<std::vector<Id>> sets;
  // For each fragment, in input order, the index of its set.
  std::vector<std::size_t> fragment_sets;
};

// Disjoint-set forest steps over endpoint indices. The root of `index`, every
// parent on the way set to it.
std::size_t find_connection_root(std::vector<std::size_t>& parents, std::size_t index);
// Unites the sets of `a` and `b`: the larger set keeps its root, on equal
// sizes the smaller root index. Returns the root of the merged set.
std::size_t union_connection_roots(std::vector<std::size_t>& parents,
                                   std::vector<std::size_t>& sizes, std::size_t a, std::size_t b);

// One statement's members, in source order, as a fragment: sorted ascending,
// at least two, none repeated.
template <class Id>
ConnectionSetResult<std::vector<Id>> normalize_connection_fragment(
    std::vector<Id> members, const ConnectionSetLimits& limits) {
  if (members.size() > limits.fragment_members) {
    // The member that would have gone past the bound.
    return std::unexpected(
        ConnectionSetError::limit_exceeded(limits.fragment_members + 1, limits.fragment_members,
                                           "members in one connection fragment"));
  }
  if (members.size() < 2) {
    return std::unexpected(ConnectionSetError::too_few_members(members.size()));
  }
  std::sort(members.begin(), members.end());
  if (std::adjacent_find(members.begin(), members.end()) != members.end()) {
    return std::unexpected(ConnectionSetError::repeated_member());
  }
  return members;
}

// The connection sets of normalized fragments, with the set of each fragment.
template <class Id>
ConnectionSetResult<NormalizedConnectionSets<Id>> normalize_connection_sets(
    std::span<const std::vector<Id>> fragments, const ConnectionSetLimits& limits) {
  using Error = ConnectionSetError;
  NormalizedConnectionSets<Id> result;
  if (fragments.empty()) return result;
  if (fragments.size() > limits.fragments) {
    return std::unexpected(
        Error::limit_exceeded(fragments.size(), limits.fragments, "connection fragments"));
  }
  std::uint64_t memberships = 0;
  for (const std::vector<Id>& fragment : fragments) {
    const auto sum = core::checked_add<std::uint64_t>(memberships, fragment.size());
    if (!sum) return std::unexpected(Error::overflow("connection fragment memberships"));
    memberships = *sum;
  }
  if (memberships > limits.memberships) {
    return std::unexpected(
        Error::limit_exceeded(memberships, limits.memberships, "connection fragment memberships"));
  }

  // Endpoints are referred to by address: the fragments outlive this call,
  // and identities may be large.
  std::vector<const Id*> endpoints;
  if (!core::try_reserve(endpoints, memberships, "connection endpoint identities")) {
    return std::unexpected(Error::reservation_failed("connection endpoint identities"));
  }
  for (const std::vector<Id>& fragment : fragments) {
    for (const Id& endpoint : fragment) endpoints.push_back(&endpoint);
  }
  const auto less = [](const Id* a, const Id* b) { return *a < *b; };
  std::sort(endpoints.begin(), endpoints.end(), less);
  endpoints.erase(std::unique(endpoints.begin(), endpoints.end(),
                              [](const Id* a, const Id* b) { return *a == *b; }),
                  endpoints.end());
  if (endpoints.size() > limits.endpoints) {
    return std::unexpected(
        Error::limit_exceeded(endpoints.size(), limits.endpoints, "distinct connection endpoints"));
  }
  const auto index_of = [&](const Id& endpoint) {
    return static_cast<std::size_t>(
        std::lower_bound(endpoints.begin(), endpoints.end(), &endpoint, less) - endpoints.begin());
  };

  std::vector<std::size_t> parents;
  std::vector<std::size_t> sizes;
  if (!core::try_reserve(parents, endpoints.size(), "connection-set parents")) {
    return std::unexpected(Error::reservation_failed("connection-set parents"));
  }
  if (!core::try_reserve(sizes, endpoints.size(), "connection-set sizes")) {
    return std::unexpected(Error::reservation_failed("connection-set sizes"));
  }
  parents.resize(endpoints.size());
  std::iota(parents.begin(), parents.end(), std::size_t{0});
  sizes.assign(endpoints.size(), 1);
  for (const std::vector<Id>& fragment : fragments) {
    const std::size_t first = index_of(fragment.front());
    for (std::size_t i = 1; i < fragment.size(); ++i) {
      union_connection_roots(parents, sizes, first, index_of(fragment[i]));
    }
  }

  std::vector<std::pair<std::size_t, std::size_t>> by_root;
  if (!core::try_reserve(by_root, endpoints.size(), "normalized endpoint memberships")) {
    return std::unexpected(Error::reservation_failed("normalized endpoint memberships"));
  }
  for (std::size_t k = 0; k < endpoints.size(); ++k) {
    by_root.emplace_back(find_connection_root(parents, k), k);
  }
  std::sort(by_root.begin(), by_root.end());

  // Each run of one root is a set; its indices ascend, and so its members.
  std::size_t set_count = 0;
  for (std::size_t i = 0; i < by_root.size(); ++i) {
    if (i == 0 || by_root[i].first != by_root[i - 1].first) ++set_count;
  }
  std::vector<std::pair<std::size_t, std::vector<Id>>> sets;
  if (!core::try_reserve(sets, set_count, "normalized connection sets")) {
    return std::unexpected(Error::reservation_failed("normalized connection sets"));
  }
  for (std::size_t begin = 0; begin < by_root.size();) {
    std::size_t end = begin;
    while (end < by_root.size() && by_root[end].first == by_root[begin].first) ++end;
    if (end - begin > limits.set_members) {
      return std::unexpected(Error::limit_exceeded(end - begin, limits.set_members,
                                                   "members in one normalized connection set"));
    }
    std::vector<Id> members;
    if (!core::try_reserve(members, end - begin, "canonical connection-set members")) {
      return std::unexpected(Error::reservation_failed("canonical connection-set members"));
    }
    try {
      for (std::size_t i = begin; i < end; ++i) members.push_back(*endpoints[by_root[i].second]);
    } catch (const std::bad_alloc&) {
      // Copying an identity may itself allocate.
      return std::unexpected(Error::reservation_failed("canonical connection-set members"));
    }
    sets.emplace_back(by_root[begin].first, std::move(members));
    begin = end;
  }
  if (sets.size() > limits.sets) {
    return std::unexpected(
        Error::limit_exceeded(sets.size(), limits.sets, "normalized connection sets"));
  }
  std::sort(sets.begin(), sets.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });

  std::vector<std::pair<std::size_t, std::size_t>> root_to_set;
  if (!core::try_reserve(root_to_set, sets.size(), "connection root-to-set witness")) {
    return std::unexpected(Error::reservation_failed("connection root-to-set witness"));
  }
  for (std::size_t i = 0; i < sets.size(); ++i) root_to_set.emplace_back(sets[i].first, i);
  std::sort(root_to_set.begin(), root_to_set.end());

  if (!core::try_reserve(result.sets, sets.size(), "canonical connection sets")) {
    return std::unexpected(Error::reservation_failed("canonical connection sets"));
  }
  for (auto& set : sets) result.sets.push_back(std::move(set.second));
  if (!core::try_reserve(result.fragment_sets, fragments.size(), "fragment-to-set witness")) {
    return std::unexpected(Error::reservation_failed("fragment-to-set witness"));
  }
  for (const std::vector<Id>& fragment : fragments) {
    const std::size_t root = find_connection_root(parents, index_of(fragment.front()));
    const auto found = std::lower_bound(root_to_set.begin(), root_to_set.end(),
                                        std::pair<std::size_t, std::size_t>{root, 0});
    result.fragment_sets.push_back(found->second);
  }
  return result;
}

}  // namespace zentar::compiler
