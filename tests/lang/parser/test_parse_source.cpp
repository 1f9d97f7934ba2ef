#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <variant>

#include "lang/ast/comments.hpp"
#include "lang/ast/metadata.hpp"
#include "lang/lexer/lexer.hpp"
#include "lang/parser/parse_source.hpp"
#include "parse_support.hpp"

namespace zentar::lang {
namespace {

using test::diag_rows;
using test::Diags;
using test::syntax;

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(ZENTAR_FIXTURES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const AstComments* field_metadata(const AstDeclaration& declaration) {
  if (const auto* field = std::get_if<declaration::Field>(&declaration)) {
    return &field->value.metadata;
  }
  return nullptr;
}

TEST(ParseSource, FixtureCarriesCommentsDocumentationAndNotations) {
  const std::string source = read_fixture("pump_plant.znt");
  ASSERT_FALSE(source.empty());
  ParsedSource parsed = parse_source("pump_plant.znt", source);
  ASSERT_EQ(diag_rows(parsed.diagnostics), Diags{});
  ASSERT_TRUE(parsed.document);
  const AstDocument& doc = *parsed.document;
  ASSERT_EQ(doc.imports.size(), 2u);
  EXPECT_EQ(doc.imports[0].alias, "units");
  EXPECT_EQ(doc.imports[1].alias, "fl");
  EXPECT_EQ(doc.records.size(), 1u);
  EXPECT_EQ(doc.enums.size(), 1u);
  EXPECT_EQ(doc.dimension_aliases.size(), 1u);
  ASSERT_EQ(doc.property_releases.size(), 1u);
  ASSERT_EQ(doc.components.size(), 1u);
  ASSERT_EQ(doc.models.size(), 1u);

  // The file's first line comment leads the first import.
  ASSERT_EQ(doc.imports[0].metadata.comments.size(), 1u);
  const AstComment& lead = doc.imports[0].metadata.comments[0];
  EXPECT_EQ(lead.text, "// A pump driving a plant.");
  EXPECT_EQ(lead.placement, static_cast<std::uint8_t>(CommentPlacement::Before));
  EXPECT_FALSE(lead.is_doc);
  EXPECT_FALSE(doc.imports[0].metadata.entries.empty());

  ASSERT_TRUE(doc.records[0].metadata.documentation);
  EXPECT_EQ(doc.records[0].metadata.documentation->text,
            "Flow through the pump.\nBoth quantities are integers.");
  ASSERT_EQ(doc.records[0].metadata.comments.size(), 2u);
  EXPECT_FALSE(doc.records[0].metadata.comments[1].is_doc);

  // Four identifiers stand before this island: it still belongs to the release.
  EXPECT_TRUE(doc.property_releases[0].metadata.notation.has_value());

  ASSERT_FALSE(doc.components[0].body.empty());
  const AstComments* speed = field_metadata(doc.components[0].body[0]);
  ASSERT_NE(speed, nullptr);
  ASSERT_EQ(speed->comments.size(), 1u);
  EXPECT_EQ(speed->comments[0].text, "// pump speed");
  EXPECT_EQ(speed->comments[0].placement, static_cast<std::uint8_t>(CommentPlacement::After));

  ASSERT_TRUE(doc.models[0].metadata.documentation);
  EXPECT_EQ(doc.models[0].metadata.documentation->text, "The plant.");
  EXPECT_TRUE(doc.metadata.comments.empty());

  EXPECT_TRUE(require_model_declaration(std::move(parsed)));
}

TEST(ParseSource, NotationAttachesToTheDeclarationWhoseNameItFollows) {
  const std::string heater = read_fixture("heater.znt");
  ParsedSource parsed = parse_source("heater.znt", heater);
  ASSERT_EQ(diag_rows(parsed.diagnostics), Diags{});
  ASSERT_TRUE(parsed.document);
  ASSERT_EQ(parsed.document->components.size(), 1u);
  EXPECT_TRUE(parsed.document->components[0].metadata.notation.has_value());
  ASSERT_TRUE(parsed.document->components[0].metadata.documentation);
  EXPECT_EQ(parsed.document->components[0].metadata.documentation->text, "A heating element.");

  // Same owners as a head of at most three identifiers would give, and the
  // four-identifier head that such a rule would drop.
  struct Case {
    std::string source;
    std::size_t notations;
  };
  const Case cases[] = {
      {"model M @{M} () { }", 1},
      {"public model M @{M} () { }", 1},
      {"model M () { parameter k @{k}: 1 = 2; }", 1},
      {"component C @{C} (parameter r @{r}: V) { }", 2},
      {"public property release W @{w} : a.D { analytic { value = 1; } validity unconditional; "
       "outside reject; branch b; citation c; license l; }",
       1},
  };
  for (const Case& c : cases) {
    ParsedSource one = parse_source("n.znt", c.source);
    EXPECT_EQ(diag_rows(one.diagnostics), Diags{}) << c.source;
    ASSERT_TRUE(one.document) << c.source;
    EXPECT_EQ(collect_declaration_notations(*one.document).size(), c.notations) << c.source;
  }
}

TEST(ParseSource, StrayDocumentationAndLongBlocks) {
  // An empty line between the block and the model keeps it from being
  // documentation; it stays a comment of the document, before everything.
  ParsedSource stray = parse_source("s.znt", "/// stray\n\nmodel M () { }");
  ASSERT_TRUE(stray.document);
  EXPECT_FALSE(stray.document->models[0].metadata.documentation);
  ASSERT_EQ(stray.document->metadata.comments.size(), 1u);
  const AstComment& comment = stray.document->metadata.comments[0];
  EXPECT_TRUE(comment.is_doc);
  EXPECT_EQ(comment.placement, static_cast<std::uint8_t>(CommentPlacement::Inside));
  EXPECT_EQ(comment.anchor, 0u);
  EXPECT_FALSE(comment.after);

  // A comment after the last declaration on its own line.
  ParsedSource tail = parse_source("t.znt", "model M () { }\n// end\n");
  ASSERT_TRUE(tail.document);
  ASSERT_EQ(tail.document->metadata.comments.size(), 1u);
  EXPECT_EQ(tail.document->metadata.comments[0].anchor, tail.document->metadata.entries.size());

  for (const std::size_t length : {16384u, 16385u}) {
    const std::string source = "///" + std::string(length, 'a') + "\nmodel M () { }";
    ParsedSource parsed = parse_source("d.znt", source);
    ASSERT_TRUE(parsed.document);
    const AstComments& metadata = parsed.document->models[0].metadata;
    EXPECT_EQ(metadata.comments.size(), 1u);
    if (length == 16384u) {
      EXPECT_EQ(diag_rows(parsed.diagnostics), Diags{});
      ASSERT_TRUE(metadata.documentation);
      EXPECT_EQ(metadata.documentation->text.size(), length);
    } else {
      const auto end = static_cast<std::uint32_t>(length + 3);
      EXPECT_EQ(diag_rows(parsed.diagnostics),
                (Diags{syntax("declaration documentation exceeds the 16384-byte limit", 0, end)}));
      EXPECT_FALSE(metadata.documentation);
    }
  }
}

TEST(ParseSource, TopLevelRecoveryCorpus) {
  const std::string prefix_open =
      "expected `import`, `dimension`, `property`, `connector`, `component`, `operator`, or "
      "`model` declaration";
  const std::string prefix_closed =
      "expected `dimension`, `property`, `connector`, `component`, `operator`, or `model` "
      "declaration";
  struct Case {
    std::string source;
    Diags diagnostics;
  };
  const Case cases[] = {
      {"foo model M () { }", {syntax(prefix_open, 0, 3)}},
      {"dimension S = L/T; foo", {syntax(prefix_closed, 19, 22)}},
      {"import a; foo import b;", {syntax(prefix_open, 10, 13)}},
      {"public import a;", {syntax("module imports have no visibility modifier", 0, 6)}},
      {"model M () { } import a;",
       {syntax("module imports must form a prefix before all declarations", 15, 21)}},
      {"import ;", {syntax("expected logical module name", 7, 8)}},
      {"import a as ;", {syntax("expected module import alias", 12, 13)}},
      {"import a", {syntax("expected `;` after module import", 8, 8)}},
      {"property model M () { }",
       {syntax("expected `contract` or `release` after `property`", 9, 14)}},
      {"model M () { } component P () { }",
       {syntax("compilation-unit component declarations must precede model declarations", 15, 24)}},
      {"model M () { } space S = orthonormal(a);",
       {syntax("finite spaces must precede Model declarations", 15, 20)}},
      {"model ; model M () { } record R { x: integer }", {syntax("expected model name", 6, 7)}},
      // Recovery skips a dimension alias that follows a failed declaration,
      // and a failed model still counts as seen.
      {"model ; dimension S = L; operator",
       {syntax("expected model name", 6, 7),
        syntax("compilation-unit pure operator declarations must precede model "
               "declarations",
               25, 33),
        syntax("expected pure operator name", 33, 33)}},
  };
  for (const Case& c : cases) {
    const ParsedSource parsed = parse_source("r.znt", c.source);
    EXPECT_EQ(diag_rows(parsed.diagnostics), c.diagnostics) << c.source;
  }
  // Order messages never drop the declaration; the alias form of an import.
  const ParsedSource kept =
      parse_source("k.znt", "import a.b as c; model M () { } component P () { }");
  ASSERT_TRUE(kept.document);
  EXPECT_EQ(kept.document->components.size(), 1u);
  EXPECT_EQ(kept.document->imports[0].alias, "c");
  EXPECT_EQ(kept.document->imports[0].range, (TextRange{0, 16}));
}

TEST(ParseSource, FinishingChecks) {
  for (const std::string source : {"", "  // only a comment\n"}) {
    const auto end = static_cast<std::uint32_t>(source.size());
    ParsedSource parsed = parse_source("e.znt", source);
    EXPECT_FALSE(parsed.document);
    auto result = require_top_level_declaration(std::move(parsed));
    ASSERT_FALSE(result);
    EXPECT_EQ(diag_rows(result.error()),
              (Diags{syntax("source contains no top-level declaration", end, end)}));
  }
  auto failed = require_top_level_declaration(parse_source("f.znt", "model ;"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(diag_rows(failed.error()), (Diags{syntax("expected model name", 6, 7)}));

  // Lexical errors come first even when the syntax error lies earlier.
  const ParsedSource mixed = parse_source("m.znt", "foo model M () { } $");
  ASSERT_EQ(mixed.diagnostics.size(), 3u);
  EXPECT_EQ(std::string(mixed.diagnostics[0].code.text()), "ZT0601");
  EXPECT_EQ(std::string(mixed.diagnostics[1].code.text()), "ZT0602");

  const std::string no_model = "record R { x: integer } foo";
  auto model_missing = require_model_declaration(parse_source("n.znt", no_model));
  ASSERT_FALSE(model_missing);
  EXPECT_EQ(diag_rows(model_missing.error()),
            (Diags{syntax("expected `dimension`, `property`, `connector`, `component`, "
                          "`operator`, or `model` declaration",
                          24, 27),
                   syntax("source requires at least one `model` declaration", 27, 27)}));
  auto with_model = require_model_declaration(parse_source("w.znt", "foo model M () { }"));
  ASSERT_FALSE(with_model);
  EXPECT_EQ(with_model.error().size(), 1u);
}

TEST(ParseSource, ModuleStateUsesTheParser) {
  const std::string source = read_fixture("network.znt");
  auto state = parse_module_state("network.znt", source);
  ASSERT_TRUE(state) << (state ? "" : state.error()[0].message);
  EXPECT_EQ(state->document->models.size(), 1u);
  EXPECT_EQ(state->source->length, source.size());
  auto empty = parse_module_state("empty.znt", "");
  ASSERT_FALSE(empty);
  EXPECT_EQ(diag_rows(empty.error()),
            (Diags{syntax("source contains no top-level declaration", 0, 0)}));
}

TEST(ParseSource, MutatedFixturesNeverBreakTheParse) {
  std::vector<std::string> fixtures;
  for (const char* name : {"pump_plant.znt", "heater.znt", "network.znt"}) {
    fixtures.push_back(read_fixture(name));
    ASSERT_FALSE(fixtures.back().empty()) << name;
  }
  const std::string inserts = "{}()[];:,.=@\\/ \n\"'$0aZ\x80\xff";
  std::mt19937 random(20251217u);
  for (int round = 0; round < 3000; ++round) {
    std::string text = fixtures[random() % fixtures.size()];
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, inserts[random() % inserts.size()]);
          break;
        default:
          std::swap(text[at], text[random() % text.size()]);
          break;
      }
    }
    ParsedSource parsed = parse_source("fuzz.znt", text);
    ASSERT_FALSE(parsed.tokens.empty());
    EXPECT_EQ(parsed.tokens.back().end, text.size());
    for (const core::Diagnostic& d : parsed.diagnostics) {
      const core::Span* span = d.source_span();
      ASSERT_NE(span, nullptr) << text;
      EXPECT_LE(span->start, span->end);
      EXPECT_LE(span->end, text.size()) << text;
    }
    const bool had_document = parsed.document.has_value();
    auto result = require_top_level_declaration(std::move(parsed));
    EXPECT_TRUE(result ? had_document : !result.error().empty()) << text;
  }
}

// ---- resource bounds ----------------------------------------------------------

std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

struct SmallStackParse {
  const std::string* source;
  Diags diagnostics;
};

// Parses and frees the result on a thread with a 2 MiB stack, where a walk
// over a tree of unbounded height (its destruction included) overflows.
Diags parse_on_small_stack(const std::string& source) {
  SmallStackParse run{&source, {}};
  pthread_attr_t attributes;
  EXPECT_EQ(pthread_attr_init(&attributes), 0);
  EXPECT_EQ(pthread_attr_setstacksize(&attributes, 2 * 1024 * 1024), 0);
  pthread_t thread;
  EXPECT_EQ(pthread_create(
                &thread, &attributes,
                [](void* arg) -> void* {
                  auto* parse = static_cast<SmallStackParse*>(arg);
                  parse->diagnostics =
                      diag_rows(parse_source("deep.znt", *parse->source).diagnostics);
                  return nullptr;
                },
                &run),
            0);
  EXPECT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  return run.diagnostics;
}

TEST(ParseSource, LongDimensionProductsAreRefusedWhereverWritten) {
  const std::string chain = repeated("m*", 100000) + "m";
  const std::string height = "source resource limit exceeded: dimension tree exceeds 256 levels";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"model A() { parameter c: " + chain + " = 1; }", height},
      {"model A() { parameter c: m = 5 [" + chain + "]; }", height},
      {"dimension D = " + chain + "; model A() { }", height},
      {"model A() { variable x: " + chain + "; }", height},
      {"model A() { variable x: complex<" + chain + ">; }", height},
  };
  for (const auto& [source, message] : cases) {
    const Diags diagnostics = parse_on_small_stack(source);
    ASSERT_EQ(diagnostics.size(), 1u) << source.substr(0, 30);
    EXPECT_EQ(diagnostics[0].message, message) << source.substr(0, 30);
  }
}

// `count` empty body items: one syntax error each.
std::string empty_items(std::size_t count) {
  return "model A() {" + repeated(";", count) + "}";
}

TEST(ParseSource, DiagnosticsStopAtTheBound) {
  constexpr std::uint32_t kFirstItem = 11;  // after "model A() {"
  const std::string item_message =
      "expected domain, variable, state, initial, parameter, let, port, clock, relation, law, "
      "connect, boundary, or instance";

  // Exactly the bound: every diagnostic is a real one.
  ParsedSource full = parse_source("a.znt", empty_items(kMaxFrontEndDiagnostics));
  ASSERT_EQ(full.diagnostics.size(), kMaxFrontEndDiagnostics);
  EXPECT_EQ(full.diagnostics.back().message, item_message);

  // One more, or very many more: the last kept one says that the rest were
  // dropped, at its own place.
  for (std::size_t count : {kMaxFrontEndDiagnostics + 1, std::size_t{100000}}) {
    ParsedSource over = parse_source("a.znt", empty_items(count));
    ASSERT_EQ(over.diagnostics.size(), kMaxFrontEndDiagnostics) << count;
    EXPECT_EQ(diag_rows({over.diagnostics[4094]}),
              (Diags{syntax(item_message, kFirstItem + 4094, kFirstItem + 4095)}));
    const auto last = static_cast<std::uint32_t>(kFirstItem + kMaxFrontEndDiagnostics - 1);
    EXPECT_EQ(diag_rows({over.diagnostics.back()}),
              (Diags{syntax(std::string(kDiagnosticsDroppedMessage), last, last + 1)}));
  }

  // Nothing after the bound is parsed: model B is never read.
  ParsedSource stopped = parse_source("a.znt", empty_items(5000) + " model B() { }");
  EXPECT_TRUE(!stopped.document ||
              std::none_of(stopped.document->models.begin(), stopped.document->models.end(),
                           [](const auto& m) { return m.name == "B"; }));

  // Lexical and syntax errors share the bound: with the lexer's 4096 kept,
  // the first syntax error turns the last lexical one into the notice.
  ParsedSource mixed = parse_source("a.znt", repeated("$", kMaxFrontEndDiagnostics) + " model");
  ASSERT_EQ(mixed.diagnostics.size(), kMaxFrontEndDiagnostics);
  EXPECT_EQ(std::string(mixed.diagnostics.back().code.text()), "ZT0601");
  EXPECT_EQ(mixed.diagnostics.back().message, kDiagnosticsDroppedMessage);
  EXPECT_EQ(mixed.diagnostics.back().source_span()->start, kMaxFrontEndDiagnostics - 1);

  // The finishing check adds nothing to a full list.
  auto no_model = require_model_declaration(parse_source("a.znt", repeated("$", 5000)));
  ASSERT_FALSE(no_model);
  EXPECT_EQ(no_model.error().size(), kMaxFrontEndDiagnostics);
  EXPECT_EQ(no_model.error().back().message, kDiagnosticsDroppedMessage);
}

TEST(ParseSource, TopLevelDeclarationLimitStopsTheParse) {
  // Enums are the lightest declarations to hold 65536 of.
  constexpr std::string_view kEnum = "enum E { a } ";
  const std::string limit = repeated(kEnum, kMaxTopLevelDeclarations);
  // Imports are not counted.
  ParsedSource at_limit = parse_source("a.znt", "import p; import q; " + limit);
  EXPECT_EQ(diag_rows(at_limit.diagnostics), Diags{});

  // The parse stops at the first declaration over the limit and reports it.
  ParsedSource over = parse_source("a.znt", limit + repeated(kEnum, 20000));
  const auto start = static_cast<std::uint32_t>(limit.size());
  EXPECT_EQ(diag_rows(over.diagnostics),
            (Diags{{"ZT0604",
                    "source unit has 65537 top-level declarations, exceeding the 65536 "
                    "declaration limit",
                    start, start + static_cast<std::uint32_t>(kEnum.size() - 1)}}));
  ASSERT_TRUE(over.document);
  EXPECT_EQ(over.document->enums.size(), kMaxTopLevelDeclarations + 1);
}

}  // namespace
}  // namespace zentar::lang
