// The parser, the module identity and the formatter over one source text:
// a source that parses must give the same module every time it is parsed,
// format, parse back to the same tree (up to source positions) with the
// same comments, and format again to the same bytes.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/debug.hpp"
#include "fuzz_target.hpp"
#include "lang/formatter/format.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::fuzz {
namespace {

// Equal documents, side tables (an absent one equals an empty one) and
// origins: the module equality the authoring layer offers as `same_graph`.
bool same_module_graph(const lang::AstModuleState& a, const lang::AstModuleState& b) {
  if (!(*a.document == *b.document)) return false;
  const lang::ModuleSourceMap no_map;
  const lang::NameRegistry no_names;
  if ((a.source_map ? *a.source_map : no_map) != (b.source_map ? *b.source_map : no_map)) {
    return false;
  }
  if ((a.names ? *a.names : no_names) != (b.names ? *b.names : no_names)) return false;
  if (a.source.has_value() != b.source.has_value()) return false;
  return !a.source ||
         (a.source->length == b.source->length && *a.source->file_name == *b.source->file_name);
}

// The debug rendering of a tree with every source range and every comment
// and layout list cut out: what must survive printing and parsing again.
// Comments are compared on their texts instead.
std::string tree_shape(const lang::AstDocument& document) {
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
  for (const std::string_view field : {"comments: [", "entries: ["}) {
    std::size_t at = 0;
    while ((at = text.find(field, at)) != std::string::npos) {
      std::size_t i = at + field.size();
      int depth = 1;
      bool quoted = false;
      for (; i < text.size() && depth > 0; ++i) {
        const char c = text[i];
        if (quoted) {
          if (c == '\\') {
            ++i;
          } else if (c == '"') {
            quoted = false;
          }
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

// The comment texts of a parse, sorted: the printer orders declarations by
// kind and their comments move with them. The carriage return of a CRLF line
// end is not part of the text: the printer writes line feeds only.
std::vector<std::string> comment_texts(const lang::ParsedSource& parsed, std::string_view source) {
  std::vector<std::string> texts;
  for (const lang::Token& token : parsed.tokens) {
    if (token.kind == lang::TokenKind::LineComment || token.kind == lang::TokenKind::DocComment) {
      std::string_view text = source.substr(token.start, token.end - token.start);
      if (text.ends_with('\r')) text.remove_suffix(1);
      texts.emplace_back(text);
    }
  }
  std::sort(texts.begin(), texts.end());
  return texts;
}

std::string first_difference(std::string_view a, std::string_view b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t from = at > 40 ? at - 40 : 0;
  return "at byte " + std::to_string(at) + ": `" + std::string(a.substr(from, 100)) + "` vs `" +
         std::string(b.substr(from, 100)) + "`";
}

Outcome run(std::string_view bytes, std::string& canonical) {
  const lang::ParsedSource first = lang::parse_source("fuzz.znt", bytes);
  if (!first.diagnostics.empty() || !first.document) return Outcome::Rejected;

  // The module state is a pure function of the text.
  const auto state_a = lang::parse_module_state("fuzz.znt", bytes);
  const auto state_b = lang::parse_module_state("fuzz.znt", bytes);
  check(state_a.has_value() && state_b.has_value(),
        "a source without diagnostics gives no module state");
  check(same_module_graph(*state_a, *state_b), "parsing one text twice gives two module graphs");
  check(*state_a->document == *first.document,
        "the module state holds another document than the parse");

  const core::Expected<std::string> text = lang::format_document(*first.document);
  check(text.has_value(), "a parsed document does not format",
        text ? std::string_view() : std::string_view(text.error().message));

  check(text->empty() || (text->ends_with('\n') && !text->ends_with("\n\n")),
        "the formatted text does not end with exactly one line feed", *text);

  const lang::ParsedSource second = lang::parse_source("fuzz.znt", *text);
  check(second.diagnostics.empty() && second.document.has_value(),
        "the formatted text does not parse",
        second.diagnostics.empty() ? std::string_view("no document")
                                   : std::string_view(second.diagnostics.front().message));
  const std::string shape_first = tree_shape(*first.document);
  const std::string shape_second = tree_shape(*second.document);
  check(shape_first == shape_second, "the formatted text parses to another tree",
        first_difference(shape_first, shape_second));
  check(comment_texts(first, bytes) == comment_texts(second, *text),
        "formatting changes the comments");

  const core::Expected<std::string> again = lang::format_document(*second.document);
  check(again.has_value(), "the reparsed document does not format");
  check(*again == *text, "formatting the formatted text changes it", first_difference(*text, *again));
  canonical = *text;
  return Outcome::Accepted;
}

// Words the seeds seldom hold, and spellings that stress the lexer and the
// printer: line-ending forms, comment forms, signs and long products.
constexpr std::string_view kDictionary[] = {
    "model",    "component", "connector", "record", "enum",     "import",   "public",
    "parameter", "variable", "observable", "domain", "relation", "initial",  "port",
    "let",      "space",     "index",     "law",    "operator", "if",       "then",
    "else",     "not",       "case",      "and",    "or",       "true",     "false",
    "box",      "interval",  "der",       "on",     "in",       "for",      "where",
    "///",      "//",        "/* */",     "\r\n",   "\r",       "\t",       "\n\n",
    "-0",       "0.0",       "1e9",       "1e-9",   "m*m",      "^2",       "^-1",
    "()",       "{}",        "[]",        "::",     "=>",       "->",       "==",
    "!=",       "\"",        "`",         "\xc3\xa9", "\xe2\x80\x8b", "\xef\xbb\xbf",
};

}  // namespace

const Target kLangTarget{"lang", run, kDictionary};

}  // namespace zentar::fuzz
