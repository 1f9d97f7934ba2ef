#include "compiler/identity/keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <new>
#include <stdexcept>

#include "compiler/identity/encoder.hpp"

namespace zentar::compiler {

namespace {

std::unexpected<core::Diagnostic> fail(std::string_view message) {
  return std::unexpected(source_identity_error(message));
}

// Indexed by kind order.
constexpr std::array<std::uint16_t, core::kOntologyKindCount> kEntityKindCodes = {
    1,  2,  3,  34, 4,  5,  6,  7,  8,  9,  29, 30, 31, 32, 33, 10, 11,
    12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
};

constexpr std::uint8_t kDeclaredSubjectByte = 0x00;
constexpr std::uint8_t kCompanionSubjectByte = 0x01;
constexpr std::uint8_t kExteriorMemberSubjectByte = 0x02;
constexpr std::uint8_t kExteriorCompanionSubjectByte = 0x03;
// Shares the Companion subject byte; the role code tells them apart.
constexpr std::uint16_t kAnonymousConnectionRoleCode = 2;

constexpr std::uint64_t kShortSubjectBytes = 3;            // byte, 16-bit code
constexpr std::uint64_t kExteriorSubjectBytes = 35;        // byte, 16-bit code, member
constexpr std::uint64_t kAnonymousSubjectHeaderBytes = 7;  // byte, role 2, 32-bit count
constexpr std::uint64_t kFieldHeaderBytes = 5;

// Exact length of a key: header, then per field its header and payload.
core::Expected<std::uint64_t> encoded_key_length(std::span<const std::uint64_t> payloads) {
  std::uint64_t total = ZT_TRY(add_size(8, 2, "canonical header bytes"));
  for (const std::uint64_t payload : payloads) {
    total = ZT_TRY(add_size(total, kFieldHeaderBytes, "canonical field header bytes"));
    total = ZT_TRY(add_size(total, payload, "canonical field payload bytes"));
  }
  return total;
}

// A buffer of exactly `total` bytes' room, holding the tag and the version.
core::Expected<std::vector<std::uint8_t>> start_key_bytes(std::uint64_t total, std::string_view tag,
                                                          std::uint16_t version,
                                                          std::string_view what) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes.reserve(total);
  } catch (const std::bad_alloc&) {
    return fail(fmt::format("cannot reserve {}", what));
  } catch (const std::length_error&) {
    return fail(fmt::format("cannot reserve {}", what));
  }
  bytes.insert(bytes.end(), tag.begin(), tag.end());
  append_be16(bytes, version);
  return bytes;
}

core::Expected<std::uint64_t> subject_payload_len(const ElaborationSubject& subject) {
  if (const auto* anonymous = std::get_if<AnonymousConnectionSubject>(&subject)) {
    const std::uint64_t members =
        ZT_TRY(multiply_size(anonymous->members.size(), 32, "anonymous member identity bytes"));
    return add_size(members, kAnonymousSubjectHeaderBytes, "anonymous connection subject bytes");
  }
  if (std::holds_alternative<DeclaredSubject>(subject) ||
      std::holds_alternative<CompanionSubject>(subject)) {
    return kShortSubjectBytes;
  }
  return kExteriorSubjectBytes;
}

void append_digest(std::vector<std::uint8_t>& bytes, const core::Sha256Digest& digest) {
  bytes.insert(bytes.end(), digest.begin(), digest.end());
}

core::Expected<void> encode_subject(std::vector<std::uint8_t>& bytes,
                                    const ElaborationSubject& subject, std::uint64_t payload) {
  bytes.push_back(4);
  auto u32_length = ZT_TRY(canonical_u32_length(payload, "subject byte length"));
  append_be32(bytes, u32_length);
  if (const auto* declared = std::get_if<DeclaredSubject>(&subject)) {
    bytes.push_back(kDeclaredSubjectByte);
    append_be16(bytes, entity_kind_code(declared->kind));
  } else if (const auto* companion = std::get_if<CompanionSubject>(&subject)) {
    bytes.push_back(kCompanionSubjectByte);
    append_be16(bytes, companion_role_code(companion->role));
  } else if (const auto* anonymous = std::get_if<AnonymousConnectionSubject>(&subject)) {
    bytes.push_back(kCompanionSubjectByte);
    append_be16(bytes, kAnonymousConnectionRoleCode);
    auto length = ZT_TRY(canonical_u32_length(anonymous->members.size(), "anonymous member count"));
    append_be32(bytes, length);
    for (const core::Sha256Digest& member : anonymous->members) append_digest(bytes, member);
  } else if (const auto* exterior = std::get_if<ExteriorMemberSubject>(&subject)) {
    bytes.push_back(kExteriorMemberSubjectByte);
    append_be16(bytes, entity_kind_code(exterior->kind));
    append_digest(bytes, exterior->member);
  } else {
    const auto& exterior_companion = std::get<ExteriorCompanionSubject>(subject);
    bytes.push_back(kExteriorCompanionSubjectByte);
    append_be16(bytes, companion_role_code(exterior_companion.role));
    append_digest(bytes, exterior_companion.member);
  }
  return {};
}

}  // namespace

// The only maker of keys: each key it forms passes its check first.
struct KeyFactory {
  static core::Expected<ElaborationKey> elaboration(IdentityPath identity_namespace,
                                                    IdentityPath instance_path,
                                                    IdentityPath declaration_path,
                                                    ElaborationSubject subject,
                                                    const IdentityPathLimits& limits) {
    ElaborationKey key(std::move(identity_namespace), std::move(instance_path),
                       std::move(declaration_path), std::move(subject), limits);
    ZT_TRY_VOID(check_elaboration_key(key));
    return key;
  }

  static core::Expected<ModelViewKey> model_view(IdentityPath identity_namespace,
                                                 IdentityPath root_instance_path,
                                                 const IdentityPathLimits& limits) {
    ModelViewKey key(std::move(identity_namespace), std::move(root_instance_path), limits);
    ZT_TRY_VOID(model_view_identity(key));
    return key;
  }
};

std::uint16_t entity_kind_code(core::OntologyKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  // Only a value forged by a cast is out of range; it has no code.
  return index < kEntityKindCodes.size() ? kEntityKindCodes[index] : 0;
}

std::uint16_t companion_role_code(CompanionRole role) {
  switch (role) {
    case CompanionRole::Activation:
      return 1;
    case CompanionRole::Representation:
      return 3;
    case CompanionRole::Observable:
      return 4;
  }
  return 0;
}

core::OntologyKind companion_role_kind(CompanionRole role) {
  switch (role) {
    case CompanionRole::Activation:
      return core::OntologyKind::Activation;
    case CompanionRole::Representation:
      return core::OntologyKind::Representation;
    case CompanionRole::Observable:
      return core::OntologyKind::Observable;
  }
  return core::OntologyKind::Activation;
}

core::Expected<ElaborationKey> elaboration_key(IdentityPath identity_namespace,
                                               IdentityPath instance_path,
                                               IdentityPath declaration_path,
                                               core::OntologyKind kind,
                                               const IdentityPathLimits& limits) {
  return KeyFactory::elaboration(std::move(identity_namespace), std::move(instance_path),
                                 std::move(declaration_path), DeclaredSubject{kind}, limits);
}

core::Expected<ElaborationKey> elaboration_key_with_default_limits(IdentityPath identity_namespace,
                                                                   IdentityPath instance_path,
                                                                   IdentityPath declaration_path,
                                                                   core::OntologyKind kind) {
  return elaboration_key(std::move(identity_namespace), std::move(instance_path),
                         std::move(declaration_path), kind, IdentityPathLimits{});
}

core::Expected<ElaborationKey> companion_key(IdentityPath identity_namespace,
                                             IdentityPath instance_path,
                                             IdentityPath declaration_path, CompanionRole role,
                                             const IdentityPathLimits& limits) {
  return KeyFactory::elaboration(std::move(identity_namespace), std::move(instance_path),
                                 std::move(declaration_path), CompanionSubject{role}, limits);
}

core::Expected<ElaborationKey> representation_companion_key(const ElaborationKey& key) {
  return companion_key(key.identity_namespace(), key.instance_path(), key.declaration_path(),
                       CompanionRole::Representation, key.limits());
}

core::Expected<ElaborationKey> observable_companion_key(const ElaborationKey& key) {
  return companion_key(key.identity_namespace(), key.instance_path(), key.declaration_path(),
                       CompanionRole::Observable, key.limits());
}

core::Expected<ElaborationKey> exterior_member_key(
    IdentityPath identity_namespace, IdentityPath instance_path, IdentityPath declaration_path,
    core::OntologyKind kind, const core::Sha256Digest& member, const IdentityPathLimits& limits) {
  if (kind != core::OntologyKind::Port && kind != core::OntologyKind::Relation) {
    return fail("complete-exterior families can generate only Port or Relation entities");
  }
  return KeyFactory::elaboration(std::move(identity_namespace), std::move(instance_path),
                                 std::move(declaration_path), ExteriorMemberSubject{member, kind},
                                 limits);
}

core::Expected<ElaborationKey> exterior_companion_key(
    IdentityPath identity_namespace, IdentityPath instance_path, IdentityPath declaration_path,
    CompanionRole role, const core::Sha256Digest& member, const IdentityPathLimits& limits) {
  return KeyFactory::elaboration(std::move(identity_namespace), std::move(instance_path),
                                 std::move(declaration_path),
                                 ExteriorCompanionSubject{member, role}, limits);
}

core::Expected<void> AnonymousMemberList::push(const core::Sha256Digest& member) {
  if (members_.size() >= limit_) {
    return fail(fmt::format("anonymous connection exceeds the {} member limit", limit_));
  }
  try {
    members_.push_back(member);
  } catch (const std::bad_alloc&) {
    return fail("cannot reserve anonymous connection identity");
  } catch (const std::length_error&) {
    return fail("cannot reserve anonymous connection identity");
  }
  return {};
}

core::Expected<ElaborationKey> anonymous_connection_key(IdentityPath identity_namespace,
                                                        IdentityPath instance_path,
                                                        IdentityPath declaration_path,
                                                        AnonymousMemberList&& members,
                                                        const IdentityPathLimits& limits) {
  std::vector<core::Sha256Digest> sorted = std::move(members.members_);
  if (sorted.size() < 2) return fail("anonymous connection identity requires at least two members");
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    return fail("anonymous connection identity repeats a member");
  }
  return KeyFactory::elaboration(std::move(identity_namespace), std::move(instance_path),
                                 std::move(declaration_path),
                                 AnonymousConnectionSubject{std::move(sorted)}, limits);
}

core::Expected<ModelViewKey> model_view_key(IdentityPath identity_namespace,
                                            IdentityPath root_instance_path,
                                            const IdentityPathLimits& limits) {
  ZT_TRY_VOID(revalidate_identity_path(identity_namespace, limits.namespace_segments, limits,
                                       kIdentityNamespaceLabel));
  ZT_TRY_VOID(revalidate_identity_path(root_instance_path, limits.instance_path_segments, limits,
                                       kRootInstancePathLabel));
  return KeyFactory::model_view(std::move(identity_namespace), std::move(root_instance_path),
                                limits);
}

core::Expected<void> check_elaboration_key(const ElaborationKey& key) {
  const IdentityPathLimits& limits = key.limits();
  ZT_TRY_VOID(revalidate_identity_path(key.identity_namespace(), limits.namespace_segments,
                                       limits, kIdentityNamespaceLabel));
  ZT_TRY_VOID(revalidate_identity_path(key.instance_path(), limits.instance_path_segments, limits,
                                       kInstancePathLabel));
  ZT_TRY_VOID(revalidate_identity_path(key.declaration_path(), limits.declaration_path_segments,
                                       limits, kDeclarationPathLabel));
  ZT_TRY_VOID(elaboration_key_identity(key));
  return {};
}

core::OntologyKind entity_kind_of_key(const ElaborationKey& key) {
  const ElaborationSubject& subject = key.subject();
  if (const auto* declared = std::get_if<DeclaredSubject>(&subject)) return declared->kind;
  if (const auto* companion = std::get_if<CompanionSubject>(&subject)) {
    return companion_role_kind(companion->role);
  }
  if (std::holds_alternative<AnonymousConnectionSubject>(subject)) {
    return core::OntologyKind::Connection;
  }
  if (const auto* exterior = std::get_if<ExteriorMemberSubject>(&subject)) return exterior->kind;
  return companion_role_kind(std::get<ExteriorCompanionSubject>(subject).role);
}

core::Expected<std::vector<std::uint8_t>> elaboration_key_identity(const ElaborationKey& key) {
  std::array<std::uint64_t, 4> payloads{};
  payloads[0] = ZT_TRY(encoded_path_payload_len(key.identity_namespace()));
  payloads[1] = ZT_TRY(encoded_path_payload_len(key.instance_path()));
  payloads[2] = ZT_TRY(encoded_path_payload_len(key.declaration_path()));
  payloads[3] = ZT_TRY(subject_payload_len(key.subject()));
  const std::uint64_t total = ZT_TRY(encoded_key_length(payloads));
  if (total > key.limits().elaboration_key_bytes) {
    return fail(
        fmt::format("canonical elaboration key requires {} bytes, exceeding the {} byte limit",
                    total, key.limits().elaboration_key_bytes));
  }
  std::vector<std::uint8_t> bytes = ZT_TRY(start_key_bytes(
      total, kElaborationKeyTag, kElaborationKeyVersion, "canonical elaboration key"));
  ZT_TRY_VOID(encode_path_field(bytes, 1, key.identity_namespace()));
  ZT_TRY_VOID(encode_path_field(bytes, 2, key.instance_path()));
  ZT_TRY_VOID(encode_path_field(bytes, 3, key.declaration_path()));
  ZT_TRY_VOID(encode_subject(bytes, key.subject(), payloads[3]));
  return bytes;
}

core::Expected<std::vector<std::uint8_t>> model_view_identity(const ModelViewKey& key) {
  std::array<std::uint64_t, 2> payloads{};
  payloads[0] = ZT_TRY(encoded_path_payload_len(key.identity_namespace()));
  payloads[1] = ZT_TRY(encoded_path_payload_len(key.root_instance_path()));
  const std::uint64_t total = ZT_TRY(encoded_key_length(payloads));
  if (total > key.limits().elaboration_key_bytes) {
    return fail(
        fmt::format("canonical Model view key requires {} bytes, exceeding the {} byte limit",
                    total, key.limits().elaboration_key_bytes));
  }
  std::vector<std::uint8_t> bytes = ZT_TRY(
      start_key_bytes(total, kModelViewKeyTag, kModelViewKeyVersion, "canonical Model view key"));
  ZT_TRY_VOID(encode_path_field(bytes, 1, key.identity_namespace()));
  ZT_TRY_VOID(encode_path_field(bytes, 2, key.root_instance_path()));
  return bytes;
}

core::Expected<core::Sha256Digest> elaboration_digest(const ElaborationKey& key) {
  const std::vector<std::uint8_t> bytes = ZT_TRY(elaboration_key_identity(key));
  return core::sha256(bytes);
}

core::Expected<core::Sha256Digest> model_view_digest(const ModelViewKey& key) {
  const std::vector<std::uint8_t> bytes = ZT_TRY(model_view_identity(key));
  return core::sha256(bytes);
}

}  // namespace zentar::compiler

namespace zentar {
template class core::Variant<compiler::DeclaredSubject, compiler::CompanionSubject,
                             compiler::AnonymousConnectionSubject, compiler::ExteriorMemberSubject,
                             compiler::ExteriorCompanionSubject>;
}  // namespace zentar
