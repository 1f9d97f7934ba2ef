// The parser frame: cursor, expectations, error spans, the recovery helpers
// and declaration names with notation islands.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "lang/notation/notation_parse.hpp"
#include "parse_support.hpp"

namespace zentar::lang::test {
namespace {

TEST(ParseFrame, ExpectKeywordReportsAtCurrentAndConsumesNothing) {
  ParseFixture f("  ;");
  EXPECT_FALSE(expect_keyword(f.parser(), "import"));
  EXPECT_EQ(f.diagnostics(), (Diags{syntax("expected `import`", 2, 3)}));
  EXPECT_EQ(f.current_kind(), TokenKind::Semicolon);

  ParseFixture g("import x");
  std::optional<Token> token = expect_keyword(g.parser(), "import");
  ASSERT_TRUE(token);
  EXPECT_EQ((std::pair{token->start, token->end}), (std::pair{0u, 6u}));
  EXPECT_EQ(g.current_start(), 7u);
}

TEST(ParseFrame, KeywordsCompareByteForByte) {
  ParseFixture f("Import");
  EXPECT_FALSE(at_keyword(f.parser(), "import"));
  EXPECT_TRUE(at_keyword(f.parser(), "Import"));
  EXPECT_FALSE(at_keyword(f.parser(), "Impor"));
}

TEST(ParseFrame, EndOfInputIsNeverPassed) {
  ParseFixture f("x // done");
  next_token(f.parser());
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(expect_token(f.parser(), TokenKind::Semicolon, "`;` after x"));
    EXPECT_EQ(next_token(f.parser()).kind, TokenKind::EndOfInput);
  }
  EXPECT_EQ(f.diagnostics(), (Diags(3, syntax("expected `;` after x", 9, 9))));

  ParseFixture empty("");
  EXPECT_FALSE(expect_token(empty.parser(), TokenKind::Identifier, "name"));
  EXPECT_EQ(empty.diagnostics(), (Diags{syntax("expected name", 0, 0)}));
}

TEST(ParseFrame, NamePaths) {
  ParseFixture f("Pkg . // note\n  Length;");
  std::optional<NamePath> path = expect_name_path(f.parser(), "dimension name");
  ASSERT_TRUE(path);
  EXPECT_EQ(path->text, "Pkg.Length");
  EXPECT_EQ(path->segment_count(), 2u);
  EXPECT_EQ(path->range, (TextRange{0, 22}));
  EXPECT_EQ(f.current_kind(), TokenKind::Semicolon);

  struct Case {
    const char* source;
    Diags diagnostics;
  };
  const Case failures[] = {
      {"a.;", {syntax("expected contract name", 2, 3)}},
      {"a.b.", {syntax("expected contract name", 4, 4)}},
      {"1", {syntax("expected contract name", 0, 1)}},
  };
  for (const Case& c : failures) {
    ParseFixture g(c.source);
    EXPECT_FALSE(expect_name_path(g.parser(), "contract name")) << c.source;
    EXPECT_EQ(g.diagnostics(), c.diagnostics) << c.source;
  }
}

TEST(ParseFrame, UnsignedIntegers) {
  struct Case {
    const char* source;
    std::optional<std::uint64_t> value;
    Diags diagnostics;
  };
  const std::string must = "zero-based boundary axis must be an unsigned integer";
  const Case cases[] = {
      {"0", 0, {}},
      {"007", 7, {}},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max(), {}},
      {"18446744073709551616", std::nullopt, {syntax(must, 0, 20)}},
      {"99999999999999999999999", std::nullopt, {syntax(must, 0, 23)}},
      {"1.5", std::nullopt, {syntax(must, 0, 3)}},
      {"1e3", std::nullopt, {syntax(must, 0, 3)}},
      {"x", std::nullopt, {syntax("expected zero-based boundary axis", 0, 1)}},
  };
  for (const Case& c : cases) {
    ParseFixture f(c.source);
    EXPECT_EQ(expect_unsigned_integer(f.parser(), "zero-based boundary axis"), c.value) << c.source;
    EXPECT_EQ(f.diagnostics(), c.diagnostics) << c.source;
    // A number is taken even when it is refused.
    if (c.source[0] != 'x') {
      EXPECT_TRUE(f.at_end()) << c.source;
    }
  }
}

TEST(ParseFrame, ErrorSpans) {
  ParseFixture f("a  b");
  next_token(f.parser());
  error_at_previous(f.parser(), "after next");
  peek_token(f.parser());
  error_at_previous(f.parser(), "after peek");
  error_at_current(f.parser(), "current");
  push_syntax_error(f.parser(), f.parser().tokens[0], "pushed");
  EXPECT_EQ(f.diagnostics(), (Diags{syntax("after next", 0, 1), syntax("after peek", 1, 3),
                                    syntax("current", 3, 4), syntax("pushed", 0, 1)}));
  ASSERT_NE(f.parser().diagnostics[0].source_span(), nullptr);
  EXPECT_EQ(f.parser().diagnostics[0].source_span()->file, kParseFile);

  ParseFixture start("x");
  error_at_previous(start.parser(), "at start");
  EXPECT_EQ(start.diagnostics(), (Diags{syntax("at start", 0, 1)}));
}

TEST(ParseFrame, LookAheadAndPreviousEnd) {
  ParseFixture f("a // c\n = b");
  EXPECT_EQ(previous_token_end(f.parser()), 0u);
  peek_token(f.parser());
  std::optional<Token> second = peek_second_token(f.parser());
  ASSERT_TRUE(second);
  EXPECT_EQ(second->kind, TokenKind::Equals);
  next_token(f.parser());
  peek_token(f.parser());
  EXPECT_EQ(previous_token_end(f.parser()), 1u);  // not the comment's end
  next_token(f.parser());
  next_token(f.parser());
  EXPECT_FALSE(peek_second_token(f.parser()));
}

TEST(ParseFrame, Recovery) {
  struct Case {
    const char* source;
    bool body;  // skip_body_item, else skip_to_declaration
    std::uint32_t stop;
  };
  const Case cases[] = {
      {"a b ; c", true, 6},  // after the `;`
      {"a b } c", true, 4},  // before the `}`
      {"a b", true, 3},      // at the end
      {"; c", true, 2},      // a lone `;` is taken
      {"import x; model M", false, 10},
      {"dimension L = 1; import y; enum E", false, 27},
      {"x Model y", false, 9},  // keywords compare by exact text
      {"record R", false, 0},   // already at a declaration
  };
  for (const Case& c : cases) {
    ParseFixture f(c.source);
    if (c.body) {
      skip_body_item(f.parser());
    } else {
      skip_to_declaration(f.parser());
    }
    EXPECT_EQ(f.current_start(), c.stop) << c.source;
    EXPECT_TRUE(f.diagnostics().empty()) << c.source;
  }
}

TEST(ParseFrame, DeclarationNames) {
  ParseFixture f("velocity @{\\hat{\\mathbf{v}}} ;");
  std::optional<DeclarationName> name = parse_declaration_name(f.parser(), "field name");
  ASSERT_TRUE(name);
  EXPECT_EQ(*name, (DeclarationName{"velocity", TextRange{0, 8}}));
  ASSERT_EQ(f.parser().notations.size(), 1u);
  EXPECT_EQ(f.parser().notations[0].name, (TextRange{0, 8}));
  EXPECT_EQ(f.parser().notations[0].island, (TextRange{9, 28}));
  EXPECT_EQ(f.parser().notations[0].notation, *parse_notation("@{\\hat{\\mathbf{v}}}"));
  EXPECT_EQ(f.current_kind(), TokenKind::Semicolon);
  EXPECT_TRUE(f.diagnostics().empty());

  // A bad island is reported inside the island; the name still succeeds and
  // the island stays taken.
  ParseFixture bad("x @{x+y};");
  name = parse_declaration_name(bad.parser(), "field name");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text, "x");
  EXPECT_TRUE(bad.parser().notations.empty());
  EXPECT_EQ(bad.diagnostics(), (Diags{syntax("expected a notation group delimiter", 5, 6)}));
  EXPECT_EQ(bad.current_kind(), TokenKind::Semicolon);

  ParseFixture plain("x;");
  EXPECT_TRUE(parse_declaration_name(plain.parser(), "field name"));
  EXPECT_TRUE(plain.parser().notations.empty());

  ParseFixture missing("@{x}");
  EXPECT_FALSE(parse_declaration_name(missing.parser(), "field name"));
  EXPECT_EQ(missing.diagnostics(), (Diags{syntax("expected field name", 0, 4)}));
}

}  // namespace
}  // namespace zentar::lang::test
