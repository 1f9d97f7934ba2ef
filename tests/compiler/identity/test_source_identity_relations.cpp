#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/identity/encoder.hpp"
#include "compiler/identity/relations.hpp"
#include "test_source_identity_fixtures.hpp"

namespace zentar::compiler {
namespace {

using testing::Bytes;
using testing::concat;
using testing::fields_of;
using testing::payload_of;
using testing::tags_of;

// The first body item of `model M() { BODY }`.
lang::AstModelItem member_of(std::string_view body) {
  lang::AstModelDefinition model = testing::model_of(body);
  if (model.body.empty()) return {};
  return model.body.front();
}

lang::AstRelation relation_of(std::string_view body) {
  return std::get<lang::model_item::Relation>(member_of(body)).value;
}

Bytes relation_bytes(const lang::AstRelation& relation) {
  return testing::written([&](auto& buffer, auto& encoder) {
    return relation_source_identity(buffer, relation, encoder);
  });
}

const Bytes kFreeX = concat({{0x00, 0x02, 0x01, 0, 0, 0, 5}, testing::canonical_string("x")});
const Bytes kFreeY = concat({{0x00, 0x02, 0x01, 0, 0, 0, 5}, testing::canonical_string("y")});

TEST(SourceIdentityRelations, WorkedEquality) {
  const Bytes equation =
      concat({{1, 0, 0, 0, 12}, kFreeX, {3, 0, 0, 0, 2, 0, 1}, {2, 0, 0, 0, 12}, kFreeY});
  const Bytes expected = concat({{1, 0, 0, 0, 5},
                                 testing::canonical_string("r"),
                                 {2, 0, 0, 0, 2, 0, 1},
                                 {3, 0, 0, 0, 1, 0},
                                 {4, 0, 0, 0, 52, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 41},
                                 equation});
  EXPECT_EQ(relation_bytes(relation_of("relation r { x = y; }")), expected);
}

TEST(SourceIdentityRelations, HeaderFieldsAndEquationKinds) {
  const auto fields = fields_of(relation_bytes(
      relation_of("relation r on xy at c { inequality(x >= y); complementarity(x, y); }")));
  ASSERT_EQ(tags_of(fields), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(payload_of(fields, 2), concat({{0, 2, 1, 0, 0, 0, 5}, testing::canonical_string("c")}));
  EXPECT_EQ(payload_of(fields, 3), concat({{1}, testing::canonical_string("xy")}));
  const Bytes& body = payload_of(fields, 4);
  ASSERT_GE(body.size(), 6u);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 6), (Bytes{0, 1, 0, 0, 0, 2}));
  const auto equations = fields_of(body, 6);
  ASSERT_EQ(equations.size(), 2u);
  EXPECT_EQ(payload_of(fields_of(equations[0].payload), 3), (Bytes{0, 2}));
  EXPECT_EQ(payload_of(fields_of(equations[1].payload), 3), (Bytes{0, 3}));
  // The inner fields of an equation stand 1, 3, 2.
  EXPECT_EQ(tags_of(fields_of(equations[0].payload)), (std::vector<std::uint8_t>{1, 3, 2}));
}

TEST(SourceIdentityRelations, Laws) {
  const auto steady = fields_of(relation_bytes(relation_of("law s on xy { flux x; source y; }")));
  const Bytes& body = payload_of(steady, 4);
  ASSERT_GE(body.size(), 9u);
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 9), (Bytes{0, 2, 1, 0, 0, 0, 2, 0, 0}));
  EXPECT_EQ(tags_of(fields_of(body, 2)), (std::vector<std::uint8_t>{1, 2, 3}));
  const auto stored =
      fields_of(relation_bytes(relation_of("law s on xy { storage x; flux x; source y; }")));
  EXPECT_EQ(payload_of(fields_of(payload_of(stored, 4), 2), 1), concat({{0, 1}, kFreeX}));
}

TEST(SourceIdentityRelations, EquationOrderIsKept) {
  EXPECT_NE(relation_bytes(relation_of("relation r { x = y; y = 1; }")),
            relation_bytes(relation_of("relation r { y = 1; x = y; }")));
  EXPECT_EQ(relation_bytes(relation_of("relation r { x = y; }")),
            relation_bytes(relation_of("relation   r {\n  // c\n  x=y;\n}")));
}

TEST(SourceIdentityRelations, ResidualLimit) {
  CanonicalEncodingLimits limits;
  limits.equations_per_block = 2;
  const lang::AstRelation two = relation_of("relation r { x = 1; y = 2; }");
  const lang::AstRelation three = relation_of("relation r { x = 1; y = 2; x = y; }");
  for (const auto* relation : {&two, &three}) {
    SourceIdentityEncoder encoder(limits);
    CanonicalSourceBuffer buffer = new_source_buffer(encoder);
    const EncodeResult result = relation_source_identity(buffer, *relation, encoder);
    if (relation == &two) {
      EXPECT_TRUE(result);
    } else {
      EXPECT_EQ(testing::failure_of(result), "Relation exceeds residual limit");
      EXPECT_TRUE(buffer.bytes.empty());
    }
  }
}

TEST(SourceIdentityRelations, BoundaryFamily) {
  const auto family =
      std::get<lang::model_item::RelationFamily>(member_of("relation each[i in I] { v[i] = 0; }"))
          .value;
  const auto fields = fields_of(testing::written([&](auto& buffer, auto& encoder) {
    return boundary_relation_source_identity(buffer, family, encoder);
  }));
  ASSERT_EQ(tags_of(fields), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(payload_of(fields, 1), relation_bytes(family.relation));
  EXPECT_EQ(payload_of(fields, 2), concat({{1, 0, 0, 0, 5},
                                           testing::canonical_string("i"),
                                           {2, 0, 0, 0, 5},
                                           testing::canonical_string("I")}));
}

}  // namespace
}  // namespace zentar::compiler
