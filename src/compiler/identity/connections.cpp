#include "compiler/identity/connections.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "compiler/identity/expressions.hpp"
#include "compiler/identity/primitives.hpp"
#include "core/checked.hpp"
#include "core/reserve.hpp"
#include "lang/ast/port.hpp"

namespace zentar::compiler {

namespace {

// Caps of the merge whatever the encoding limits allow.
constexpr std::uint64_t kFragmentCap = 1'000'000;
constexpr std::uint64_t kMembershipCap = 4'000'000;
constexpr std::uint64_t kMembersCap = 65'536;

constexpr std::uint8_t kConservingKindByte = 2;

}  // namespace

ConnectionSetLimits connection_set_limits(const CanonicalEncodingLimits& limits) {
  const std::uint64_t fragments = std::min(limits.members_per_container, kFragmentCap);
  const auto product =
      core::checked_mul(limits.members_per_container, limits.members_per_connection);
  const std::uint64_t memberships = product ? std::min(*product, kMembershipCap) : kMembershipCap;
  const std::uint64_t members = std::min(limits.members_per_connection, kMembersCap);
  return ConnectionSetLimits{fragments, memberships, memberships, fragments, members, members};
}

std::expected<ConnectionFragment, ConnectionSetError> normalize_connection_fragment(
    std::vector<CanonicalRecord> endpoints, const ConnectionSetLimits& limits) {
  return normalize_connection_fragment<CanonicalRecord>(std::move(endpoints), limits);
}

std::expected<NormalizedConnectionSets<CanonicalRecord>, ConnectionSetError>
normalize_connection_sets(std::span<const ConnectionFragment> fragments,
                          const ConnectionSetLimits& limits) {
  return normalize_connection_sets<CanonicalRecord>(fragments, limits);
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
          "preflight", ConnectionSetError::limit_exceeded(ports, limits.fragment_members,
                                                          "members in one connection fragment")));
    }
    const auto fragments = core::checked_add<std::uint64_t>(fragment_count, 1);
    if (!fragments) {
      return std::unexpected(
          connection_set_error("preflight", ConnectionSetError::overflow("connection fragments")));
    }
    const auto members = core::checked_add(memberships, ports);
    if (!members) {
      return std::unexpected(connection_set_error(
          "preflight", ConnectionSetError::overflow("connection fragment memberships")));
    }
    fragment_count = *fragments;
    memberships = *members;
  }
  if (fragment_count > limits.fragments) {
    return std::unexpected(connection_set_error(
        "preflight", ConnectionSetError::limit_exceeded(fragment_count, limits.fragments,
                                                        "connection fragments")));
  }
  if (memberships > limits.memberships) {
    return std::unexpected(connection_set_error(
        "preflight", ConnectionSetError::limit_exceeded(memberships, limits.memberships,
                                                        "connection fragment memberships")));
  }

  std::vector<CanonicalRecord> records;
  ZT_TRY_VOID(reserve_canonical_records(records, member_count));
  std::vector<ConnectionFragment> fragments;
  if (!core::try_reserve(fragments, fragment_count, "conserving connection fragments")) {
    return std::unexpected(source_identity_error("cannot reserve conserving connection fragments"));
  }
  for (std::size_t i = 0; i < member_count; ++i) {
    if (const lang::AstConnection* connection = normalizable(i)) {
      auto conserving_fragment = ZT_TRY(encode_conserving_fragment(*connection, encoder, limits));
      fragments.push_back(std::move(conserving_fragment));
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
