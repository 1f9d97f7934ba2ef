// Round trips over the parser's corpus: the fixture sources and every
// string literal of the parser tests that parses cleanly, as a document or
// as an expression. Parse, format, parse again: the trees agree up to
// source positions, and formatting the formatted text changes nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lang/lexer/token.hpp"
#include "lang/parser/parser.hpp"
#include "parse_support.hpp"
#include "test_format_support.hpp"

namespace zentar::lang {
namespace {

using test::comment_texts;
using test::fixture_path;
using test::read_text_file;
using test::tree_shape;

// The string literals of a C++ source, adjacent ones joined, escapes
// decoded (the parser tests use \n, \t, \" and \\ only).
std::vector<std::string> string_literals(const std::string& code) {
  std::vector<std::string> literals;
  std::string current;
  bool open = false;  // a literal ended and only blanks followed so far
  std::size_t i = 0;
  const auto flush = [&] {
    if (open) literals.push_back(current);
    current.clear();
    open = false;
  };
  while (i < code.size()) {
    const char c = code[i];
    if (c == '/' && i + 1 < code.size() && code[i + 1] == '/') {
      while (i < code.size() && code[i] != '\n') ++i;
      continue;
    }
    if (c == '\'') {  // a character literal: skip it whole
      i += code[i + 1] == '\\' ? 4 : 3;
      continue;
    }
    if (c == 'R' && i + 2 < code.size() && code[i + 1] == '"') {
      const std::size_t paren = code.find('(', i + 2);
      const std::string close = ")" + code.substr(i + 2, paren - i - 2) + "\"";
      const std::size_t end = code.find(close, paren);
      current += code.substr(paren + 1, end - paren - 1);
      open = true;
      i = end + close.size();
      continue;
    }
    if (c == '"') {
      ++i;
      while (i < code.size() && code[i] != '"') {
        if (code[i] == '\\' && i + 1 < code.size()) {
          const char e = code[i + 1];
          current += e == 'n' ? '\n' : e == 't' ? '\t' : e;
          i += 2;
        } else {
          current += code[i++];
        }
      }
      ++i;
      open = true;
      continue;
    }
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') flush();
    ++i;
  }
  flush();
  return literals;
}

void expect_document_round_trip(const std::string& source, const std::string& label) {
  ParsedSource first = parse_source("first.znt", source);
  if (!first.diagnostics.empty() || !first.document) return;
  const core::Expected<std::string> text = format_document(*first.document);
  ASSERT_TRUE(text.has_value()) << label << "\n" << source;
  ParsedSource second = parse_source("second.znt", *text);
  ASSERT_TRUE(second.diagnostics.empty())
      << label << ": " << second.diagnostics.front().message << "\n"
      << *text;
  ASSERT_TRUE(second.document.has_value()) << label;
  EXPECT_EQ(tree_shape(*second.document), tree_shape(*first.document)) << label << "\n" << *text;
  EXPECT_EQ(comment_texts(second, *text), comment_texts(first, source)) << label << "\n" << *text;
  const core::Expected<std::string> again = format_document(*second.document);
  ASSERT_TRUE(again.has_value()) << label;
  EXPECT_EQ(*again, *text) << label;
}

// True when the literal is one whole expression that parses cleanly.
bool expect_expression_round_trip(const std::string& source, const std::string& label) {
  const test::ParseRun<AstExpression> first = test::run_expression(source);
  if (!first.value || !first.diagnostics.empty() || !first.lexical.empty() || !first.at_end) {
    return false;
  }
  const std::string text = format_expression(*first.value);
  const test::ParseRun<AstExpression> second = test::run_expression(text);
  EXPECT_TRUE(second.value && second.diagnostics.empty() && second.at_end)
      << label << ": " << source << " -> " << text;
  if (second.value) {
    EXPECT_EQ(test::shape(*second.value), test::shape(*first.value))
        << label << ": " << source << " -> " << text;
    EXPECT_EQ(format_expression(*second.value), text) << label;
  }
  return true;
}

TEST(FormatRoundTrip, FixtureSources) {
  for (const char* name : {"heater.znt", "network.znt", "pump_plant.znt"}) {
    const std::string source = read_text_file(fixture_path(name));
    ASSERT_FALSE(source.empty()) << name;
    ASSERT_TRUE(parse_source(name, source).diagnostics.empty()) << name;
    expect_document_round_trip(source, name);
  }
}

// A named type spelled like a type form is printed in parentheses: bare,
// `integer` or `map` would read back as the scalar or a malformed map.
TEST(FormatRoundTrip, NamedTypesSpelledLikeTypeForms) {
  for (const std::string_view word : kTypeFormWords) {
    const std::string source = "model M() { variable x: (" + std::string(word) + "); }\n";
    ParsedSource parsed = parse_source("named.znt", source);
    ASSERT_TRUE(parsed.diagnostics.empty() && parsed.document) << source;
    expect_document_round_trip(source, source);
  }
}

TEST(FormatRoundTrip, ParserTestFragments) {
  const std::filesystem::path tests =
      std::filesystem::path(ZENTAR_FIXTURES_DIR) / ".." / "lang" / "parser";
  std::size_t documents = 0;
  std::size_t expressions = 0;
  for (const auto& entry : std::filesystem::directory_iterator(tests)) {
    const std::string file = entry.path().filename().string();
    if (!file.starts_with("test_parse_")) continue;
    for (const std::string& literal : string_literals(read_text_file(entry.path().string()))) {
      const std::string label = file + ": " + literal.substr(0, 60);
      // A fragment of one grammar rule is tried in the places that rule
      // serves: a whole document, a body item, a signature entry, a type.
      bool parsed_as_document = false;
      for (const std::string& wrapped :
           {literal, "component C() {\n" + literal + "\n}\n", "model M() {\n" + literal + "\n}\n",
            "component C(" + literal + ") {}\n", "model M() { variable x: " + literal + "; }\n"}) {
        ParsedSource parsed = parse_source("fragment.znt", wrapped);
        if (parsed.diagnostics.empty() && parsed.document) {
          ++documents;
          expect_document_round_trip(wrapped, label);
          parsed_as_document = true;
          break;
        }
      }
      if (!parsed_as_document && expect_expression_round_trip(literal, label)) ++expressions;
    }
  }
  // The corpus is the parser's own tests; a broken extraction would make
  // this test vacuous.
  EXPECT_GT(documents, 50u);
  EXPECT_GT(expressions, 50u);
}

}  // namespace
}  // namespace zentar::lang
