#pragma once
// Two-phase identities of one elaborating pass: every elaboration key (and
// at most one root Model view) is staged, which encodes and digests it and
// refuses two different keys meeting in one digest or two entities of one
// kind sharing a 128-bit identifier; then the table is frozen and each
// entity is looked up by digest and the kind the caller expects.
//
// An entity's 128-bit identifier is the first 16 bytes of its digest read
// big-endian, unless one is supplied (external clocks, supplied nominal
// identities). Every failure is a ZT0604 diagnostic without details.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "compiler/identity/keys.hpp"
#include "compiler/paths/paths.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/sha256.hpp"
#include "core/ulid.hpp"

namespace zentar::compiler {

// 16 big-endian bytes.
using ProjectedIdentifier = std::array<std::uint8_t, 16>;

struct StagedIdentity {
  std::vector<std::uint8_t> key_bytes;
  core::Sha256Digest digest{};
  ProjectedIdentifier projected_identifier{};
  core::OntologyKind kind = core::OntologyKind::Domain;
};

// The root Model view: it has no kind and no place in the projected index.
struct StagedModelView {
  std::vector<std::uint8_t> key_bytes;
  core::Sha256Digest digest{};
  ProjectedIdentifier projected_identifier{};
};

// Staged identities ordered by digest, searchable by digest alone.
struct StagedDigestOrder {
  using is_transparent = void;
  static const core::Sha256Digest& digest_of(const core::Sha256Digest& digest) { return digest; }
  static const core::Sha256Digest& digest_of(const StagedIdentity& entry) { return entry.digest; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return digest_of(a) < digest_of(b);
  }
};
using StagedIdentities = std::set<StagedIdentity, StagedDigestOrder>;

// The result of a lookup.
struct StagedIdentityRef {
  core::Sha256Digest digest{};
  core::Ulid identifier;
  friend bool operator==(const StagedIdentityRef&, const StagedIdentityRef&) = default;
};

class IdentityStagingTable {
 public:
  // Only `staged_identities` is read.
  explicit IdentityStagingTable(const IdentityPathLimits& limits = {}) : limits_(limits) {}

  const StagedIdentities& entries() const { return entries_; }
  const std::optional<StagedModelView>& model_view() const { return model_view_; }

 private:
  friend core::Expected<core::Sha256Digest> stage_elaboration_identity(
      IdentityStagingTable& table, const ElaborationKey& key,
      std::optional<core::Ulid> supplied_identifier);
  friend core::Expected<core::Sha256Digest> stage_model_view_identity(IdentityStagingTable& table,
                                                                      const ModelViewKey& key);
  friend class FrozenIdentityTable;

  StagedIdentities entries_;
  // (kind, projected identifier) to the digest holding it; kinds in kind order.
  std::map<std::pair<core::OntologyKind, ProjectedIdentifier>, core::Sha256Digest> projected_index_;
  IdentityPathLimits limits_;
  std::optional<StagedModelView> model_view_;
};

// The staged identities after staging ends; read only.
class FrozenIdentityTable {
 public:
  const StagedIdentities& entries() const { return entries_; }
  const std::optional<StagedModelView>& model_view() const { return model_view_; }

 private:
  friend FrozenIdentityTable finish_identity_staging(IdentityStagingTable&& table);
  explicit FrozenIdentityTable(IdentityStagingTable&& table)
      : entries_(std::move(table.entries_)), model_view_(std::move(table.model_view_)) {}

  StagedIdentities entries_;
  std::optional<StagedModelView> model_view_;
};

// Stages one key and returns its digest. Staging an identical entry again
// changes nothing; a failure leaves the table as it was.
core::Expected<core::Sha256Digest> stage_elaboration_identity(
    IdentityStagingTable& table, const ElaborationKey& key,
    std::optional<core::Ulid> supplied_identifier = std::nullopt);
// The key must name a ClockDomain; it is staged under the clock's identifier.
core::Expected<core::Sha256Digest> stage_external_clock_identity(IdentityStagingTable& table,
                                                                 const ElaborationKey& key,
                                                                 core::Ulid clock_identifier);
// The key must name `expected_kind`; it is staged under `identifier`.
core::Expected<core::Sha256Digest> stage_supplied_nominal_identity(
    IdentityStagingTable& table, const ElaborationKey& key, core::Ulid identifier,
    core::OntologyKind expected_kind);
// At most one root Model view per table (the same one again is accepted).
core::Expected<core::Sha256Digest> stage_model_view_identity(IdentityStagingTable& table,
                                                             const ModelViewKey& key);

FrozenIdentityTable finish_identity_staging(IdentityStagingTable&& table);

// Digest to identity and identifier, refusing an entry of another kind.
core::Expected<StagedIdentityRef> lookup_staged_identity(const FrozenIdentityTable& table,
                                                         const core::Sha256Digest& digest,
                                                         core::OntologyKind expected_kind);
core::Expected<StagedIdentityRef> lookup_model_view_identity(const FrozenIdentityTable& table,
                                                             const core::Sha256Digest& digest);

}  // namespace zentar::compiler
