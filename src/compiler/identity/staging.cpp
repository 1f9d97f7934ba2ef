#include "compiler/identity/staging.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <string>

#include "compiler/identity/encoder.hpp"

namespace zentar::compiler {

namespace {

std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(source_identity_error(message));
}

ProjectedIdentifier leading_digest_bytes(const core::Sha256Digest& digest) {
  ProjectedIdentifier identifier{};
  std::copy_n(digest.begin(), identifier.size(), identifier.begin());
  return identifier;
}

ProjectedIdentifier identifier_bytes(const core::Ulid& identifier) {
  ProjectedIdentifier bytes{};
  for (std::size_t i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(identifier.high >> (56 - 8 * i));
    bytes[8 + i] = static_cast<std::uint8_t>(identifier.low >> (56 - 8 * i));
  }
  return bytes;
}

core::Ulid identifier_of(const ProjectedIdentifier& bytes) {
  core::Ulid identifier;
  for (std::size_t i = 0; i < 8; ++i) {
    identifier.high = (identifier.high << 8) | bytes[i];
    identifier.low = (identifier.low << 8) | bytes[8 + i];
  }
  return identifier;
}

// A detached one-element node of `Container`, so that inserting it later
// cannot fail; nothing when memory is exhausted.
template <class Container, class... Args>
std::optional<typename Container::node_type> detached_node(Args&&... args) {
  try {
    Container single;
    single.emplace(std::forward<Args>(args)...);
    return single.extract(single.begin());
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::unexpected<core::Diagnostic> staged_limit_failure(std::uint64_t limit) {
  return fail(fmt::format("elaboration exceeds the {} staged identity limit", limit));
}

}  // namespace

core::Expected<core::Sha256Digest> stage_elaboration_identity(
    IdentityStagingTable& table, const ElaborationKey& key,
    std::optional<core::Ulid> supplied_identifier) {
  std::vector<std::uint8_t> bytes = ZT_TRY(elaboration_key_identity(key));
  const core::Sha256Digest digest = ZT_TRY(core::sha256(bytes));
  const core::OntologyKind kind = entity_kind_of_key(key);
  const ProjectedIdentifier projected =
      supplied_identifier ? identifier_bytes(*supplied_identifier) : leading_digest_bytes(digest);

  if (const auto found = table.entries_.find(digest); found != table.entries_.end()) {
    // The same key staged again under another supplied identifier is a
    // collision too: one digest cannot carry two identifiers.
    if (found->key_bytes == bytes && found->kind == kind &&
        found->projected_identifier == projected) {
      return digest;
    }
    return fail("distinct canonical elaboration keys share one full SHA-256 identity");
  }

  const std::uint64_t staged = table.entries_.size() + (table.model_view_ ? 1 : 0);
  if (staged >= table.limits_.staged_identities) {
    return staged_limit_failure(table.limits_.staged_identities);
  }

  const auto index_key = std::make_pair(kind, projected);
  if (const auto found = table.projected_index_.find(index_key);
      found != table.projected_index_.end()) {
    return fail(fmt::format("projected {} identifier collision between full identities {} and {}",
                            core::display_ontology_kind(kind), core::hex_lower(found->second),
                            core::hex_lower(digest)));
  }

  auto entry =
      detached_node<StagedIdentities>(StagedIdentity{std::move(bytes), digest, projected, kind});
  if (!entry) return fail("cannot reserve staged elaboration identity");
  auto index_entry = detached_node<decltype(table.projected_index_)>(index_key, digest);
  if (!index_entry) return fail("cannot reserve projected identity index");
  table.entries_.insert(std::move(*entry));
  table.projected_index_.insert(std::move(*index_entry));
  return digest;
}

core::Expected<core::Sha256Digest> stage_external_clock_identity(IdentityStagingTable& table,
                                                                 const ElaborationKey& key,
                                                                 core::Ulid clock_identifier) {
  if (entity_kind_of_key(key) != core::OntologyKind::ClockDomain) {
    return fail("external clock identity requires a ClockDomain key");
  }
  return stage_elaboration_identity(table, key, clock_identifier);
}

core::Expected<core::Sha256Digest> stage_supplied_nominal_identity(
    IdentityStagingTable& table, const ElaborationKey& key, core::Ulid identifier,
    core::OntologyKind expected_kind) {
  if (entity_kind_of_key(key) != expected_kind) {
    return fail("supplied nominal identity has a different entity kind");
  }
  return stage_elaboration_identity(table, key, identifier);
}

core::Expected<core::Sha256Digest> stage_model_view_identity(IdentityStagingTable& table,
                                                             const ModelViewKey& key) {
  std::vector<std::uint8_t> bytes = ZT_TRY(model_view_identity(key));
  const core::Sha256Digest digest = ZT_TRY(core::sha256(bytes));
  if (table.model_view_) {
    if (table.model_view_->digest != digest) {
      return fail("one elaboration cannot stage more than one root Model view");
    }
    if (table.model_view_->key_bytes != bytes) {
      return fail("distinct canonical Model view keys share one full SHA-256 identity");
    }
    return digest;
  }
  if (table.entries_.size() >= table.limits_.staged_identities) {
    return staged_limit_failure(table.limits_.staged_identities);
  }
  table.model_view_ = StagedModelView{std::move(bytes), digest, leading_digest_bytes(digest)};
  return digest;
}

FrozenIdentityTable finish_identity_staging(IdentityStagingTable&& table) {
  return FrozenIdentityTable(std::move(table));
}

core::Expected<StagedIdentityRef> lookup_staged_identity(const FrozenIdentityTable& table,
                                                         const core::Sha256Digest& digest,
                                                         core::OntologyKind expected_kind) {
  const auto found = table.entries().find(digest);
  if (found == table.entries().end()) {
    return fail(fmt::format("elaboration identity {} was not staged", core::hex_lower(digest)));
  }
  if (found->kind != expected_kind) {
    return fail(fmt::format("elaboration identity {} has kind {}, not {}", core::hex_lower(digest),
                            core::display_ontology_kind(found->kind),
                            core::display_ontology_kind(expected_kind)));
  }
  return StagedIdentityRef{digest, identifier_of(found->projected_identifier)};
}

core::Expected<StagedIdentityRef> lookup_model_view_identity(const FrozenIdentityTable& table,
                                                             const core::Sha256Digest& digest) {
  const std::optional<StagedModelView>& view = table.model_view();
  if (!view) return fail("root Model view was not staged");
  if (view->digest != digest) {
    return fail(fmt::format("Model view identity {} was not staged", core::hex_lower(digest)));
  }
  return StagedIdentityRef{digest, identifier_of(view->projected_identifier)};
}

}  // namespace zentar::compiler
