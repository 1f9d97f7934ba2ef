#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "compiler/identity/keys.hpp"
#include "test_source_identity_support.hpp"

namespace zentar::compiler {
namespace {

using testing::concat;
using testing::failure_of;
using testing::value_of;
using Bytes = std::vector<std::uint8_t>;
using Kind = core::OntologyKind;

// A path built under generous limits, so that the key's own checks decide.
IdentityPath path_of(std::vector<std::string> segments) {
  IdentityPathLimits generous;
  generous.segment_bytes = 1'000'000;
  generous.path_bytes = 1'000'000;
  return value_of(bounded_identity_path(std::move(segments), 65'535, generous, "test path"));
}

IdentityPath one(std::string segment) {
  return path_of({std::move(segment)});
}

core::Sha256Digest member(std::uint8_t fill) {
  core::Sha256Digest digest{};
  digest.fill(fill);
  return digest;
}

Bytes member_bytes(std::uint8_t fill) {
  return Bytes(32, fill);
}

// Path field of one one-byte segment.
Bytes short_path_field(std::uint8_t tag, char segment) {
  return {tag, 0, 0, 0, 7, 0, 1, 0, 0, 0, 1, static_cast<std::uint8_t>(segment)};
}

Bytes encoding_of(const core::Expected<ElaborationKey>& key) {
  if (!key) {
    ADD_FAILURE() << key.error().message;
    return {};
  }
  return value_of(elaboration_key_identity(*key));
}

Bytes subject_field_of(const Bytes& encoding) {
  // Header and three short path fields come first.
  return encoding.size() < 46 ? Bytes{} : Bytes(encoding.begin() + 46, encoding.end());
}

TEST(ElaborationKeys, DeclaredKeyBytes) {
  const ElaborationKey key =
      elaboration_key_with_default_limits(one("n"), one("i"), one("d"), Kind::Field).value();
  const Bytes expected = concat({testing::bytes_of("ZENTAREK"),
                                 {0x00, 0x01},
                                 short_path_field(1, 'n'),
                                 short_path_field(2, 'i'),
                                 short_path_field(3, 'd'),
                                 {0x04, 0, 0, 0, 3, 0x00, 0x00, 0x03}});
  const Bytes bytes = value_of(elaboration_key_identity(key));
  EXPECT_EQ(bytes.size(), 54u);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(value_of(elaboration_digest(key)), value_of(core::sha256(expected)));
  EXPECT_EQ(key.limits(), IdentityPathLimits{});
}

TEST(ElaborationKeys, SubjectBytesAndKinds) {
  const IdentityPathLimits limits;
  const auto paths = [] { return std::array{one("n"), one("i"), one("d")}; };
  const auto declared = [&](Kind kind) {
    auto [n, i, d] = paths();
    return elaboration_key(std::move(n), std::move(i), std::move(d), kind, limits);
  };
  const auto companion = [&](CompanionRole role) {
    auto [n, i, d] = paths();
    return companion_key(std::move(n), std::move(i), std::move(d), role, limits);
  };
  const auto exterior = [&](Kind kind) {
    auto [n, i, d] = paths();
    return exterior_member_key(std::move(n), std::move(i), std::move(d), kind, member(0xAA),
                               limits);
  };
  const auto exterior_companion = [&](CompanionRole role) {
    auto [n, i, d] = paths();
    return exterior_companion_key(std::move(n), std::move(i), std::move(d), role, member(0xAA),
                                  limits);
  };
  const auto anonymous = [&] {
    auto [n, i, d] = paths();
    const std::vector<core::Sha256Digest> members = {member(0x02), member(0x01)};
    return anonymous_connection_key(std::move(n), std::move(i), std::move(d), members, limits);
  };
  struct Case {
    const char* name;
    core::Expected<ElaborationKey> key;
    Bytes subject_field;
    Kind kind;
  };
  const std::vector<Case> cases = {
      {"declared Field", declared(Kind::Field), {4, 0, 0, 0, 3, 0, 0, 3}, Kind::Field},
      {"declared Parameter", declared(Kind::Parameter), {4, 0, 0, 0, 3, 0, 0, 4}, Kind::Parameter},
      {"declared Observable",
       declared(Kind::Observable),
       {4, 0, 0, 0, 3, 0, 0, 34},
       Kind::Observable},
      {"declared Representation",
       declared(Kind::Representation),
       {4, 0, 0, 0, 3, 0, 0, 2},
       Kind::Representation},
      {"declared Policy", declared(Kind::Policy), {4, 0, 0, 0, 3, 0, 0, 28}, Kind::Policy},
      {"Activation companion",
       companion(CompanionRole::Activation),
       {4, 0, 0, 0, 3, 1, 0, 1},
       Kind::Activation},
      {"Representation companion",
       companion(CompanionRole::Representation),
       {4, 0, 0, 0, 3, 1, 0, 3},
       Kind::Representation},
      {"Observable companion",
       companion(CompanionRole::Observable),
       {4, 0, 0, 0, 3, 1, 0, 4},
       Kind::Observable},
      {"exterior Port", exterior(Kind::Port),
       concat({{4, 0, 0, 0, 35, 2, 0, 5}, member_bytes(0xAA)}), Kind::Port},
      {"exterior Relation", exterior(Kind::Relation),
       concat({{4, 0, 0, 0, 35, 2, 0, 6}, member_bytes(0xAA)}), Kind::Relation},
      {"exterior companion", exterior_companion(CompanionRole::Observable),
       concat({{4, 0, 0, 0, 35, 3, 0, 4}, member_bytes(0xAA)}), Kind::Observable},
      {"anonymous connection", anonymous(),
       concat({{4, 0, 0, 0, 71, 1, 0, 2, 0, 0, 0, 2}, member_bytes(0x01), member_bytes(0x02)}),
       Kind::Connection},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.key.has_value()) << c.key.error().message;
    EXPECT_EQ(subject_field_of(encoding_of(c.key)), c.subject_field);
    EXPECT_EQ(entity_kind_of_key(*c.key), c.kind);
  }
  // A companion and the declared entity of the same kind are distinct identities.
  EXPECT_NE(value_of(elaboration_digest(*cases[3].key)),
            value_of(elaboration_digest(*cases[6].key)));
}

TEST(ElaborationKeys, KindCodesAreDistinct) {
  std::vector<std::uint16_t> codes;
  for (std::size_t kind = 0; kind < core::kOntologyKindCount; ++kind) {
    codes.push_back(entity_kind_code(static_cast<Kind>(kind)));
  }
  std::vector<std::uint16_t> sorted = codes;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::uint16_t> one_to_34(34);
  std::iota(one_to_34.begin(), one_to_34.end(), std::uint16_t{1});
  EXPECT_EQ(sorted, one_to_34);
  EXPECT_EQ(entity_kind_code(Kind::ClockDomain), 9);
  EXPECT_EQ(entity_kind_code(Kind::FiniteSpace), 29);
  EXPECT_EQ(entity_kind_code(Kind::RecordInstance), 33);
  EXPECT_EQ(entity_kind_code(Kind::Space), 10);
}

TEST(ElaborationKeys, ModelViewKeyBytes) {
  const ModelViewKey key = model_view_key(one("n"), one("r"), IdentityPathLimits{}).value();
  EXPECT_EQ(value_of(model_view_identity(key)), concat({testing::bytes_of("ZENTARMV"),
                                                        {0x00, 0x01},
                                                        short_path_field(1, 'n'),
                                                        short_path_field(2, 'r')}));

  IdentityPathLimits tight;
  tight.elaboration_key_bytes = 33;
  EXPECT_EQ(failure_of(model_view_key(one("n"), one("r"), tight)),
            "canonical Model view key requires 34 bytes, exceeding the 33 byte limit");
  EXPECT_EQ(failure_of(model_view_key(one("n"), path_of(std::vector<std::string>(65, "r")),
                                      IdentityPathLimits{})),
            "root instance path exceeds the 64 segment limit");
}

TEST(ElaborationKeys, PathChecksRunInFieldOrder) {
  const IdentityPathLimits limits;
  const auto too_many = [] { return path_of(std::vector<std::string>(65, "s")); };
  EXPECT_EQ(failure_of(elaboration_key(path_of(std::vector<std::string>(33, "s")), too_many(),
                                       too_many(), Kind::Field, limits)),
            "identity namespace exceeds the 32 segment limit");
  EXPECT_EQ(failure_of(elaboration_key(one("n"), too_many(), too_many(), Kind::Field, limits)),
            "instance path exceeds the 64 segment limit");
  EXPECT_EQ(failure_of(elaboration_key(one("n"), one("i"), one(std::string(1025, 'd')), Kind::Field,
                                       limits)),
            "declaration path segment requires 1025 bytes, exceeding the 1024 byte limit");
  // The kind of an exterior member is checked before its paths.
  EXPECT_EQ(failure_of(exterior_member_key(too_many(), too_many(), too_many(), Kind::Field,
                                           member(1), limits)),
            "complete-exterior families can generate only Port or Relation entities");
}

core::Expected<ElaborationKey> anonymous_key(std::string namespace_segment, std::size_t count) {
  std::vector<core::Sha256Digest> members(count);
  for (std::size_t i = 0; i < count; ++i) {
    members[i][0] = static_cast<std::uint8_t>(i >> 8);
    members[i][1] = static_cast<std::uint8_t>(i);
  }
  return anonymous_connection_key(one(std::move(namespace_segment)), one("i"), one("d"), members,
                                  IdentityPathLimits{});
}

TEST(ElaborationKeys, AnonymousConnections) {
  const IdentityPathLimits limits;
  const auto key = [&](std::vector<core::Sha256Digest> members) {
    return anonymous_connection_key(one("n"), one("i"), one("d"), members, limits);
  };
  EXPECT_EQ(encoding_of(key({member(0xB0), member(0xA0)})),
            encoding_of(key({member(0xA0), member(0xB0)})));
  EXPECT_EQ(failure_of(key({member(0xA0), member(0xA0)})),
            "anonymous connection identity repeats a member");
  EXPECT_EQ(failure_of(key({member(0xA0)})),
            "anonymous connection identity requires at least two members");
  EXPECT_EQ(failure_of(key({})), "anonymous connection identity requires at least two members");

  // Records carrying their identity.
  struct Endpoint {
    core::Sha256Digest identity;
  };
  const std::vector<Endpoint> endpoints = {{member(0xB0)}, {member(0xA0)}};
  EXPECT_EQ(encoding_of(anonymous_connection_key(one("n"), one("i"), one("d"), endpoints, limits,
                                                 &Endpoint::identity)),
            encoding_of(key({member(0xA0), member(0xB0)})));
}

TEST(ElaborationKeys, KeyByteLimit) {
  // 58 + 32 x 2046 = 65530 bytes with one-byte paths; a seven-byte namespace
  // segment makes it exactly 65536.
  EXPECT_EQ(encoding_of(anonymous_key("n", 2046)).size(), 65'530u);
  EXPECT_EQ(encoding_of(anonymous_key("nnnnnnn", 2046)).size(), 65'536u);
  EXPECT_EQ(failure_of(anonymous_key("nnnnnnnn", 2046)),
            "canonical elaboration key requires 65537 bytes, exceeding the 65536 byte limit");
  EXPECT_EQ(failure_of(anonymous_key("n", 2047)),
            "canonical elaboration key requires 65562 bytes, exceeding the 65536 byte limit");
  EXPECT_EQ(failure_of(anonymous_key("n", 4097)),
            "anonymous connection exceeds the 4096 member limit");
}

TEST(ElaborationKeys, CompanionsKeepTheKeysLimits) {
  IdentityPathLimits custom;
  custom.elaboration_key_bytes = 54;
  const ElaborationKey field =
      elaboration_key(one("n"), one("i"), one("d"), Kind::Field, custom).value();
  const ElaborationKey representation = representation_companion_key(field).value();
  const ElaborationKey observable = observable_companion_key(field).value();
  EXPECT_EQ(representation.limits(), custom);
  EXPECT_EQ(representation.declaration_path(), field.declaration_path());
  EXPECT_EQ(entity_kind_of_key(representation), Kind::Representation);
  EXPECT_EQ(entity_kind_of_key(observable), Kind::Observable);
  custom.elaboration_key_bytes = 53;
  EXPECT_EQ(
      failure_of(companion_key(one("n"), one("i"), one("d"), CompanionRole::Activation, custom)),
      "canonical elaboration key requires 54 bytes, exceeding the 53 byte limit");
}

}  // namespace
}  // namespace zentar::compiler
