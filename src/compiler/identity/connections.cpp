#include "compiler/identity/connections.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <numeric>
#include <stdexcept>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/primitives.hpp"
#include "core/checked.hpp"
#include "lang/ast/port.hpp"

namespace zentar::compiler {

namespace {

// Caps of the merge whatever the encoding limits allow.
constexpr std::uint64_t kFragmentCap = 1'000'000;
constexpr std::uint64_t kMembershipCap = 4'000'000;
constexpr std::uint64_t kMembersCap = 65'536;

constexpr std::uint8_t kConservingKindByte = 2;

using SetError = std::unexpected<ConnectionSetError>;

SetError limit_error(std::string_view what, std::uint64_t count, std::uint64_t limit) {
  return SetError(ConnectionSetError{ConnectionSetError::Kind::Limit, what, count, limit});
}
SetError overflow_error(std::string_view what) {
  return SetError(ConnectionSetError{ConnectionSetError::Kind::Overflow, what, 0, 0});
}
SetError reserve_error(std::string_view what) {
  return SetError(ConnectionSetError{ConnectionSetError::Kind::Reserve, what, 0, 0});
}

// Reserves `count` elements, or reports the storage by its label.
template <class T>
bool reserved(std::vector<T>& list, std::size_t count) {
  try {
    list.reserve(count);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// Disjoint-set forest over endpoint indices: union by size, ties keep the
// smaller index as root, full path compression.
class ConnectionForest {
 public:
  std::size_t find(std::size_t index) {
    std::size_t root = index;
    while (parents_[root] != root) root = parents_[root];
    while (parents_[index] != root) {
      const std::size_t next = parents_[index];
      parents_[index] = root;
      index = next;
    }
    return root;
  }

  void unite(std::size_t a, std::size_t b) {
    std::size_t ra = find(a);
    std::size_t rb = find(b);
    if (ra == rb) return;
    if (sizes_[ra] < sizes_[rb] || (sizes_[ra] == sizes_[rb] && rb < ra)) std::swap(ra, rb);
    parents_[rb] = ra;
    sizes_[ra] += sizes_[rb];
  }

  std::vector<std::size_t> parents_;
  std::vector<std::size_t> sizes_;
};

}  // namespace

ConnectionSetLimits connection_set_limits(const CanonicalEncodingLimits& limits) {
  const std::uint64_t fragments = std::min(limits.members_per_container, kFragmentCap);
  const auto product =
      core::checked_mul(limits.members_per_container, limits.members_per_connection);
  const std::uint64_t memberships = product ? std::min(*product, kMembershipCap) : kMembershipCap;
  const std::uint64_t members = std::min(limits.members_per_connection, kMembersCap);
  return ConnectionSetLimits{fragments, memberships, memberships, fragments, members, members};
}

std::string ConnectionSetError::text() const {
  switch (kind) {
    case Kind::TooFewMembers:
      return fmt::format("connection fragment has {} members; at least two are required", count);
    case Kind::RepeatedMember:
      return "connection fragment repeats a member";
    case Kind::Limit:
      return fmt::format("{} requires {}, exceeding the {} limit", what, count, limit);
    case Kind::Overflow:
      return fmt::format("{} overflows usize", what);
    case Kind::Reserve:
      return fmt::format("cannot reserve {}", what);
  }
  return {};
}

std::expected<ConnectionFragment, ConnectionSetError> normalize_connection_fragment(
    std::vector<CanonicalRecord> endpoints, const ConnectionSetLimits& limits) {
  if (endpoints.size() > limits.fragment_members) {
    return limit_error("members in one connection fragment", limits.fragment_members + 1,
                       limits.fragment_members);
  }
  if (endpoints.size() < 2) {
    return SetError(
        ConnectionSetError{ConnectionSetError::Kind::TooFewMembers, {}, endpoints.size(), 0});
  }
  std::sort(endpoints.begin(), endpoints.end());
  if (std::adjacent_find(endpoints.begin(), endpoints.end()) != endpoints.end()) {
    return SetError(ConnectionSetError{ConnectionSetError::Kind::RepeatedMember, {}, 0, 0});
  }
  return endpoints;
}

std::expected<NormalizedConnectionSets, ConnectionSetError> normalize_connection_sets(
    std::span<const ConnectionFragment> fragments, const ConnectionSetLimits& limits) {
  NormalizedConnectionSets result;
  if (fragments.empty()) return result;
  if (fragments.size() > limits.fragments) {
    return limit_error("connection fragments", fragments.size(), limits.fragments);
  }
  std::uint64_t memberships = 0;
  for (const ConnectionFragment& fragment : fragments) {
    const auto sum = core::checked_add<std::uint64_t>(memberships, fragment.size());
    if (!sum) return overflow_error("connection fragment memberships");
    memberships = *sum;
  }
  if (memberships > limits.memberships) {
    return limit_error("connection fragment memberships", memberships, limits.memberships);
  }

  // Endpoints are referred to by address: the fragments outlive this call.
  std::vector<const CanonicalRecord*> endpoints;
  if (!reserved(endpoints, memberships)) return reserve_error("connection endpoint identities");
  for (const ConnectionFragment& fragment : fragments) {
    for (const CanonicalRecord& endpoint : fragment) endpoints.push_back(&endpoint);
  }
  const auto less = [](const CanonicalRecord* a, const CanonicalRecord* b) { return *a < *b; };
  std::sort(endpoints.begin(), endpoints.end(), less);
  endpoints.erase(
      std::unique(endpoints.begin(), endpoints.end(),
                  [](const CanonicalRecord* a, const CanonicalRecord* b) { return *a == *b; }),
      endpoints.end());
  if (endpoints.size() > limits.endpoints) {
    return limit_error("distinct connection endpoints", endpoints.size(), limits.endpoints);
  }
  auto index_of = [&](const CanonicalRecord& endpoint) {
    return static_cast<std::size_t>(
        std::lower_bound(endpoints.begin(), endpoints.end(), &endpoint, less) - endpoints.begin());
  };

  ConnectionForest forest;
  if (!reserved(forest.parents_, endpoints.size())) return reserve_error("connection-set parents");
  if (!reserved(forest.sizes_, endpoints.size())) return reserve_error("connection-set sizes");
  forest.parents_.resize(endpoints.size());
  std::iota(forest.parents_.begin(), forest.parents_.end(), std::size_t{0});
  forest.sizes_.assign(endpoints.size(), 1);
  for (const ConnectionFragment& fragment : fragments) {
    const std::size_t first = index_of(fragment.front());
    for (std::size_t i = 1; i < fragment.size(); ++i) forest.unite(first, index_of(fragment[i]));
  }

  std::vector<std::pair<std::size_t, std::size_t>> memberships_by_root;
  if (!reserved(memberships_by_root, endpoints.size())) {
    return reserve_error("normalized endpoint memberships");
  }
  for (std::size_t k = 0; k < endpoints.size(); ++k) {
    memberships_by_root.emplace_back(forest.find(k), k);
  }
  std::sort(memberships_by_root.begin(), memberships_by_root.end());

  // Runs of one root become sets; each run lists its endpoints ascending.
  std::vector<std::pair<std::size_t, std::vector<CanonicalRecord>>> sets;
  for (std::size_t begin = 0; begin < memberships_by_root.size();) {
    std::size_t end = begin;
    while (end < memberships_by_root.size() &&
           memberships_by_root[end].first == memberships_by_root[begin].first) {
      ++end;
    }
    if (end - begin > limits.set_members) {
      return limit_error("members in one normalized connection set", end - begin,
                         limits.set_members);
    }
    std::vector<CanonicalRecord> members;
    if (!reserved(members, end - begin) || !reserved(sets, sets.size() + 1)) {
      return reserve_error("canonical connection sets");
    }
    try {
      for (std::size_t i = begin; i < end; ++i) {
        members.push_back(*endpoints[memberships_by_root[i].second]);
      }
    } catch (const std::bad_alloc&) {
      return reserve_error("canonical connection sets");
    }
    sets.emplace_back(memberships_by_root[begin].first, std::move(members));
    begin = end;
  }
  if (sets.size() > limits.sets) {
    return limit_error("normalized connection sets", sets.size(), limits.sets);
  }
  // Disjoint sets: ordering by member lists is ordering by smallest member.
  std::sort(sets.begin(), sets.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });

  std::vector<std::pair<std::size_t, std::size_t>> root_to_set;
  if (!reserved(root_to_set, sets.size())) return reserve_error("connection root-to-set witness");
  for (std::size_t i = 0; i < sets.size(); ++i) root_to_set.emplace_back(sets[i].first, i);
  std::sort(root_to_set.begin(), root_to_set.end());

  if (!reserved(result.sets, sets.size())) return reserve_error("canonical connection sets");
  for (auto& set : sets) result.sets.push_back(std::move(set.second));
  if (!reserved(result.fragment_sets, fragments.size())) {
    return reserve_error("fragment-to-set witness");
  }
  for (const ConnectionFragment& fragment : fragments) {
    const std::size_t root = forest.find(index_of(fragment.front()));
    const auto found = std::lower_bound(root_to_set.begin(), root_to_set.end(),
                                        std::pair<std::size_t, std::size_t>{root, 0});
    result.fragment_sets.push_back(found->second);
  }
  return result;
}

core::Diagnostic connection_set_error(std::string_view verb, const ConnectionSetError& error) {
  return source_identity_error(
      fmt::format("cannot {} conserving source connection sets: {}", verb, error.text()));
}

core::Expected<std::vector<CanonicalRecord>> encode_sorted_expressions(
    std::span<const lang::AstExpression> expressions, SourceIdentityEncoder& encoder) {
  std::vector<CanonicalRecord> records;
  ZT_TRY_VOID(reserve_canonical_records(records, expressions.size()));
  for (const lang::AstExpression& expression : expressions) {
    ZT_TRY_VOID(push_canonical_record(encoder, records, [&](CanonicalSourceBuffer& buffer) {
      return expression_source_identity(buffer, expression, encoder, 0);
    }));
  }
  sort_canonical_records(records);
  return records;
}

core::Expected<ConnectionFragment> encode_conserving_fragment(const lang::AstConnection& connection,
                                                              SourceIdentityEncoder& encoder,
                                                              const ConnectionSetLimits& limits) {
  ZT_TRY_VOID(check_member_count(encoder, connection.endpoints.size(), "Connection"));
  std::vector<CanonicalRecord> endpoints =
      ZT_TRY(encode_sorted_expressions(connection.endpoints, encoder));
  auto fragment = normalize_connection_fragment(std::move(endpoints), limits);
  if (!fragment) return std::unexpected(connection_set_error("encode", fragment.error()));
  return std::move(*fragment);
}

core::Expected<CanonicalRecord> encode_connection_set(std::uint16_t kind,
                                                      std::span<const CanonicalRecord> endpoints,
                                                      std::uint64_t byte_limit) {
  CanonicalSourceBuffer buffer(byte_limit);
  ZT_TRY_VOID(append_canonical_u16(buffer, kind));
  ZT_TRY_VOID(write_canonical_field(
      buffer, 1, [&] { return append_canonical_u8(buffer, kConservingKindByte); }));
  ZT_TRY_VOID(write_canonical_field(buffer, 2,
                                    [&] { return encode_canonical_records(buffer, endpoints); }));
  return finish_canonical_source(std::move(buffer));
}

EncodeResult encode_boundary_connection(CanonicalSourceBuffer& buffer,
                                        const lang::AstBoundaryConnection& connection,
                                        SourceIdentityEncoder& encoder) {
  ZT_TRY_VOID(
      check_member_count(encoder, connection.endpoints.size(), "boundary-family Connection"));
  const auto binder = [&]() -> EncodeResult {
    if (!connection.binder) return append_canonical_u8(buffer, 0);
    ZT_TRY_VOID(append_canonical_u8(buffer, 1));
    return encode_index_binder(buffer, *connection.binder, encoder);
  };
  ZT_TRY_VOID(write_canonical_field(buffer, 1, binder));
  std::vector<CanonicalRecord> endpoints;
  ZT_TRY_VOID(reserve_canonical_records(endpoints, connection.endpoints.size()));
  for (const lang::AstBoundaryEndpoint& endpoint : connection.endpoints) {
    const auto record_of = [&](CanonicalSourceBuffer& record) -> EncodeResult {
      const auto port = [&] { return write_source_path(record, encoder, endpoint.port); };
      ZT_TRY_VOID(write_canonical_field(record, 1, port));
      if (!endpoint.selector) return {};
      return write_canonical_field(
          record, 2, [&] { return encode_port_selector(record, *endpoint.selector, encoder); });
    };
    ZT_TRY_VOID(push_canonical_record(encoder, endpoints, record_of));
  }
  sort_canonical_records(endpoints);
  return write_canonical_field(buffer, 2,
                               [&] { return encode_canonical_records(buffer, endpoints); });
}

bool is_normalizable_connection(const lang::AstConnection& connection) {
  return connection.kind == lang::AstConnectionKind::Conserving && !connection.binder;
}

core::Expected<std::vector<CanonicalRecord>> encode_indexed_members_with_connection_sets(
    std::size_t member_count, SourceIdentityEncoder& encoder,
    const std::function<const lang::AstConnection*(std::size_t)>& connection_of,
    const std::function<core::Expected<CanonicalRecord>(std::size_t, SourceIdentityEncoder&)>&
        encode_member,
    std::uint16_t kind) {
  const ConnectionSetLimits limits = connection_set_limits(encoder.limits);
  auto normalizable = [&](std::size_t i) -> const lang::AstConnection* {
    const lang::AstConnection* connection = connection_of(i);
    return connection != nullptr && is_normalizable_connection(*connection) ? connection : nullptr;
  };

  // Every count is checked before any endpoint is encoded or list reserved.
  std::uint64_t fragment_count = 0;
  std::uint64_t memberships = 0;
  for (std::size_t i = 0; i < member_count; ++i) {
    const lang::AstConnection* connection = normalizable(i);
    if (connection == nullptr) continue;
    const std::uint64_t ports = connection->endpoints.size();
    ZT_TRY_VOID(check_member_count(encoder, ports, "Connection"));
    if (ports > limits.fragment_members) {
      return std::unexpected(connection_set_error(
          "preflight",
          limit_error("members in one connection fragment", ports, limits.fragment_members)
              .error()));
    }
    const auto fragments = core::checked_add<std::uint64_t>(fragment_count, 1);
    if (!fragments) {
      return std::unexpected(
          connection_set_error("preflight", overflow_error("connection fragments").error()));
    }
    const auto members = core::checked_add(memberships, ports);
    if (!members) {
      return std::unexpected(connection_set_error(
          "preflight", overflow_error("connection fragment memberships").error()));
    }
    fragment_count = *fragments;
    memberships = *members;
  }
  if (fragment_count > limits.fragments) {
    return std::unexpected(connection_set_error(
        "preflight",
        limit_error("connection fragments", fragment_count, limits.fragments).error()));
  }
  if (memberships > limits.memberships) {
    return std::unexpected(connection_set_error(
        "preflight",
        limit_error("connection fragment memberships", memberships, limits.memberships).error()));
  }

  std::vector<CanonicalRecord> records;
  ZT_TRY_VOID(reserve_canonical_records(records, member_count));
  std::vector<ConnectionFragment> fragments;
  if (!reserved(fragments, fragment_count)) {
    return std::unexpected(source_identity_error("cannot reserve conserving connection fragments"));
  }
  for (std::size_t i = 0; i < member_count; ++i) {
    if (const lang::AstConnection* connection = normalizable(i)) {
      fragments.push_back(ZT_TRY(encode_conserving_fragment(*connection, encoder, limits)));
      continue;
    }
    CanonicalRecord record = ZT_TRY(encode_member(i, encoder));
    ZT_TRY_VOID(charge_intermediate_bytes(encoder, record.size()));
    ZT_TRY_VOID(append_canonical_record(records, std::move(record)));
  }

  auto sets = normalize_connection_sets(fragments, limits);
  if (!sets) return std::unexpected(connection_set_error("normalize", sets.error()));
  for (const std::vector<CanonicalRecord>& set : sets->sets) {
    CanonicalRecord record =
        ZT_TRY(encode_connection_set(kind, set, encoder.limits.encoding_bytes));
    ZT_TRY_VOID(charge_intermediate_bytes(encoder, record.size()));
    ZT_TRY_VOID(append_canonical_record(records, std::move(record)));
  }
  sort_canonical_records(records);
  return records;
}

}  // namespace zentar::compiler
