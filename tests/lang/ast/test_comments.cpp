#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/ast/comments.hpp"
#include "lang/notation/notation_labels.hpp"

namespace zentar::lang {
namespace {

AstComment comment(std::uint8_t placement, bool after, std::uint64_t anchor) {
  return AstComment{"// note", placement, after, anchor, {4, 11}, false};
}

TEST(AstComment, AfterAndAnchorCountOnlyInsideTheOwner) {
  for (const std::uint8_t placement : {0, 1}) {
    EXPECT_EQ(comment(placement, false, 0), comment(placement, true, 7));
  }
  EXPECT_NE(comment(2, false, 0), comment(2, false, 7));
  EXPECT_NE(comment(2, false, 0), comment(2, true, 0));
  EXPECT_EQ(comment(2, true, 3), comment(2, true, 3));

  AstComment other = comment(0, false, 0);
  other.is_doc = true;
  EXPECT_NE(other, comment(0, false, 0));
  other = comment(0, false, 0);
  other.text = "// other";
  EXPECT_NE(other, comment(0, false, 0));
  other = comment(0, false, 0);
  other.range = {4, 12};
  EXPECT_NE(other, comment(0, false, 0));
  EXPECT_NE(comment(0, false, 0), comment(1, false, 0));
}

TEST(AstCommentEntry, ComparesThePayloadOfItsKind) {
  const AstCommentEntry token{0, 3, {10, 20}, {1, 5}};
  EXPECT_EQ(token, (AstCommentEntry{0, 3, {0, 0}, {1, 5}}));
  EXPECT_NE(token, (AstCommentEntry{0, 4, {10, 20}, {1, 5}}));
  EXPECT_NE(token, (AstCommentEntry{0, 3, {10, 20}, {1, 6}}));
  const AstCommentEntry child{1, 3, {10, 20}, {10, 20}};
  EXPECT_EQ(child, (AstCommentEntry{1, 9, {10, 20}, {10, 20}}));
  EXPECT_NE(child, (AstCommentEntry{1, 3, {10, 21}, {10, 20}}));
  EXPECT_NE(token, (AstCommentEntry{1, 3, {10, 20}, {1, 5}}));
}

AstComments sample() {
  AstComments c = new_owner_comments({0, 40});
  c.comments.push_back(AstComment{
      "// a long enough comment to leave small-string storage", 2, true, 1, {2, 9}, false});
  c.entries.push_back(AstCommentEntry{0, 5, {}, {2, 9}});
  c.entries.push_back(AstCommentEntry{1, 0, {12, 30}, {12, 30}});
  c.documentation =
      AstDocumentation{"Velocity of the fluid, long enough to be on the heap", {0, 40}};
  c.notation = Notation{NotationNode{notation::Symbol{notation_named_code(2)}}, {10, 20}, 9};
  return c;
}

TEST(AstComments, NewOwnerRecordIsEmpty) {
  const AstComments c = new_owner_comments({3, 9});
  EXPECT_TRUE(c.comments.empty());
  EXPECT_TRUE(c.entries.empty());
  EXPECT_FALSE(c.documentation);
  EXPECT_FALSE(c.notation);
  EXPECT_EQ(c.range, (TextRange{3, 9}));
}

TEST(AstComments, CopyOwnsItsTextsAndEqualityCoversMetadata) {
  const AstComments original = sample();
  const AstComments copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_NE(copy.comments[0].text.data(), original.comments[0].text.data());
  EXPECT_NE(copy.documentation->text.data(), original.documentation->text.data());

  AstComments changed = sample();
  changed.documentation.reset();
  EXPECT_NE(changed, original);
  changed = sample();
  changed.notation->node = NotationNode{notation::Symbol{notation_named_code(3)}};
  EXPECT_NE(changed, original);
  changed = sample();
  // Bits beyond a named symbol's kind carry nothing.
  changed.notation->node = NotationNode{notation::Symbol{notation_named_code(2) | 0xAB00}};
  EXPECT_EQ(changed, original);
  changed = sample();
  changed.entries.pop_back();
  EXPECT_NE(changed, original);
}

TEST(DocumentationDisplay, EscapesEachLine) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"\t# word\r\n", "\\# word"},
      {"   ", ""},
      {"_word_", "_word_"},
      {"*a", "*a"},
      {"* a", "\\* a"},
      {"*\xC2\xA0"
       "a",
       "\\*\xC2\xA0"
       "a"},
      {"***", "\\*\\*\\*"},
      {"* _ *", "\\* \\_ \\*"},
      {"- _ *", "\\- _ *"},
      {"12) x", "12\\) x"},
      {"a) x", "a) x"},
      {"x 1)", "x 1)"},
      {")", ")"},
      {"1. word", "1&#46; word"},
      {"a@b @", "a&#64;b &#64;"},
      {"a & b: c.", "a &amp; b&#58; c&#46;"},
      {"!#+-<=>[\\]`|~", "\\!\\#\\+\\-\\<\\=\\>\\[\\\\\\]\\`\\|\\~"},
      {"x\ty", "x y"},
      {"a\x01"
       "b\x7f"
       "c\rd",
       "abcd"},
      {"a\xC2\x85"
       "b",
       "ab"},
      {"\xC2\xA0\xE3\x80\x80 x \xE2\x80\xA8", "x"},
      {"\xC3\xA9*(", "\xC3\xA9*("},
      {"\xFF"
       "a",
       "\xFF"
       "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escape_documentation_lines(c.text), std::vector<std::string>{c.shown}) << c.text;
  }
}

TEST(DocumentationDisplay, SplitsLines) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(escape_documentation_lines(""), Lines{});
  EXPECT_EQ(escape_documentation_lines("\n"), Lines{""});
  EXPECT_EQ(escape_documentation_lines("a\n"), Lines{"a"});
  EXPECT_EQ(escape_documentation_lines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(escape_documentation_lines("a\r\nb\r\n\r\n"), (Lines{"a", "b", ""}));
  EXPECT_EQ(display_documentation("Flux.\n* first\n2) second\n"),
            "Flux&#46;\n\\* first\n2\\) second");
  EXPECT_EQ(display_documentation(""), "");
}

TEST(AstComments, DebugRendering) {
  AstComments c = new_owner_comments({0, 9});
  c.comments.push_back(AstComment{"// x", 0, false, 0, {0, 4}, true});
  EXPECT_EQ(core::debug_render(c),
            "AstComments { comments: [AstComment { text: \"// x\", placement: 0, after: false, "
            "anchor: 0, range: TextRange { start: 0, end: 4 }, is_doc: true }], entries: [], "
            "documentation: None, notation: None, range: TextRange { start: 0, end: 9 } }");
}

}  // namespace
}  // namespace zentar::lang
