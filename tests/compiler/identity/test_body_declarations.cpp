#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/identity/body_declarations.hpp"
#include "compiler/identity/encoder.hpp"
#include "test_source_identity_fixtures.hpp"

namespace zentar::compiler {
namespace {

using testing::Bytes;
using testing::fields_of;
using testing::model_of;
using testing::payload_of;
using testing::tags_of;
using Tags = std::vector<std::uint8_t>;

lang::AstModelItem first_item(std::string_view body) {
  const lang::AstModelDefinition model = model_of(body);
  EXPECT_EQ(model.body.size(), 1u) << body;
  return model.body.at(0);
}

Bytes record_of(const lang::AstModelItem& item, CanonicalEncodingLimits limits = {}) {
  SourceIdentityEncoder encoder(limits);
  return testing::value_of(encode_body_declaration(item, encoder));
}

std::string failure_of(const lang::AstModelItem& item, CanonicalEncodingLimits limits = {}) {
  SourceIdentityEncoder encoder(limits);
  return testing::failure_of(encode_body_declaration(item, encoder));
}

std::uint16_t tag_of(const Bytes& record) {
  return record.size() < 2 ? 0 : static_cast<std::uint16_t>(record[0] << 8 | record[1]);
}

TEST(BodyDeclarations, OnlyTheTagSeparatesAliasShapedKinds) {
  const lang::AstModelItem let = first_item("let a: V on xy = k;");
  const lang::AstLet& declaration = std::get<lang::model_item::Let>(let).value;
  const Bytes let_record = record_of(let);
  const Bytes coordinate_record = record_of(lang::model_item::Coordinate{declaration});
  const Bytes index_set_record = record_of(lang::model_item::IndexSet{declaration});
  EXPECT_EQ(tag_of(let_record), 13);
  EXPECT_EQ(tag_of(coordinate_record), 40);
  EXPECT_EQ(tag_of(index_set_record), 15);
  EXPECT_NE(let_record, coordinate_record);
  EXPECT_EQ(Bytes(let_record.begin() + 2, let_record.end()),
            Bytes(coordinate_record.begin() + 2, coordinate_record.end()));
}

TEST(BodyDeclarations, FieldsOfEachKind) {
  const std::vector<std::pair<std::string, Tags>> cases = {
      {"let a: V on xy = k;", {1, 2, 3, 4}},
      {"let a at c = k;", {1, 3, 5}},
      {"parameter p: 1 = 2;", {1, 2, 3}},
      {"parameter p: 1 = -2 [m];", {1, 2, 3, 4}},
      {"parameter p: 1 = 1 + 1;", {1, 2, 5}},
      {"observable o: V = 2;", {1, 2, 3}},
      {"observable o: V on Box = -a;", {1, 2, 6, 5}},
      {"connect u -> y;", {1, 2}},
      {"connect [i in I] a.p, b.p;", {1, 2, 3}},
  };
  for (const auto& [source, tags] : cases) {
    EXPECT_EQ(tags_of(fields_of(record_of(first_item(source)), 2)), tags) << source;
  }
}

TEST(BodyDeclarations, NegatedLiteralDiffersOnlyInItsDecimal) {
  const auto fields = [](std::string_view source) {
    return fields_of(record_of(first_item(source)), 2);
  };
  const auto positive = fields("parameter p: 1 = 2;");
  const auto negative = fields("parameter p: 1 = -2;");
  EXPECT_EQ(payload_of(positive, 1), payload_of(negative, 1));
  EXPECT_EQ(payload_of(positive, 2), payload_of(negative, 2));
  EXPECT_EQ(payload_of(positive, 3), testing::canonical_string("2e0"));
  EXPECT_EQ(payload_of(negative, 3), testing::canonical_string("-2e0"));
}

TEST(BodyDeclarations, BoundaryConnectionTagsFollowSemantics) {
  lang::AstModelItem periodic = first_item("connect periodic Lower, Upper;");
  EXPECT_EQ(tag_of(record_of(periodic)), 12);
  auto& connection = std::get<lang::model_item::BoundaryConnection>(periodic).value;
  connection.kind = lang::AstConnectionKind::Conserving;
  EXPECT_EQ(tag_of(record_of(periodic)), 11);
  connection.kind = lang::AstConnectionKind::Signal;
  EXPECT_EQ(failure_of(periodic), "boundary Connection cannot use signal semantics");
}

TEST(BodyDeclarations, ConnectionMemberLimit) {
  const lang::AstModelItem connection = first_item("connect a.p, b.p, c.p;");
  CanonicalEncodingLimits limits;
  limits.members_per_connection = 3;
  EXPECT_EQ(tag_of(record_of(connection, limits)), 8);
  limits.members_per_connection = 2;
  EXPECT_EQ(failure_of(connection, limits),
            "Connection has 3 members, exceeding the 2 member limit");
}

}  // namespace
}  // namespace zentar::compiler
