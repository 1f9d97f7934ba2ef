#pragma once
// The source identity of Connections. Conserving Connections without a
// binder are fragments of physical junctions: a body's fragments are merged
// into connection sets, one record per set, so regrouping them or reordering
// their Ports leaves the identity unchanged. Also the boundary Connection
// payload and the sorted endpoint list every Connection form writes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "compiler/hierarchy/connection_sets.hpp"
#include "compiler/identity/encoder.hpp"

namespace zentar::lang {
struct AstConnection;
struct AstBoundaryConnection;
struct AstExpression;
}  // namespace zentar::lang

namespace zentar::compiler {

// ---- connection-set normalization ---------------------------------------------

// The six bounds of one body's merge, derived from the encoding limits.
ConnectionSetLimits connection_set_limits(const CanonicalEncodingLimits& limits);

// One fragment: its endpoints in ascending byte order, at least two, none
// repeated.
using ConnectionFragment = std::vector<CanonicalRecord>;

// The generic normalization over encoded endpoints.
std::expected<ConnectionFragment, ConnectionSetError> normalize_connection_fragment(
    std::vector<CanonicalRecord> endpoints, const ConnectionSetLimits& limits);
std::expected<NormalizedConnectionSets<CanonicalRecord>, ConnectionSetError>
normalize_connection_sets(std::span<const ConnectionFragment> fragments,
                          const ConnectionSetLimits& limits);

// "cannot {verb} conserving source connection sets: {error}" (ZT0604).
core::Diagnostic connection_set_error(std::string_view verb, const ConnectionSetError& error);

// ---- records ------------------------------------------------------------------

// Each expression at depth 0 in its own buffer, charged, then sorted.
core::Expected<std::vector<CanonicalRecord>> encode_sorted_expressions(
    std::span<const lang::AstExpression> expressions, SourceIdentityEncoder& encoder);

core::Expected<ConnectionFragment> encode_conserving_fragment(const lang::AstConnection& connection,
                                                              SourceIdentityEncoder& encoder,
                                                              const ConnectionSetLimits& limits);

// Kind, field 1 the conserving kind byte 02, field 2 the set's endpoints.
core::Expected<CanonicalRecord> encode_connection_set(std::uint16_t kind,
                                                      std::span<const CanonicalRecord> endpoints,
                                                      std::uint64_t byte_limit);

// The payload of a boundary Connection record after its kind: field 1 the
// optional binder, field 2 the sorted endpoint records.
EncodeResult encode_boundary_connection(CanonicalSourceBuffer& buffer,
                                        const lang::AstBoundaryConnection& connection,
                                        SourceIdentityEncoder& encoder);

// Whether a plain Connection joins a physical junction that the merge may
// regroup: conserving and without a binder.
bool is_normalizable_connection(const lang::AstConnection& connection);

// The body's records, sorted: every member (by position) through
// `encode_member`, except
// the normalizable Connections, which become one record of `kind` per
// connection set.
core::Expected<std::vector<CanonicalRecord>> encode_indexed_members_with_connection_sets(
    std::size_t member_count, SourceIdentityEncoder& encoder,
    const std::function<const lang::AstConnection*(std::size_t)>& connection_of,
    const std::function<core::Expected<CanonicalRecord>(std::size_t, SourceIdentityEncoder&)>&
        encode_member,
    std::uint16_t kind);

// The same over a body of members of any kind: `connection_of(member)` gives
// a plain Connection or null, `encode_member(member, encoder)` a finished
// record with its kind.
template <class Member, class ConnectionOf, class EncodeMember>
core::Expected<std::vector<CanonicalRecord>> encode_members_with_connection_sets(
    std::span<Member> body, SourceIdentityEncoder& encoder, ConnectionOf&& connection_of,
    EncodeMember&& encode_member, std::uint16_t kind) {
  return encode_indexed_members_with_connection_sets(
      body.size(), encoder,
      [&](std::size_t i) -> const lang::AstConnection* { return connection_of(body[i]); },
      [&](std::size_t i, SourceIdentityEncoder& pass) -> core::Expected<CanonicalRecord> {
        return encode_member(body[i], pass);
      },
      kind);
}

}  // namespace zentar::compiler
