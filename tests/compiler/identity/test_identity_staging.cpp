#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/identity/staging.hpp"
#include "test_source_identity_support.hpp"

namespace zentar::compiler {
namespace {

using testing::failure_of;
using testing::value_of;
using Kind = core::OntologyKind;

IdentityPath one(std::string segment) {
  return value_of(
      bounded_identity_path({std::string_view(segment)}, 64, IdentityPathLimits{}, "test path"));
}

ElaborationKey key(std::string declaration, Kind kind = Kind::Field) {
  return elaboration_key_with_default_limits(one("ns"), one("root"), one(std::move(declaration)),
                                             kind)
      .value();
}

ModelViewKey view(std::string root = "root") {
  return model_view_key(one("ns"), one(std::move(root)), IdentityPathLimits{}).value();
}

IdentityStagingTable table_with_limit(std::uint64_t limit) {
  IdentityPathLimits limits;
  limits.staged_identities = limit;
  return IdentityStagingTable(limits);
}

std::string hex(const core::Sha256Digest& digest) {
  return core::hex_lower(digest);
}

core::Ulid leading_identifier(const core::Sha256Digest& digest) {
  core::Ulid identifier;
  for (int i = 0; i < 8; ++i) {
    identifier.high = (identifier.high << 8) | digest[i];
    identifier.low = (identifier.low << 8) | digest[8 + i];
  }
  return identifier;
}

TEST(IdentityStaging, StageFreezeAndLookUp) {
  IdentityStagingTable table;
  const core::Sha256Digest field = value_of(stage_elaboration_identity(table, key("x")));
  EXPECT_EQ(value_of(stage_elaboration_identity(table, key("x"))), field);
  const core::Ulid supplied = core::Ulid::from_u128(~static_cast<unsigned __int128>(0) - 7);
  const core::Sha256Digest clock =
      value_of(stage_external_clock_identity(table, key("clock", Kind::ClockDomain), supplied));
  const core::Sha256Digest root = value_of(stage_model_view_identity(table, view()));
  EXPECT_EQ(value_of(elaboration_digest(key("x"))), field);
  EXPECT_EQ(value_of(model_view_digest(view())), root);
  EXPECT_EQ(table.entries().size(), 2u);
  EXPECT_TRUE(std::is_sorted(
      table.entries().begin(), table.entries().end(),
      [](const StagedIdentity& a, const StagedIdentity& b) { return a.digest < b.digest; }));

  const FrozenIdentityTable frozen = finish_identity_staging(std::move(table));
  EXPECT_EQ(value_of(lookup_staged_identity(frozen, field, Kind::Field)),
            (StagedIdentityRef{field, leading_identifier(field)}));
  EXPECT_EQ(value_of(lookup_staged_identity(frozen, clock, Kind::ClockDomain)),
            (StagedIdentityRef{clock, supplied}));
  EXPECT_EQ(value_of(lookup_model_view_identity(frozen, root)),
            (StagedIdentityRef{root, leading_identifier(root)}));

  EXPECT_EQ(failure_of(lookup_staged_identity(frozen, field, Kind::Parameter)),
            "elaboration identity " + hex(field) + " has kind Field, not Parameter");
  EXPECT_EQ(failure_of(lookup_staged_identity(frozen, root, Kind::Field)),
            "elaboration identity " + hex(root) + " was not staged");
  EXPECT_EQ(failure_of(lookup_model_view_identity(frozen, field)),
            "Model view identity " + hex(field) + " was not staged");
}

TEST(IdentityStaging, LookupsInAnEmptyTable) {
  const FrozenIdentityTable frozen = finish_identity_staging(IdentityStagingTable{});
  const core::Sha256Digest digest = value_of(elaboration_digest(key("x")));
  EXPECT_EQ(failure_of(lookup_staged_identity(frozen, digest, Kind::Field)),
            "elaboration identity " + hex(digest) + " was not staged");
  EXPECT_EQ(failure_of(lookup_model_view_identity(frozen, digest)),
            "root Model view was not staged");
}

TEST(IdentityStaging, Collisions) {
  const core::Ulid shared = core::Ulid::from_u128(42);
  IdentityStagingTable table;
  const core::Sha256Digest a =
      value_of(stage_supplied_nominal_identity(table, key("a", Kind::Enum), shared, Kind::Enum));
  // The same key without the identifier, or with another one.
  EXPECT_EQ(failure_of(stage_elaboration_identity(table, key("a", Kind::Enum))),
            "distinct canonical elaboration keys share one full SHA-256 identity");
  EXPECT_EQ(failure_of(
                stage_elaboration_identity(table, key("a", Kind::Enum), core::Ulid::from_u128(43))),
            "distinct canonical elaboration keys share one full SHA-256 identity");
  // Another key of the same kind with the same identifier; the staged digest
  // is named first.
  const core::Sha256Digest b = value_of(elaboration_digest(key("b", Kind::Enum)));
  EXPECT_EQ(
      failure_of(stage_elaboration_identity(table, key("b", Kind::Enum), shared)),
      "projected Enum identifier collision between full identities " + hex(a) + " and " + hex(b));
  // Another kind may share the identifier.
  EXPECT_TRUE(stage_elaboration_identity(table, key("b", Kind::Record), shared).has_value());
  EXPECT_EQ(table.entries().size(), 2u);

  EXPECT_EQ(failure_of(stage_external_clock_identity(table, key("c"), shared)),
            "external clock identity requires a ClockDomain key");
  EXPECT_EQ(failure_of(
                stage_supplied_nominal_identity(table, key("c", Kind::Record), shared, Kind::Enum)),
            "supplied nominal identity has a different entity kind");

  EXPECT_TRUE(stage_model_view_identity(table, view()).has_value());
  EXPECT_TRUE(stage_model_view_identity(table, view()).has_value());
  EXPECT_EQ(failure_of(stage_model_view_identity(table, view("other"))),
            "one elaboration cannot stage more than one root Model view");
  EXPECT_EQ(table.entries().size(), 2u);
}

TEST(IdentityStaging, StagedIdentityLimit) {
  IdentityStagingTable entries_only = table_with_limit(3);
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_TRUE(stage_elaboration_identity(entries_only, key(name)).has_value());
  }
  EXPECT_EQ(failure_of(stage_elaboration_identity(entries_only, key("d"))),
            "elaboration exceeds the 3 staged identity limit");
  // Present identities are found before the limit is checked.
  EXPECT_TRUE(stage_elaboration_identity(entries_only, key("b")).has_value());
  EXPECT_EQ(failure_of(stage_model_view_identity(entries_only, view())),
            "elaboration exceeds the 3 staged identity limit");

  IdentityStagingTable with_view = table_with_limit(3);
  ASSERT_TRUE(stage_model_view_identity(with_view, view()).has_value());
  ASSERT_TRUE(stage_elaboration_identity(with_view, key("a")).has_value());
  ASSERT_TRUE(stage_elaboration_identity(with_view, key("b")).has_value());
  EXPECT_EQ(failure_of(stage_elaboration_identity(with_view, key("c"))),
            "elaboration exceeds the 3 staged identity limit");
  EXPECT_EQ(with_view.entries().size(), 2u);
}

}  // namespace
}  // namespace zentar::compiler
