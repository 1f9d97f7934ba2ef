#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/diagnostic.hpp"
#include "schema/kernel/view_requirement.hpp"

namespace zentar::schema {
namespace {

using core::OntologyKind;

core::RawId member(OntologyKind kind, std::uint64_t n) {
  return {kind, core::Ulid{0, n}};
}

TEST(ModelViewRequirement, NeedsOneRelation) {
  const std::vector<core::RawId> relation_only = {member(OntologyKind::Relation, 1)};
  EXPECT_TRUE(require_view_member_kind(relation_only).has_value());
  const std::vector<core::RawId> mixed = {member(OntologyKind::Field, 1),
                                          member(OntologyKind::Parameter, 2),
                                          member(OntologyKind::Relation, 3)};
  EXPECT_TRUE(require_view_member_kind(mixed).has_value());

  const std::vector<core::RawId> none;
  const std::vector<core::RawId> no_relation = {
      member(OntologyKind::Field, 1), member(OntologyKind::Field, 2),
      member(OntologyKind::Parameter, 3), member(OntologyKind::RecordInstance, 4)};
  for (const auto& members : {none, no_relation}) {
    auto result = require_view_member_kind(members);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.text(), "ZT0201");
    EXPECT_EQ(result.error().severity, core::Severity::Error);
    EXPECT_EQ(result.error().message, "zentar.model/v1 requires at least one Relation member");
    EXPECT_EQ(result.error().details, nullptr);
  }
}

}  // namespace
}  // namespace zentar::schema
