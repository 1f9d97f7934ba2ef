#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/diagnostic.hpp"
#include "lang/lexer/lexer.hpp"
#include "lang/lexer/token.hpp"

namespace zentar::lang {
namespace {

using K = TokenKind;

struct ExpectedToken {
  TokenKind kind;
  std::uint32_t start;
  std::uint32_t end;
};

struct ExpectedDiagnostic {
  std::string message;
  std::uint32_t start;
  std::uint32_t end;
};

struct LexCase {
  std::string name;
  std::string source;
  std::vector<ExpectedToken> tokens;  // EndOfInput is implied
  std::vector<ExpectedDiagnostic> diagnostics = {};
};

std::string invalid(std::string_view shown) {
  return "invalid Zentar Language token \"" + std::string(shown) + "\"";
}

const std::string kUnterminated = "notation is unterminated or exceeds the 1024-byte limit";

std::string token_list_text(const LexedSource& lexed) {
  std::string out;
  for (const Token& t : lexed.tokens()) {
    out += std::string(debug_name(t.kind)) + "(" + std::to_string(t.start) + "-" +
           std::to_string(t.end) + ") ";
  }
  return out;
}

bool closes_island(std::string_view text) {
  int depth = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i + 1 == text.size();
  }
  return false;
}

// The structural promises of every lex: gap-free tokens that reproduce the
// source, one EndOfInput at the end, and one ZT0601 diagnostic over exactly
// each Invalid token and each unterminated island, in source order.
void expect_well_formed(const LexedSource& lexed, std::string_view source,
                        std::string_view file = "test.znt") {
  const auto& tokens = lexed.tokens();
  ASSERT_FALSE(tokens.empty());
  EXPECT_EQ(lexed.source(), source);
  std::string joined;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> error_spans;
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    ASSERT_EQ(t.start, at) << "gap or overlap before token " << i;
    ASSERT_LE(t.start, t.end);
    EXPECT_EQ(t.kind == K::EndOfInput, i + 1 == tokens.size());
    EXPECT_EQ(lexed.text(i), lexed.text(t));
    if (t.kind != K::EndOfInput) {
      EXPECT_GT(t.end, t.start) << "empty token " << i;
    }
    const std::string_view text = lexed.text(i);
    joined += text;
    if (t.kind == K::Invalid || (t.kind == K::NotationIsland && !closes_island(text))) {
      error_spans.emplace_back(t.start, t.end);
    }
    at = t.end;
  }
  EXPECT_EQ(tokens.back().start, source.size());
  EXPECT_EQ(joined, source);
  ASSERT_EQ(lexed.diagnostics().size(), error_spans.size());
  for (std::size_t i = 0; i < error_spans.size(); ++i) {
    const core::Diagnostic& d = lexed.diagnostics()[i];
    EXPECT_EQ(d.code.text(), "ZT0601");
    EXPECT_EQ(d.severity, core::Severity::Error);
    ASSERT_NE(d.source_span(), nullptr);
    EXPECT_EQ(d.source_span()->file, file);
    EXPECT_EQ(std::make_pair(d.source_span()->start, d.source_span()->end), error_spans[i]);
  }
}

void check_case(const LexCase& c) {
  SCOPED_TRACE(c.name);
  const LexedSource lexed = lex_str("test.znt", c.source);
  expect_well_formed(lexed, c.source);

  std::vector<Token> expected;
  for (const ExpectedToken& t : c.tokens) expected.push_back(Token{t.start, t.end, t.kind});
  const auto n = static_cast<std::uint32_t>(c.source.size());
  expected.push_back(Token{n, n, K::EndOfInput});
  EXPECT_EQ(lexed.tokens(), expected) << "got " << token_list_text(lexed);

  ASSERT_EQ(lexed.diagnostics().size(), c.diagnostics.size());
  for (std::size_t i = 0; i < c.diagnostics.size(); ++i) {
    const core::Diagnostic& d = lexed.diagnostics()[i];
    EXPECT_EQ(d.message, c.diagnostics[i].message);
    EXPECT_EQ(d.source_span()->start, c.diagnostics[i].start);
    EXPECT_EQ(d.source_span()->end, c.diagnostics[i].end);
  }
}

TEST(Lexer, TriviaIdentifiersAndComments) {
  const std::vector<LexCase> cases = {
      {"empty source", "", {}},
      {"keyword and name",
       "model M",
       {{K::Identifier, 0, 5}, {K::Whitespace, 5, 6}, {K::Identifier, 6, 7}}},
      {"identifier characters",
       "_a1 B_9z",
       {{K::Identifier, 0, 3}, {K::Whitespace, 3, 4}, {K::Identifier, 4, 8}}},
      {"all five whitespace bytes in one run",
       "\t\n\f\r x",
       {{K::Whitespace, 0, 5}, {K::Identifier, 5, 6}}},
      {"line feed stays out of the comment",
       "// c\nx",
       {{K::LineComment, 0, 4}, {K::Whitespace, 4, 5}, {K::Identifier, 5, 6}}},
      {"carriage return stays in the comment",
       "// a\r\nb",
       {{K::LineComment, 0, 5}, {K::Whitespace, 5, 6}, {K::Identifier, 6, 7}}},
      {"three slashes document", "/// doc\n", {{K::DocComment, 0, 7}, {K::Whitespace, 7, 8}}},
      {"three slashes then text at once", "///x", {{K::DocComment, 0, 4}}},
      {"three slashes at the end", "///", {{K::DocComment, 0, 3}}},
      {"four slashes", "//// x", {{K::LineComment, 0, 6}}},
      {"four slashes at the end", "////", {{K::LineComment, 0, 4}}},
      {"two slashes at the end", "//", {{K::LineComment, 0, 2}}},
      {"comment keeps invalid bytes", "// \x01\xff@", {{K::LineComment, 0, 6}}},
      {"single slash", "a/b", {{K::Identifier, 0, 1}, {K::Slash, 1, 2}, {K::Identifier, 2, 3}}},
      {"slash at the end", "/", {{K::Slash, 0, 1}}},
  };
  for (const LexCase& c : cases) check_case(c);
}

TEST(Lexer, Punctuators) {
  const std::vector<LexCase> cases = {
      {"one-byte punctuators",
       "{}()[]:;,.+*^<>",
       {{K::LeftBrace, 0, 1},
        {K::RightBrace, 1, 2},
        {K::LeftParen, 2, 3},
        {K::RightParen, 3, 4},
        {K::LeftBracket, 4, 5},
        {K::RightBracket, 5, 6},
        {K::Colon, 6, 7},
        {K::Semicolon, 7, 8},
        {K::Comma, 8, 9},
        {K::Dot, 9, 10},
        {K::Plus, 10, 11},
        {K::Star, 11, 12},
        {K::Caret, 12, 13},
        {K::Less, 13, 14},
        {K::Greater, 14, 15}}},
      {"no less-or-equal token", "<=", {{K::Less, 0, 1}, {K::Equals, 1, 2}}},
      {"no greater-or-equal token", ">=", {{K::Greater, 0, 1}, {K::Equals, 1, 2}}},
      {"fat arrow", "=>", {{K::FatArrow, 0, 2}}},
      {"arrow", "->", {{K::Arrow, 0, 2}}},
      {"double equals", "==", {{K::EqualsEquals, 0, 2}}},
      {"bang equals", "!=", {{K::BangEquals, 0, 2}}},
      {"triple equals", "===", {{K::EqualsEquals, 0, 2}, {K::Equals, 2, 3}}},
      {"fat arrow then equals", "=>=", {{K::FatArrow, 0, 2}, {K::Equals, 2, 3}}},
      {"equals at the end", "a=", {{K::Identifier, 0, 1}, {K::Equals, 1, 2}}},
      {"minus minus", "--", {{K::Minus, 0, 1}, {K::Minus, 1, 2}}},
      {"minus at the end", "-", {{K::Minus, 0, 1}}},
      {"lone bang before a letter",
       "!x",
       {{K::Invalid, 0, 1}, {K::Identifier, 1, 2}},
       {{invalid("!"), 0, 1}}},
      {"bang at the end", "!", {{K::Invalid, 0, 1}}, {{invalid("!"), 0, 1}}},
      {"no and or or tokens",
       "&&||",
       {{K::Invalid, 0, 1}, {K::Invalid, 1, 2}, {K::Invalid, 2, 3}, {K::Invalid, 3, 4}},
       {{invalid("&"), 0, 1}, {invalid("&"), 1, 2}, {invalid("|"), 2, 3}, {invalid("|"), 3, 4}}},
  };
  for (const LexCase& c : cases) check_case(c);
}

TEST(Lexer, Numbers) {
  const std::vector<LexCase> cases = {
      {"integer", "42", {{K::Number, 0, 2}}},
      {"fraction and signed exponent", "1.5e-3", {{K::Number, 0, 6}}},
      {"capital exponent with plus", "10.25E+10", {{K::Number, 0, 9}}},
      {"exponent without sign", "3e7", {{K::Number, 0, 3}}},
      {"dot then letter ends before the dot",
       "1.x",
       {{K::Number, 0, 1}, {K::Dot, 1, 2}, {K::Identifier, 2, 3}}},
      {"dot at the end", "7.", {{K::Number, 0, 1}, {K::Dot, 1, 2}}},
      {"dot then exponent is no fraction",
       "1.e5",
       {{K::Number, 0, 1}, {K::Dot, 1, 2}, {K::Identifier, 2, 4}}},
      {"only one fraction", "1.2.3", {{K::Number, 0, 3}, {K::Dot, 3, 4}, {K::Number, 4, 5}}},
      {"letters after digits", "2x", {{K::Number, 0, 1}, {K::Identifier, 1, 2}}},
      {"e and plus without digit",
       "1e+",
       {{K::Number, 0, 1}, {K::Identifier, 1, 2}, {K::Plus, 2, 3}}},
      {"e and minus then letter",
       "1e-x",
       {{K::Number, 0, 1}, {K::Identifier, 1, 2}, {K::Minus, 2, 3}, {K::Identifier, 3, 4}}},
      {"e at the end", "5e", {{K::Number, 0, 1}, {K::Identifier, 1, 2}}},
      {"exponent then letters", "12e3x", {{K::Number, 0, 4}, {K::Identifier, 4, 5}}},
      {"exponent ends at its digits",
       "1e2.5",
       {{K::Number, 0, 3}, {K::Dot, 3, 4}, {K::Number, 4, 5}}},
      {"no leading sign", "-1", {{K::Minus, 0, 1}, {K::Number, 1, 2}}},
      {"no leading dot", ".5", {{K::Dot, 0, 1}, {K::Number, 1, 2}}},
      {"identifier keeps its digits", "x2e5", {{K::Identifier, 0, 4}}},
  };
  for (const LexCase& c : cases) check_case(c);
}

TEST(Lexer, NotationIslands) {
  const std::string x1021(1021, 'x');
  const std::string x1022(1022, 'x');
  const std::vector<LexCase> cases = {
      {"nested braces",
       "@{a{b}c}d} ",
       {{K::NotationIsland, 0, 8},
        {K::Identifier, 8, 9},
        {K::RightBrace, 9, 10},
        {K::Whitespace, 10, 11}}},
      {"after a name",
       "v@{\\vec{v}};",
       {{K::Identifier, 0, 1}, {K::NotationIsland, 1, 11}, {K::Semicolon, 11, 12}}},
      {"empty braces", "@{}", {{K::NotationIsland, 0, 3}}},
      {"comments, quotes and non-ASCII are content",
       "@{// \" \xc3\xa9 ' \n}x",
       {{K::NotationIsland, 0, 14}, {K::Identifier, 14, 15}}},
      {"one letter then the end", "@{a", {{K::NotationIsland, 0, 3}}, {{kUnterminated, 0, 3}}},
      {"opening alone", "@{", {{K::NotationIsland, 0, 2}}, {{kUnterminated, 0, 2}}},
      {"unbalanced to the end",
       "x @{a{b}",
       {{K::Identifier, 0, 1}, {K::Whitespace, 1, 2}, {K::NotationIsland, 2, 8}},
       {{kUnterminated, 2, 8}}},
      {"at sign before a letter",
       "@x",
       {{K::Invalid, 0, 1}, {K::Identifier, 1, 2}},
       {{invalid("@"), 0, 1}}},
      {"at sign at the end",
       "a@",
       {{K::Identifier, 0, 1}, {K::Invalid, 1, 2}},
       {{invalid("@"), 1, 2}}},
      {"exactly 1024 bytes", "@{" + x1021 + "}", {{K::NotationIsland, 0, 1024}}},
      {"1025 bytes are cut to 1024",
       "@{" + x1022 + "}",
       {{K::NotationIsland, 0, 1024}, {K::RightBrace, 1024, 1025}},
       {{kUnterminated, 0, 1024}}},
      {"the window counts from the at sign",
       ";@{" + x1022 + "}",
       {{K::Semicolon, 0, 1}, {K::NotationIsland, 1, 1025}, {K::RightBrace, 1025, 1026}},
       {{kUnterminated, 1, 1025}}},
      {"cut moved back before a two-byte character",
       "@{" + x1021 + "\xc3\xa9}",
       {{K::NotationIsland, 0, 1023}, {K::Invalid, 1023, 1025}, {K::RightBrace, 1025, 1026}},
       {{kUnterminated, 0, 1023}, {invalid("\xc3\xa9"), 1023, 1025}}},
      {"cut moved back before a four-byte character",
       "@{" + std::string(1020, 'x') + "\xf0\x9f\x98\x80}",
       {{K::NotationIsland, 0, 1022}, {K::Invalid, 1022, 1026}, {K::RightBrace, 1026, 1027}},
       {{kUnterminated, 0, 1022}, {invalid("\xf0\x9f\x98\x80"), 1022, 1026}}},
      {"cut on a character boundary stays",
       "@{" + std::string(1020, 'x') + "\xc3\xa9}",
       {{K::NotationIsland, 0, 1024}, {K::RightBrace, 1024, 1025}},
       {{kUnterminated, 0, 1024}}},
      {"stray continuation bytes are not moved over",
       "@{" + x1021 + "\x80\x80}",
       {{K::NotationIsland, 0, 1024}, {K::Invalid, 1024, 1025}, {K::RightBrace, 1025, 1026}},
       {{kUnterminated, 0, 1024}, {invalid("\xef\xbf\xbd"), 1024, 1025}}},
  };
  for (const LexCase& c : cases) check_case(c);
}

TEST(Lexer, InvalidCharacters) {
  const std::vector<LexCase> cases = {
      {"question mark", "?", {{K::Invalid, 0, 1}}, {{invalid("?"), 0, 1}}},
      {"three in a row",
       "#$%",
       {{K::Invalid, 0, 1}, {K::Invalid, 1, 2}, {K::Invalid, 2, 3}},
       {{invalid("#"), 0, 1}, {invalid("$"), 1, 2}, {invalid("%"), 2, 3}}},
      {"apostrophe, backquote and tilde",
       "'`~",
       {{K::Invalid, 0, 1}, {K::Invalid, 1, 2}, {K::Invalid, 2, 3}},
       {{invalid("'"), 0, 1}, {invalid("`"), 1, 2}, {invalid("~"), 2, 3}}},
      {"NUL",
       std::string("a\0b", 3),
       {{K::Identifier, 0, 1}, {K::Invalid, 1, 2}, {K::Identifier, 2, 3}},
       {{invalid(R"(\0)"), 1, 2}}},
      {"backslash", "\\", {{K::Invalid, 0, 1}}, {{invalid(R"(\\)"), 0, 1}}},
      {"double quote", "\"", {{K::Invalid, 0, 1}}, {{invalid(R"(\")"), 0, 1}}},
      {"vertical tab is no whitespace",
       " \v ",
       {{K::Whitespace, 0, 1}, {K::Invalid, 1, 2}, {K::Whitespace, 2, 3}},
       {{invalid(R"(\u{b})"), 1, 2}}},
      {"other control byte", "\x1b", {{K::Invalid, 0, 1}}, {{invalid(R"(\u{1b})"), 0, 1}}},
      {"DEL", "\x7f", {{K::Invalid, 0, 1}}, {{invalid(R"(\u{7f})"), 0, 1}}},
      {"non-ASCII letter in running text",
       "a\xc3\xa9z",
       {{K::Identifier, 0, 1}, {K::Invalid, 1, 3}, {K::Identifier, 3, 4}},
       {{invalid("\xc3\xa9"), 1, 3}}},
      {"three-byte letter",
       "\xce\xb1\xe2\x88\x82",
       {{K::Invalid, 0, 2}, {K::Invalid, 2, 5}},
       {{invalid("\xce\xb1"), 0, 2}, {invalid("\xe2\x88\x82"), 2, 5}}},
      {"four-byte symbol stands as itself",
       "\xf0\x9f\x98\x80",
       {{K::Invalid, 0, 4}},
       {{invalid("\xf0\x9f\x98\x80"), 0, 4}}},
      {"no-break space", "\xc2\xa0", {{K::Invalid, 0, 2}}, {{invalid(R"(\u{a0})"), 0, 2}}},
      {"ideographic space", "\xe3\x80\x80", {{K::Invalid, 0, 3}}, {{invalid(R"(\u{3000})"), 0, 3}}},
      {"line separator", "\xe2\x80\xa8", {{K::Invalid, 0, 3}}, {{invalid(R"(\u{2028})"), 0, 3}}},
      {"C1 control", "\xc2\x85", {{K::Invalid, 0, 2}}, {{invalid(R"(\u{85})"), 0, 2}}},
      {"format character", "\xe2\x80\x8b", {{K::Invalid, 0, 3}}, {{invalid(R"(\u{200b})"), 0, 3}}},
      {"combining mark", "\xcc\x81", {{K::Invalid, 0, 2}}, {{invalid(R"(\u{301})"), 0, 2}}},
      {"combining mark of a letter category",
       "\xef\xbe\x9e",
       {{K::Invalid, 0, 3}},
       {{invalid(R"(\u{ff9e})"), 0, 3}}},
      {"private use", "\xee\x80\x80", {{K::Invalid, 0, 3}}, {{invalid(R"(\u{e000})"), 0, 3}}},
      {"unassigned", "\xcd\xb8", {{K::Invalid, 0, 2}}, {{invalid(R"(\u{378})"), 0, 2}}},
      {"supplementary private use",
       "\xf3\xb0\x80\x80",
       {{K::Invalid, 0, 4}},
       {{invalid(R"(\u{f0000})"), 0, 4}}},
  };
  for (const LexCase& c : cases) check_case(c);
}

// Bytes that begin no well-formed UTF-8 character are one Invalid token each
// and are shown as the replacement character.
TEST(Lexer, DiagnosticsStopAtTheBound) {
  const LexedSource full = lex_str("b.znt", std::string(kMaxFrontEndDiagnostics, '$'));
  ASSERT_EQ(full.diagnostics().size(), kMaxFrontEndDiagnostics);
  EXPECT_EQ(full.diagnostics().back().message, invalid("$"));

  // Lexing goes on over the whole source; the last kept diagnostic says
  // that more were dropped.
  const LexedSource over = lex_str("b.znt", std::string(100000, '$') + "@{");
  EXPECT_EQ(over.tokens().size(), 100002u);
  ASSERT_EQ(over.diagnostics().size(), kMaxFrontEndDiagnostics);
  const core::Diagnostic& last = over.diagnostics().back();
  EXPECT_EQ(std::string(last.code.text()), "ZT0601");
  EXPECT_EQ(last.message, kDiagnosticsDroppedMessage);
  EXPECT_EQ(last.source_span()->start, kMaxFrontEndDiagnostics - 1);
  EXPECT_EQ(over.diagnostics()[kMaxFrontEndDiagnostics - 2].message, invalid("$"));
}

TEST(Lexer, MalformedUtf8) {
  const std::string replacement = invalid("\xef\xbf\xbd");
  const std::vector<LexCase> cases = {
      {"byte FF", "\xff", {{K::Invalid, 0, 1}}, {{replacement, 0, 1}}},
      {"Latin-1 letter before ASCII",
       "\xe9x",
       {{K::Invalid, 0, 1}, {K::Identifier, 1, 2}},
       {{replacement, 0, 1}}},
      {"truncated at the end",
       "a\xe2\x88",
       {{K::Identifier, 0, 1}, {K::Invalid, 1, 2}, {K::Invalid, 2, 3}},
       {{replacement, 1, 2}, {replacement, 2, 3}}},
      {"overlong",
       "\xc0\xaf",
       {{K::Invalid, 0, 1}, {K::Invalid, 1, 2}},
       {{replacement, 0, 1}, {replacement, 1, 2}}},
      {"encoded surrogate",
       "\xed\xa0\x80",
       {{K::Invalid, 0, 1}, {K::Invalid, 1, 2}, {K::Invalid, 2, 3}},
       {{replacement, 0, 1}, {replacement, 1, 2}, {replacement, 2, 3}}},
      {"above U+10FFFF",
       "\xf4\x90\x80\x80",
       {{K::Invalid, 0, 1}, {K::Invalid, 1, 2}, {K::Invalid, 2, 3}, {K::Invalid, 3, 4}},
       {{replacement, 0, 1}, {replacement, 1, 2}, {replacement, 2, 3}, {replacement, 3, 4}}},
  };
  for (const LexCase& c : cases) check_case(c);
}

TEST(Lexer, DiagnosticsNameTheFile) {
  const LexedSource lexed = lex_str("editor", "x ? @{");
  expect_well_formed(lexed, "x ? @{", "editor");
  ASSERT_EQ(lexed.diagnostics().size(), 2u);
  EXPECT_EQ(lexed.diagnostics()[1].message, kUnterminated);
}

TEST(Lexer, LexSourceTakesItsArguments) {
  std::string source = "a + b";
  const LexedSource lexed = lex_source("m.znt", std::move(source));
  EXPECT_EQ(lexed.source(), "a + b");
  EXPECT_EQ(lexed.tokens().size(), 6u);
}

TEST(Lexer, RandomSourcesKeepTheInvariants) {
  // Fragments chosen to meet every rule and its boundaries: islands, comments,
  // numbers, two-byte punctuators, non-ASCII and malformed bytes.
  const std::vector<std::string> fragments = {
      "@",  "{",  "}", "@{", "/",        "//",       "///",  "\n",   "\r",       " ", "\t", "\v",
      "1",  ".",  "e", "E",  "+",        "-",        ">",    "=",    "!",        "x", "_",  "\"",
      "\\", "\0", "é", "😀",  "\xc2\xa0", "\xcc\x81", "\xff", "\x80", "\xe2\x88", "<", "*",  ";"};
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    // Odd rounds never close a brace, so islands run into their 1024-byte
    // window and are cut, often inside a multi-byte character.
    const bool closing = round % 2 == 0;
    std::string source;
    const std::size_t count = random() % (closing ? 600 : 1500);
    while (count > 0 && source.size() < count) {
      const std::string& f = fragments[random() % fragments.size()];
      if (!closing && f == "}") continue;
      source += f.empty() ? std::string(1, '\0') : f;
    }
    SCOPED_TRACE(round);
    expect_well_formed(lex_str("test.znt", source), source);
  }
}

TEST(LexedSource, ViewsSurviveMovesAndCopies) {
  // A short source lives inline in a std::string, where a move would copy the
  // bytes; views must still point at live memory.
  LexedSource lexed = lex_str("f", "ab cd");
  const std::string_view before = lexed.text(2);
  LexedSource moved = std::move(lexed);
  const LexedSource copy = moved;
  moved = lex_str("g", "zz");
  EXPECT_EQ(before, "cd");
  EXPECT_EQ(copy.text(std::size_t{0}), "ab");
  EXPECT_EQ(copy.text(copy.tokens()[2]), "cd");
}

TEST(LexedSource, DefaultAndOutOfRange) {
  LexedSource empty;
  EXPECT_EQ(empty.tokens(), (std::vector<Token>{Token{0, 0, K::EndOfInput}}));
  EXPECT_TRUE(empty.diagnostics().empty());

  LexedSource lexed = lex_str("f", "a?");
  EXPECT_EQ(lexed.text(99), "");
  EXPECT_EQ(lexed.text(Token{1, 99, K::Invalid}), "?");
  EXPECT_EQ(lexed.text(Token{50, 60, K::Invalid}), "");
  EXPECT_EQ(lexed.text(Token{2, 1, K::Invalid}), "");
  EXPECT_EQ(lexed.take_diagnostics().size(), 1u);
  EXPECT_TRUE(lexed.diagnostics().empty());
}

TEST(Lexer, ScanNumber) {
  EXPECT_EQ(scan_number("x1.5e+2y", 1), 7u);
  EXPECT_EQ(scan_number("99", 0), 2u);
  EXPECT_EQ(scan_number("1.", 0), 1u);
  EXPECT_EQ(scan_number("a1", 0), 0u);
  EXPECT_EQ(scan_number("1", 5), 5u);
}

TEST(Lexer, LexicalErrorClampsEachOffset) {
  const core::Diagnostic d = lexical_error("big.znt", 4294967294u, 5'000'000'000u, "m");
  EXPECT_EQ(d.code.text(), "ZT0601");
  EXPECT_EQ(d.severity, core::Severity::Error);
  EXPECT_EQ(d.message, "m");
  ASSERT_NE(d.source_span(), nullptr);
  EXPECT_EQ(*d.source_span(), (core::Span{"big.znt", 4294967294u, 4294967295u}));
}

TEST(Lexer, DocumentationLineHelpers) {
  EXPECT_EQ(clean_documentation_line(std::string("\t\0a", 3)), " a");
  EXPECT_EQ(clean_documentation_line("x\x7f\xc2\x85y\xc2\xa0\xc3\xa9\r"), "xy\xc2\xa0\xc3\xa9");
  EXPECT_EQ(leading_spaces("  \ta"), "  ");
  EXPECT_EQ(leading_spaces("   "), "   ");
  EXPECT_EQ(leading_spaces("\t  a"), "");
  EXPECT_EQ(leading_spaces(""), "");
}

}  // namespace
}  // namespace zentar::lang
