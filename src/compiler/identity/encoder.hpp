#pragma once
// The frame shared by every canonical source encoding: a bounded output
// buffer, length-prefixed strings and record lists, tagged fields with a
// back-patched length, finite binary64 values, the bytewise order of record
// lists, and the limits and running budgets of one encoding pass.
//
// Every failure is a ZT0604 diagnostic without details; a pass stops at the
// first one and the partly written buffer is dropped by the caller.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/paths/paths.hpp"
#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "lang/ast/foundation.hpp"

namespace zentar::compiler {

// One finished record: the owned bytes of a closed buffer.
using CanonicalRecord = std::vector<std::uint8_t>;

// The fifteen bounds of one encoding pass. Named fields only: callers build
// them anew for each pass, and the defaults are what every caller uses.
struct CanonicalEncodingLimits {
  std::uint64_t top_level_declarations = lang::kMaxTopLevelDeclarations;
  std::uint64_t members_per_container = 65'536;
  std::uint64_t total_members = 1'000'000;
  std::uint64_t total_expression_nodes = 1'000'000;
  std::uint64_t expression_depth = 256;
  std::uint64_t equations_per_block = 65'536;
  std::uint64_t members_per_connection = 65'536;
  std::uint64_t bindings_per_declaration = 65'536;
  std::uint64_t members_per_exterior_binding = 65'536;
  std::uint64_t total_boundary_set_memberships = 1'000'000;
  std::uint64_t path_segments = 256;
  std::uint64_t name_bytes = 4'096;
  std::uint64_t total_name_bytes = 67'108'864;
  std::uint64_t encoding_bytes = 134'217'728;
  std::uint64_t intermediate_bytes = 536'870'912;
  friend bool operator==(const CanonicalEncodingLimits&, const CanonicalEncodingLimits&) = default;
};

// The module a direct module alias names: the package form (`package` set)
// when the module lies in another package, the local form otherwise.
struct ResolvedTarget {
  std::optional<std::vector<std::string>> package;
  std::vector<std::string> module;
  friend bool operator==(const ResolvedTarget&, const ResolvedTarget&) = default;
};

using ModuleAliasTable = std::map<std::string, ResolvedTarget, std::less<>>;
// Pure-operator name to its formal names in declaration order.
using OperatorFormalTable = std::map<std::string, std::vector<std::string>, std::less<>>;

// Output of one record (or of a whole unit). Appends never let `bytes` grow
// past `limit`.
struct CanonicalSourceBuffer {
  std::vector<std::uint8_t> bytes;
  std::uint64_t limit = 0;

  explicit CanonicalSourceBuffer(std::uint64_t byte_limit) : limit(byte_limit) {}
};

// The state of one encoding pass, lent to every record encoder. Counters only
// grow; the binder stack is empty between expressions.
struct SourceIdentityEncoder {
  CanonicalEncodingLimits limits;
  std::uint64_t member_count = 0;
  std::uint64_t expression_node_count = 0;
  std::uint64_t name_byte_count = 0;
  std::uint64_t intermediate_byte_count = 0;
  std::uint64_t boundary_set_membership_count = 0;
  ModuleAliasTable module_aliases;
  OperatorFormalTable operator_formals;
  std::vector<std::string> binder_stack;

  explicit SourceIdentityEncoder(CanonicalEncodingLimits pass_limits = {},
                                 ModuleAliasTable aliases = {}, OperatorFormalTable formals = {})
      : limits(pass_limits),
        module_aliases(std::move(aliases)),
        operator_formals(std::move(formals)) {}
};

// What every encoding operation returns.
using EncodeResult = core::Expected<void>;

// The ZT0604 failure of every source-identity operation.
core::Diagnostic source_identity_error(std::string_view message);

// A fresh buffer bounded by the pass's `encoding_bytes`.
CanonicalSourceBuffer new_source_buffer(const SourceIdentityEncoder& encoder);

// Raw bytes; on failure nothing is appended.
EncodeResult append_canonical_bytes(CanonicalSourceBuffer& buffer,
                                    std::span<const std::uint8_t> bytes);
// Fixed-width big-endian integers through append_canonical_bytes.
EncodeResult append_canonical_u8(CanonicalSourceBuffer& buffer, std::uint8_t value);
EncodeResult append_canonical_u16(CanonicalSourceBuffer& buffer, std::uint16_t value);
EncodeResult append_canonical_u32(CanonicalSourceBuffer& buffer, std::uint32_t value);
EncodeResult append_canonical_u64(CanonicalSourceBuffer& buffer, std::uint64_t value);

// 32-bit length, then the bytes.
EncodeResult encode_canonical_string(CanonicalSourceBuffer& buffer, std::string_view bytes);
// 32-bit count, then per record its 32-bit length and bytes, in list order.
EncodeResult encode_canonical_records(CanonicalSourceBuffer& buffer,
                                      std::span<const CanonicalRecord> records);
// Big-endian IEEE bits; -0.0 is written as +0.0; NaN and infinities refused.
EncodeResult encode_canonical_f64(CanonicalSourceBuffer& buffer, double value);

// The two halves of a tagged field: the tag and a 4-byte placeholder, then
// the payload's length patched into it. Callers use write_canonical_field.
core::Expected<std::size_t> begin_canonical_field(CanonicalSourceBuffer& buffer, std::uint8_t tag);
EncodeResult end_canonical_field(CanonicalSourceBuffer& buffer, std::size_t payload_start);

// Tag byte, 32-bit payload length, payload. `payload` appends to the same
// buffer and returns EncodeResult; its failure is the field's failure.
template <class Payload>
EncodeResult write_canonical_field(CanonicalSourceBuffer& buffer, std::uint8_t tag,
                                   Payload&& payload) {
  const std::size_t start = ZT_TRY(begin_canonical_field(buffer, tag));
  ZT_TRY_VOID(std::forward<Payload>(payload)());
  return end_canonical_field(buffer, start);
}

// The buffer's bytes as an owned record (the last check of its limit).
core::Expected<CanonicalRecord> finish_canonical_source(CanonicalSourceBuffer&& buffer);

// Stable, ascending by unsigned bytes, a proper prefix first.
void sort_canonical_records(std::vector<CanonicalRecord>& records);

// Adds a finished record's length to the pass's intermediate byte budget.
EncodeResult charge_intermediate_bytes(SourceIdentityEncoder& encoder, std::uint64_t bytes);

// Reserves room for `count` records ("cannot reserve canonical source
// records" on failure).
EncodeResult reserve_canonical_records(std::vector<CanonicalRecord>& records, std::size_t count);

// Appends one record to a list ("cannot reserve canonical source records"
// when the list cannot grow).
EncodeResult append_canonical_record(std::vector<CanonicalRecord>& records, CanonicalRecord record);

// One record in a fresh buffer of the pass: `body(buffer)` writes it, then
// the buffer is finished. Nothing is charged.
template <class Body>
core::Expected<CanonicalRecord> encode_canonical_record(const SourceIdentityEncoder& encoder,
                                                        Body&& body) {
  CanonicalSourceBuffer buffer = new_source_buffer(encoder);
  ZT_TRY_VOID(std::forward<Body>(body)(buffer));
  return finish_canonical_source(std::move(buffer));
}

// As encode_canonical_record, then the record's length is charged and the
// record appended to `records`.
template <class Body>
EncodeResult push_canonical_record(SourceIdentityEncoder& encoder,
                                   std::vector<CanonicalRecord>& records, Body&& body) {
  CanonicalRecord record = ZT_TRY(encode_canonical_record(encoder, std::forward<Body>(body)));
  ZT_TRY_VOID(charge_intermediate_bytes(encoder, record.size()));
  return append_canonical_record(records, std::move(record));
}

}  // namespace zentar::compiler
