#pragma once
// Shared helpers of the formatter tests: parse a source, format its tree,
// and compare trees while ignoring where their nodes stood in the source.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/debug.hpp"
#include "lang/formatter/format.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::lang::test {

inline std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string fixture_path(std::string_view name) {
  return std::string(ZENTAR_FIXTURES_DIR) + "/" + std::string(name);
}

// The parsed document of a source that must parse without any diagnostic.
inline AstDocument parse_clean(std::string_view source) {
  ParsedSource parsed = parse_source("test.znt", source);
  EXPECT_TRUE(parsed.diagnostics.empty())
      << (parsed.diagnostics.empty() ? "" : parsed.diagnostics.front().message) << "\n"
      << source;
  EXPECT_TRUE(parsed.document.has_value()) << source;
  return parsed.document ? std::move(*parsed.document) : AstDocument{};
}

// Parse, then format; "<fault: ...>" when formatting fails.
inline std::string format_source(std::string_view source) {
  const AstDocument document = parse_clean(source);
  core::Expected<std::string> text = format_document(document);
  return text ? *text : "<fault: " + text.error().message + ">";
}

// The debug rendering of a tree with every source position and every
// comment record blanked: what must survive a print and a reparse.
// Comment placement is checked on the text instead.
inline std::string tree_shape(const AstDocument& document) {
  const std::string rendered = core::debug_render(document);
  std::string text;
  text.reserve(rendered.size());
  constexpr std::string_view kRange = "TextRange { start: ";
  for (std::size_t at = 0;;) {
    const std::size_t range = rendered.find(kRange, at);
    if (range == std::string::npos) {
      text.append(rendered, at);
      break;
    }
    text.append(rendered, at, range - at);
    text += 'R';
    at = rendered.find('}', range) + 1;
  }
  // Comment and layout lists hold nothing but quoted texts, numbers and
  // nested records; cut them out with bracket counting outside quotes.
  for (const std::string_view field : {"comments: [", "entries: ["}) {
    std::size_t at = 0;
    while ((at = text.find(field, at)) != std::string::npos) {
      std::size_t i = at + field.size();
      int depth = 1;
      bool quoted = false;
      for (; i < text.size() && depth > 0; ++i) {
        const char c = text[i];
        if (quoted) {
          if (c == '\\')
            ++i;
          else if (c == '"')
            quoted = false;
        } else if (c == '"') {
          quoted = true;
        } else if (c == '[') {
          ++depth;
        } else if (c == ']') {
          --depth;
        }
      }
      text.replace(at, i - at, std::string(field.substr(0, field.size() - 1)) + "-");
      ++at;
    }
  }
  return text;
}

// The texts of all comments of a parse, sorted: declarations move when the
// printer orders them by kind, and their comments move with them.
inline std::vector<std::string> comment_texts(const ParsedSource& parsed, std::string_view source) {
  std::vector<std::string> texts;
  for (const Token& token : parsed.tokens) {
    if (token.kind == TokenKind::LineComment || token.kind == TokenKind::DocComment) {
      texts.emplace_back(source.substr(token.start, token.end - token.start));
    }
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

}  // namespace zentar::lang::test
