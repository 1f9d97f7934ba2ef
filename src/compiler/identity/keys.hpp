#pragma once
// Elaboration keys (one per elaborated entity at one occurrence of the
// instance hierarchy) and Model-view keys (the root of one compiled Model).
// A key's identity is the SHA-256 of its canonical bytes: "ZENTAREK" or
// "ZENTARMV", version 1, then tagged path fields and, for elaboration keys,
// the subject. The digests are stored in compiled artifacts, so the bytes
// never change.
//
// Keys exist only through the constructors below, which check that the key
// encodes within the limits it carries. Every failure is a ZT0604
// diagnostic without details.

#include <array>
#include <cstdint>
#include <functional>
#include <ranges>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "compiler/paths/paths.hpp"
#include "core/diagnostic.hpp"
#include "core/expected.hpp"
#include "core/ontology.hpp"
#include "core/sha256.hpp"
#include "core/variant.hpp"

namespace zentar::compiler {

inline constexpr std::string_view kElaborationKeyTag = "ZENTAREK";
inline constexpr std::string_view kModelViewKeyTag = "ZENTARMV";
inline constexpr std::uint16_t kElaborationKeyVersion = 1;
inline constexpr std::uint16_t kModelViewKeyVersion = 1;

// The 16-bit code of an entity kind inside keys. The codes do not follow
// the kind order; they were fixed before Observable and the nominal kinds
// joined.
std::uint16_t entity_kind_code(core::OntologyKind kind);

// Entities derived from the same occurrence as a declared one.
enum class CompanionRole : std::uint8_t { Activation, Representation, Observable };

// 1, 3, 4: code 2 belongs to the anonymous connection subject, which shares
// the Companion subject byte.
std::uint16_t companion_role_code(CompanionRole role);
core::OntologyKind companion_role_kind(CompanionRole role);

struct DeclaredSubject {
  core::OntologyKind kind = core::OntologyKind::Domain;
  friend bool operator==(const DeclaredSubject&, const DeclaredSubject&) = default;
};
struct CompanionSubject {
  CompanionRole role = CompanionRole::Activation;
  friend bool operator==(const CompanionSubject&, const CompanionSubject&) = default;
};
// An unnamed Connection, named by the identities it joins: at least two,
// strictly ascending by unsigned bytes.
struct AnonymousConnectionSubject {
  std::vector<core::Sha256Digest> members;
  friend bool operator==(const AnonymousConnectionSubject&,
                         const AnonymousConnectionSubject&) = default;
};
// A Port or Relation that a complete-exterior family generates for one
// member of the family.
struct ExteriorMemberSubject {
  core::Sha256Digest member{};
  core::OntologyKind kind = core::OntologyKind::Port;
  friend bool operator==(const ExteriorMemberSubject&, const ExteriorMemberSubject&) = default;
};
struct ExteriorCompanionSubject {
  core::Sha256Digest member{};
  CompanionRole role = CompanionRole::Activation;
  friend bool operator==(const ExteriorCompanionSubject&,
                         const ExteriorCompanionSubject&) = default;
};

using ElaborationSubject =
    core::Variant<DeclaredSubject, CompanionSubject, AnonymousConnectionSubject,
                  ExteriorMemberSubject, ExteriorCompanionSubject>;

class ElaborationKey {
 public:
  const IdentityPath& identity_namespace() const { return identity_namespace_; }
  const IdentityPath& instance_path() const { return instance_path_; }
  const IdentityPath& declaration_path() const { return declaration_path_; }
  const ElaborationSubject& subject() const { return subject_; }
  // The limits the key was built under; they bound its encoding.
  const IdentityPathLimits& limits() const { return limits_; }

  friend bool operator==(const ElaborationKey&, const ElaborationKey&) = default;

 private:
  friend struct KeyFactory;
  ElaborationKey(IdentityPath identity_namespace, IdentityPath instance_path,
                 IdentityPath declaration_path, ElaborationSubject subject,
                 const IdentityPathLimits& limits)
      : identity_namespace_(std::move(identity_namespace)),
        instance_path_(std::move(instance_path)),
        declaration_path_(std::move(declaration_path)),
        subject_(std::move(subject)),
        limits_(limits) {}

  IdentityPath identity_namespace_;
  IdentityPath instance_path_;
  IdentityPath declaration_path_;
  ElaborationSubject subject_;
  IdentityPathLimits limits_;
};

class ModelViewKey {
 public:
  const IdentityPath& identity_namespace() const { return identity_namespace_; }
  const IdentityPath& root_instance_path() const { return root_instance_path_; }
  const IdentityPathLimits& limits() const { return limits_; }

  friend bool operator==(const ModelViewKey&, const ModelViewKey&) = default;

 private:
  friend struct KeyFactory;
  ModelViewKey(IdentityPath identity_namespace, IdentityPath root_instance_path,
               const IdentityPathLimits& limits)
      : identity_namespace_(std::move(identity_namespace)),
        root_instance_path_(std::move(root_instance_path)),
        limits_(limits) {}

  IdentityPath identity_namespace_;
  IdentityPath root_instance_path_;
  IdentityPathLimits limits_;
};

// A key naming the declared entity of `kind` itself.
core::Expected<ElaborationKey> elaboration_key(IdentityPath identity_namespace,
                                               IdentityPath instance_path,
                                               IdentityPath declaration_path,
                                               core::OntologyKind kind,
                                               const IdentityPathLimits& limits);
core::Expected<ElaborationKey> elaboration_key_with_default_limits(IdentityPath identity_namespace,
                                                                   IdentityPath instance_path,
                                                                   IdentityPath declaration_path,
                                                                   core::OntologyKind kind);
core::Expected<ElaborationKey> companion_key(IdentityPath identity_namespace,
                                             IdentityPath instance_path,
                                             IdentityPath declaration_path, CompanionRole role,
                                             const IdentityPathLimits& limits);
// The Representation or Observable companion on the paths and limits of `key`.
core::Expected<ElaborationKey> representation_companion_key(const ElaborationKey& key);
core::Expected<ElaborationKey> observable_companion_key(const ElaborationKey& key);
// `kind` must be Port or Relation; that is checked before anything else.
core::Expected<ElaborationKey> exterior_member_key(
    IdentityPath identity_namespace, IdentityPath instance_path, IdentityPath declaration_path,
    core::OntologyKind kind, const core::Sha256Digest& member, const IdentityPathLimits& limits);
core::Expected<ElaborationKey> exterior_companion_key(
    IdentityPath identity_namespace, IdentityPath instance_path, IdentityPath declaration_path,
    CompanionRole role, const core::Sha256Digest& member, const IdentityPathLimits& limits);

// Collects the members of an anonymous connection in the order given, up to
// `anonymous_connection_members`.
class AnonymousMemberList {
 public:
  explicit AnonymousMemberList(const IdentityPathLimits& limits)
      : limit_(limits.anonymous_connection_members) {}
  core::Expected<void> push(const core::Sha256Digest& member);

 private:
  friend core::Expected<ElaborationKey> anonymous_connection_key(IdentityPath, IdentityPath,
                                                                 IdentityPath,
                                                                 AnonymousMemberList&&,
                                                                 const IdentityPathLimits&);
  std::uint64_t limit_;
  std::vector<core::Sha256Digest> members_;
};

// The key of an unnamed Connection; the member order does not matter, a
// repeated member is refused.
core::Expected<ElaborationKey> anonymous_connection_key(IdentityPath identity_namespace,
                                                        IdentityPath instance_path,
                                                        IdentityPath declaration_path,
                                                        AnonymousMemberList&& members,
                                                        const IdentityPathLimits& limits);

// The same from any range of members: 32-byte identities, or records whose
// identity `identity(record)` gives.
template <std::ranges::input_range Members, class Identity = std::identity>
core::Expected<ElaborationKey> anonymous_connection_key(
    IdentityPath identity_namespace, IdentityPath instance_path, IdentityPath declaration_path,
    Members&& members, const IdentityPathLimits& limits, Identity identity = {}) {
  AnonymousMemberList list(limits);
  for (auto&& member : members) {
    ZT_TRY_VOID(list.push(static_cast<const core::Sha256Digest&>(std::invoke(identity, member))));
  }
  return anonymous_connection_key(std::move(identity_namespace), std::move(instance_path),
                                  std::move(declaration_path), std::move(list), limits);
}

core::Expected<ModelViewKey> model_view_key(IdentityPath identity_namespace,
                                            IdentityPath root_instance_path,
                                            const IdentityPathLimits& limits);

// The key's paths against its own limits, then its encoded size.
core::Expected<void> check_elaboration_key(const ElaborationKey& key);

core::OntologyKind entity_kind_of_key(const ElaborationKey& key);

// The canonical bytes, produced in one exact reservation.
core::Expected<std::vector<std::uint8_t>> elaboration_key_identity(const ElaborationKey& key);
core::Expected<std::vector<std::uint8_t>> model_view_identity(const ModelViewKey& key);

core::Expected<core::Sha256Digest> elaboration_digest(const ElaborationKey& key);
core::Expected<core::Sha256Digest> model_view_digest(const ModelViewKey& key);

}  // namespace zentar::compiler

// Copy, move, destruction and == of these kinds are compiled once, in
// keys.cpp.
namespace zentar {
extern template class core::Variant<
    compiler::DeclaredSubject, compiler::CompanionSubject, compiler::AnonymousConnectionSubject,
    compiler::ExteriorMemberSubject, compiler::ExteriorCompanionSubject>;
}  // namespace zentar
