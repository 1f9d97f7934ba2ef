// Comment placement: comments of reformatted code come back at the
// equivalent place, travel with declarations the printer reorders, and are
// never lost when their place cannot be matched.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "test_format_support.hpp"

namespace zentar::lang {
namespace {

using test::format_source;

// Formatting the formatted text must change nothing.
std::string stable(const std::string& source) {
  const std::string once = format_source(source);
  EXPECT_EQ(format_source(once), once) << once;
  return once;
}

TEST(FormatComments, TravelWithTheirDeclarationWhenKindsAreReordered) {
  EXPECT_EQ(stable("model M() {}\n\n// about E\nenum E { a } // tags\n"),
            "// about E\nenum E { a } // tags\nmodel M() {\n}\n");
}

TEST(FormatComments, TrailingAndLeadingCommentsOfStatements) {
  EXPECT_EQ(stable("model M() { variable u: V; // speed\n  // the gain\n"
                   "  parameter k: 1 = 2;   relation r { u = k; // law\n } }"),
            "model M() {\n  variable u: V; // speed\n  // the gain\n  parameter k: 1 = 2;\n"
            "  relation r {\n    u = k; // law\n  }\n}\n");
}

TEST(FormatComments, CommentBeforeADroppedTokenGoesBeforeTheNextOneKept) {
  // The parentheses are not printed; the comment after `a` stays after it.
  EXPECT_EQ(stable("model M() { relation r { u = (a // note\n + b); } }"),
            "model M() {\n  relation r {\n    u = a // note\n    + b;\n  }\n}\n");
}

TEST(FormatComments, StrayDocumentationIsFollowedByAnEmptyLine) {
  EXPECT_EQ(stable("enum A { a }\n/// not attached\n\nenum B { b }\n"),
            "enum A { a }\n\n/// not attached\n\nenum B { b }\n");
}

// The output uses line feeds only and ends in exactly one, whatever line
// ends the source used and wherever its comments stood; a run of stray
// documentation lines stays one run.
TEST(FormatComments, OutputUsesLineFeedsAndEndsInOne) {
  struct Case {
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {"model A() {}\n/// d1\n/// d2\n", "model A() {\n}\n/// d1\n/// d2\n"},
      {"model A() {}\n/// d1\n// c\n", "model A() {\n}\n/// d1\n\n// c\n"},
      {"enum A { a }\n/// d1\n/// d2\n\nenum B { b }\n",
       "enum A { a }\n\n/// d1\n/// d2\n\nenum B { b }\n"},
      {"model A() {}\r\n// c1\r\nmodel B() {} // t\r\n",
       "model A() {\n}\n\n// c1\nmodel B() {\n} // t\n"},
      {"enum A { a }\r\n/// d1\r\n/// d2\r\n\r\n/// doc\r\nenum B { b } // t\r\r\n",
       "enum A { a }\n\n/// d1\n/// d2\n\n/// doc\nenum B { b } // t\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(stable(c.source), c.expected) << c.source;
}

TEST(FormatComments, CommentsInsideSignaturesAndMembers) {
  EXPECT_EQ(stable("record R { x: integer, // first\n y: integer }\n"
                   "model M(\n  // the gain\n  parameter k: 1, // of the loop\n) {}\n"),
            "record R {\n    x: integer, // first\n    y: integer,\n}\n\n"
            "model M(\n  // the gain\n  parameter k: 1, // of the loop\n) {\n}\n");
}

TEST(FormatComments, AnUnmatchableMiddleFallsBackToTheMatchedSuffix) {
  // Every term loses its parentheses, so the middle of the relation's shape
  // is far beyond the matching bound; the comment lands before the first
  // element of the common suffix, the ";".
  std::string terms;
  std::string printed;
  for (int i = 0; i < 200; ++i) {
    const std::string term = "a" + std::to_string(i);
    terms += (i == 0 ? "(" : " + (") + term + ")";
    printed += (i == 0 ? "" : " + ") + term;
    if (i == 100) terms += " // middle\n";
  }
  EXPECT_EQ(stable("model M() { relation r { u = " + terms + "; } }"),
            "model M() {\n  relation r {\n    u = " + printed + " // middle\n    ;\n  }\n}\n");
}

// Comments dropped after random tokens of canonical sources, as trailing
// comments, own-line comments, documentation lines and stray documentation
// blocks: the formatted text parses to the same tree with the same
// documentation, keeps every comment, and is a fixed point.
TEST(FormatComments, SurviveWhereverTheyStand) {
  std::mt19937 random(11);
  const std::string kinds[] = {" // trailing\n", "\n// own line\n", "\n/// doc\n",
                               "\n\n/// stray\n\n"};
  std::size_t checked = 0;
  for (const char* name : {"format/bodies.formatted.znt", "format/declarations.formatted.znt",
                           "format/formulations.formatted.znt", "pump_plant.znt"}) {
    const std::string base = test::read_text_file(test::fixture_path(name));
    std::vector<std::uint32_t> token_ends;
    for (const Token& token : parse_source(name, base).tokens) {
      if (token.kind != TokenKind::Whitespace && token.kind != TokenKind::EndOfInput) {
        token_ends.push_back(token.end);
      }
    }
    ASSERT_FALSE(token_ends.empty()) << name;
    for (int trial = 0; trial < 30; ++trial) {
      std::vector<std::uint32_t> at;
      for (int k = 0; k < 6; ++k) at.push_back(token_ends[random() % token_ends.size()]);
      std::sort(at.rbegin(), at.rend());
      std::string source = base;
      for (const std::uint32_t offset : at) source.insert(offset, kinds[random() % 4]);
      ParsedSource first = parse_source("first.znt", source);
      // A comment between the two characters of "<=" or ">=" splits the
      // operator, and the source no longer parses.
      if (!first.diagnostics.empty() || !first.document) continue;
      ++checked;
      const core::Expected<std::string> text = format_document(*first.document);
      ASSERT_TRUE(text.has_value());
      ParsedSource second = parse_source("second.znt", *text);
      ASSERT_TRUE(second.diagnostics.empty() && second.document) << source << "\n----\n" << *text;
      EXPECT_EQ(test::tree_shape(*second.document), test::tree_shape(*first.document))
          << source << "\n----\n"
          << *text;
      EXPECT_EQ(test::comment_texts(second, *text), test::comment_texts(first, source)) << *text;
      EXPECT_EQ(format_document(*second.document).value_or(""), *text) << source;
    }
  }
  EXPECT_GT(checked, 50u);
}

}  // namespace
}  // namespace zentar::lang
