#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "document_fixture.hpp"
#include "lang/ast/component_items.hpp"
#include "lang/ast/metadata.hpp"

namespace zentar::lang {
namespace {

using test::fixture_field;
using test::fixture_range;
using test::kRange;
using test::message_of;

// The fixture document with a distinct range for every owner, including the
// nested ones the fixture shares with their parent, three record members
// and a harmonic formulation with two amplitudes. Enum tags get a range of
// their own that no owner has.
AstDocument walk_document() {
  AstDocument document = test::fixture_document();
  AstRecord& record = document.records[0];
  record.members[0].range = fixture_range(61);
  record.members.push_back(record.members[0]);
  record.members.back().name = "middle";
  record.members.back().range = fixture_range(62);
  record.members.push_back(record.members[0]);
  record.members.back().name = "right";
  record.members.back().range = fixture_range(63);
  for (NamePath& tag : document.enums[0].tags) tag.range = fixture_range(70);
  document.materials[0].bindings[0].range = fixture_range(64);
  document.operators[0].formals[0].range = fixture_range(65);
  auto& component_instance = std::get<declaration::Instance>(document.components[0].body.back());
  component_instance.value.bindings[0].range = fixture_range(66);
  auto& model_instance = std::get<model_item::Instance>(document.models[0].body.back());
  model_instance.value.bindings[0].range = fixture_range(67);

  formulation_binder::Harmonic harmonic{test::number("6.28"), {}, {}};
  harmonic.excitations.push_back(AstExcitation{"command", test::number("1")});
  harmonic.amplitudes.push_back(
      AstAmplitudeMapping{fixture_field("ua", FieldRole::Variable, fixture_range(68)), "u"});
  harmonic.amplitudes.push_back(
      AstAmplitudeMapping{fixture_field("va", FieldRole::Variable, fixture_range(69)), "v"});
  document.models[0].formulations.push_back(AstFormulation{
      AstComments{}, "response", std::move(harmonic), {"r"}, {}, std::nullopt, fixture_range(49)});
  return document;
}

// The fixture_range numbers of walk_document's owners in walk order.
std::vector<std::uint32_t> walk_order() {
  std::vector<std::uint32_t> order = {51, 61, 62, 63, 52, 53, 50, 54, 55, 56, 57, 64, 58, 59, 65};
  for (std::uint32_t k = 1; k <= 9; ++k) order.push_back(k);  // component signature
  order.push_back(10);
  order.push_back(28);
  for (std::uint32_t k = 11; k <= 27; ++k) order.push_back(k);  // component body
  order.push_back(66);
  for (std::uint32_t k : {48u, 30u, 47u, 49u, 68u, 69u}) order.push_back(k);
  for (std::uint32_t k = 31; k <= 46; ++k) order.push_back(k);  // model body
  order.push_back(67);
  return order;
}

std::vector<TextRange> walk_ranges() {
  std::vector<TextRange> ranges;
  for (std::uint32_t k : walk_order()) ranges.push_back(fixture_range(k));
  return ranges;
}

AstComments documented(std::string text, TextRange range) {
  AstComments comments = new_owner_comments(range);
  comments.documentation = AstDocumentation{std::move(text), range};
  return comments;
}

Notation symbol_notation(char32_t character, TextRange range) {
  notation::Symbol symbol{static_cast<std::uint64_t>(character) << 32};
  return Notation{NotationNode{symbol}, range, 4};
}

std::vector<TextRange> listed_ranges(const std::vector<DeclarationDocumentation>& listed) {
  std::vector<TextRange> ranges;
  for (const DeclarationDocumentation& entry : listed) ranges.push_back(entry.range);
  return ranges;
}

TEST(OwnerWalk, RangesFollowTheFixedOrderAndAppend) {
  const AstDocument document = walk_document();
  std::vector<TextRange> ranges = {TextRange{7, 8}};
  collect_owner_ranges(document, ranges);
  std::vector<TextRange> expected = {TextRange{7, 8}};
  for (TextRange range : walk_ranges()) expected.push_back(range);
  EXPECT_EQ(ranges, expected);
}

TEST(OwnerWalk, EqualRangesAreKeptAndEmptyDocumentHasNoOwner) {
  // The plain fixture shares the record's range with its member.
  std::vector<TextRange> ranges;
  collect_owner_ranges(test::fixture_document(), ranges);
  ASSERT_GE(ranges.size(), 2u);
  EXPECT_EQ(ranges[0], fixture_range(51));
  EXPECT_EQ(ranges[1], fixture_range(51));

  AstDocument empty;
  empty.metadata = documented("mine", TextRange{0, 9});
  ranges.clear();
  collect_owner_ranges(empty, ranges);
  EXPECT_TRUE(ranges.empty());
  EXPECT_TRUE(collect_declaration_documentation(empty).empty());

  std::vector<AstComments> records = {new_owner_comments(TextRange{0, 9})};
  ASSERT_TRUE(write_owner_comments(empty, records));
  EXPECT_EQ(records.size(), 1u);
}

// Record k goes to owner k: the documentation listing then pairs text k with
// the k-th walk range, and the extra record stays with the caller.
TEST(OwnerWalk, CommentRecordsAreWrittenByPosition) {
  AstDocument document = walk_document();
  const std::vector<TextRange> ranges = walk_ranges();
  std::vector<AstComments> records;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    records.push_back(documented(std::to_string(k), TextRange{0, static_cast<std::uint32_t>(k)}));
  }
  records.push_back(documented("document", TextRange{0, 100000}));

  ASSERT_TRUE(write_owner_comments(document, records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].documentation->text, "document");
  // The document's own record is no owner and keeps what it had.
  EXPECT_EQ(document.metadata.documentation->text, "The fixture.");

  const std::vector<DeclarationDocumentation> listed = collect_declaration_documentation(document);
  ASSERT_EQ(listed.size(), ranges.size());
  for (std::size_t k = 0; k < listed.size(); ++k) {
    EXPECT_EQ(listed[k].range, ranges[k]) << k;
    EXPECT_EQ(listed[k].documentation->text, std::to_string(k)) << k;
  }

  // The whole record is replaced: range and notation included.
  const AstComponentDefinition& component = document.components[0];
  EXPECT_EQ(component.metadata.range, (TextRange{0, 24}));
  EXPECT_FALSE(component.metadata.notation);
  EXPECT_TRUE(component.metadata.comments.empty());
  // Families keep their record in the port or relation they repeat.
  EXPECT_EQ(std::get<declaration::PortFamily>(component.body[7]).value.port.metadata.range,
            (TextRange{0, 33}));
  EXPECT_EQ(std::get<declaration::RelationFamily>(component.body[13]).value.relation.metadata.range,
            (TextRange{0, 39}));
  EXPECT_EQ(std::get<formulation_binder::Harmonic>(document.models[0].formulations[1].binder)
                .amplitudes[1]
                .amplitude.metadata.range,
            (TextRange{0, 49}));
}

TEST(OwnerWalk, TooFewCommentRecordsChangeNothing) {
  AstDocument document = walk_document();
  const AstDocument before = document;
  std::vector<AstComments> records(walk_order().size() - 1, new_owner_comments(kRange));
  const auto written = write_owner_comments(document, records);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().code, core::Code("ZT0002"));
  EXPECT_EQ(document, before);
  EXPECT_EQ(records.size(), walk_order().size() - 1);
}

TEST(DeclarationListings, FollowTheWalkAndSkipOwnersWithoutValues) {
  AstDocument document = walk_document();
  document.enums[0].metadata.documentation = AstDocumentation{"enum", kRange};
  document.records[0].members[1].metadata.documentation = AstDocumentation{"member", kRange};
  document.records[0].metadata.documentation = AstDocumentation{"record", kRange};
  const std::vector<DeclarationDocumentation> listed = collect_declaration_documentation(document);
  EXPECT_EQ(listed_ranges(listed),
            (std::vector<TextRange>{fixture_range(51), fixture_range(62), fixture_range(52),
                                    fixture_range(10), fixture_range(30)}));
  EXPECT_EQ(listed[1].documentation, &*document.records[0].members[1].metadata.documentation);

  const std::vector<DeclarationNotation> notations = collect_declaration_notations(document);
  ASSERT_EQ(notations.size(), 2u);
  EXPECT_EQ(notations[0].range, fixture_range(10));
  EXPECT_EQ(notations[0].notation, &*document.components[0].metadata.notation);
  EXPECT_EQ(notations[1].range, fixture_range(30));

  document.components[0].metadata.notation.reset();
  document.models[0].metadata.notation.reset();
  EXPECT_TRUE(collect_declaration_notations(document).empty());
}

// ---- set_declaration_metadata -------------------------------------------------

const char* const kOwnerMessage = "metadata needs one exact declaration owner";
const char* const kLengthMessage = "documentation exceeds 16384 bytes";

TEST(DeclarationMetadata, Refusals) {
  const TextRange member = fixture_range(61);
  const std::string too_long(16385, 'd');
  std::string multibyte(16383, 'a');
  multibyte += "\xC3\xA9";  // 16384 characters, 16385 bytes
  struct Row {
    const char* label;
    TextRange range;
    std::string documentation;
    bool duplicate_import;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"no owner", TextRange{1, 2}, "d", false, kOwnerMessage},
      {"containing range", TextRange{member.start, member.end + 1}, "d", false, kOwnerMessage},
      {"inner range", TextRange{member.start + 1, member.end}, "d", false, kOwnerMessage},
      {"two owners", fixture_range(50), "d", true, kOwnerMessage},
      {"owner before length", TextRange{1, 2}, too_long, false, kOwnerMessage},
      {"16385 bytes", member, too_long, false, kLengthMessage},
      {"multibyte", member, multibyte, false, kLengthMessage},
      {"16384 bytes", member, std::string(16384, 'd'), false, ""},
  };
  for (const Row& row : rows) {
    AstDocument document = walk_document();
    if (row.duplicate_import) {
      document.imports.push_back(document.imports[0]);
      document.imports.back().alias = "again";
    }
    EXPECT_EQ(
        message_of(set_declaration_metadata(std::move(document), row.range.start, row.range.end,
                                            row.documentation, symbol_notation(U'x', kRange))),
        row.expected)
        << row.label;
  }
}

TEST(DeclarationMetadata, ReplacesTheNestedOwnerOnly) {
  const AstDocument before = walk_document();
  const TextRange member = fixture_range(62);
  const Notation notation = symbol_notation(U'm', TextRange{3, 4});
  auto changed = set_declaration_metadata(before, member.start, member.end, "a member", notation);
  ASSERT_TRUE(changed) << changed.error().message;

  AstDocument expected = before;
  AstComments& metadata = expected.records[0].members[1].metadata;
  // Stored at the owner's range, whatever range the caller's values had.
  metadata.documentation = AstDocumentation{"a member", member};
  metadata.notation = notation;
  EXPECT_EQ(*changed, expected);
}

TEST(DeclarationMetadata, AbsentValuesClearAndCommentsStay) {
  const AstDocument before = walk_document();
  const TextRange component = fixture_range(10);
  auto changed =
      set_declaration_metadata(before, component.start, component.end, std::nullopt, std::nullopt);
  ASSERT_TRUE(changed) << changed.error().message;
  const AstComments& metadata = changed->components[0].metadata;
  EXPECT_FALSE(metadata.documentation);
  EXPECT_FALSE(metadata.notation);
  EXPECT_EQ(metadata.comments, before.components[0].metadata.comments);
  EXPECT_EQ(metadata.range, before.components[0].metadata.range);
}

TEST(DeclarationMetadata, LastOrdinalAddressesTheSaturatedRange) {
  AstDocument document = walk_document();
  document.connectors[0].range = ordinal_range(4294967295u);
  ASSERT_EQ(document.connectors[0].range, (TextRange{4294967295u, 4294967295u}));
  auto changed =
      set_declaration_metadata(std::move(document), 4294967295u, 4294967295u, "last", std::nullopt);
  ASSERT_TRUE(changed) << changed.error().message;
  EXPECT_EQ(changed->connectors[0].metadata.documentation,
            (AstDocumentation{"last", TextRange{4294967295u, 4294967295u}}));
}

// ---- write_owner_notations ----------------------------------------------------

TEST(OwnerNotations, TakenByRangeAndOverwriteEveryOwner) {
  AstDocument document = walk_document();
  OwnerNotations notations;
  notations.emplace(fixture_range(63), symbol_notation(U'r', fixture_range(63)));
  notations.emplace(fixture_range(68), symbol_notation(U'a', fixture_range(68)));
  notations.emplace(TextRange{1, 2}, symbol_notation(U'z', TextRange{1, 2}));
  write_owner_notations(document, notations);

  ASSERT_EQ(notations.size(), 1u);
  EXPECT_EQ(notations.begin()->first, (TextRange{1, 2}));
  const std::vector<DeclarationNotation> listed = collect_declaration_notations(document);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].range, fixture_range(63));
  EXPECT_EQ(*listed[0].notation, symbol_notation(U'r', fixture_range(63)));
  EXPECT_EQ(listed[1].range, fixture_range(68));
  // The component's and the model's notations were overwritten with none;
  // their documentation stays.
  EXPECT_TRUE(document.components[0].metadata.documentation);
}

TEST(OwnerNotations, FirstOfEqualRangesTakesTheIsland) {
  AstDocument document = test::fixture_document();  // member shares the record's range
  OwnerNotations notations;
  notations.emplace(fixture_range(51), symbol_notation(U'p', fixture_range(51)));
  write_owner_notations(document, notations);
  EXPECT_TRUE(notations.empty());
  EXPECT_TRUE(document.records[0].metadata.notation);
  EXPECT_FALSE(document.records[0].members[0].metadata.notation);
}

TEST(OwnerNotations, OnlyTheNotationPassAfterTheCommentPassKeepsBoth) {
  const auto comment_pass = [](AstDocument& document) {
    std::vector<TextRange> ranges;
    collect_owner_ranges(document, ranges);
    std::vector<AstComments> records;
    for (TextRange range : ranges) records.push_back(documented("doc", range));
    ASSERT_TRUE(write_owner_comments(document, records));
  };
  const auto notation_pass = [](AstDocument& document) {
    OwnerNotations notations;
    notations.emplace(fixture_range(58), symbol_notation(U'c', fixture_range(58)));
    write_owner_notations(document, notations);
  };

  AstDocument right = walk_document();
  comment_pass(right);
  notation_pass(right);
  EXPECT_TRUE(right.connectors[0].metadata.notation);
  EXPECT_EQ(right.connectors[0].metadata.documentation->text, "doc");

  AstDocument wrong = walk_document();
  notation_pass(wrong);
  comment_pass(wrong);
  EXPECT_TRUE(collect_declaration_notations(wrong).empty());
}

}  // namespace
}  // namespace zentar::lang
