// The document level of the formatter: the order of declaration kinds, the
// separators, names with notations, documentation given by the authoring
// layer, the refusal of trees that break a factory invariant, and the
// statements whose canonical text must keep what the grammar reads.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "lang/ast/metadata.hpp"
#include "lang/notation/notation_parse.hpp"
#include "test_format_support.hpp"

namespace zentar::lang {
namespace {

using test::format_source;
using test::parse_clean;

std::string formatted(const AstDocument& document) {
  core::Expected<std::string> text = format_document(document);
  return text ? *text : "<fault: " + text.error().message + ">";
}

TEST(FormatDocument, LayoutOfTheDocumentLevel) {
  EXPECT_EQ(formatted(AstDocument{}), "");
  // Imports alone: one line each and nothing after them; the alias is
  // left out where it repeats the last segment.
  EXPECT_EQ(format_source("import a.b.c as c;\nimport a.b.c as d;"),
            "import a.b.c;\nimport a.b.c as d;\n");
  // Kinds in their fixed order, whatever the source order; one blank line
  // between declarations and after the imports.
  EXPECT_EQ(format_source("import x;\nmodel M() {}\nenum B { y }\nenum A { x }"),
            "import x;\n\nenum B { y }\n\nenum A { x }\n\nmodel M() {\n}\n");
  EXPECT_EQ(format_source("public record R { x: T }"), "public record R {\n    x: T,\n}\n");
}

TEST(FormatDocument, DocumentationAndNotationGivenAfterParsing) {
  AstDocument document = parse_clean("model M() {\n  variable u: V;\n}\n");
  const TextRange model = document.models[0].range;
  const TextRange field = std::get<model_item::Field>(document.models[0].body[0]).value.range;
  auto notation = parse_notation("@{\\alpha}");
  ASSERT_TRUE(notation.has_value());
  auto documented = set_declaration_metadata(std::move(document), model.start, model.end,
                                             std::string("A model.\n\nLast line."), *notation);
  ASSERT_TRUE(documented.has_value());
  documented = set_declaration_metadata(std::move(*documented), field.start, field.end,
                                        std::string("speed"), std::nullopt);
  ASSERT_TRUE(documented.has_value());
  const std::string text = formatted(*documented);
  EXPECT_EQ(text,
            "/// A model.\n///\n/// Last line.\nmodel M @{\\alpha}() {\n  /// speed\n"
            "  variable u: V;\n}\n");
  // Printed documentation reads back as the same documentation, and the
  // text is then a fixed point.
  EXPECT_EQ(format_source(text), text);
  const AstDocument reparsed = parse_clean(text);
  ASSERT_TRUE(reparsed.models[0].metadata.documentation.has_value());
  EXPECT_EQ(reparsed.models[0].metadata.documentation->text, "A model.\n\nLast line.");
}

TEST(FormatDocument, LeadingCommentGoesBeforeThePublicPrefix) {
  EXPECT_EQ(format_source("// lead\npublic   enum E { a }"), "// lead\npublic enum E { a }\n");
}

// Statements whose canonical text used to lose or break what the grammar
// reads.
TEST(FormatDocument, SignatureInputsAndOutputsKeepTheirRegularity) {
  EXPECT_EQ(format_source("component C(input u: 1 in h1, output y: V on s in hdiv at c) {}"),
            "component C(\n  input u: 1 in h1,\n  output y: V on s in hdiv at c,\n) {\n}\n");
}

TEST(FormatDocument, NegativeEventPriorityKeepsItsSign) {
  EXPECT_EQ(format_source("model M() { event e = crossing(x, direction = falling, priority = "
                          "-9223372036854775808); }"),
            "model M() {\n  event e = crossing(x, direction = falling, priority = "
            "-9223372036854775808);\n}\n");
  EXPECT_EQ(format_source("model M() { event e = crossing(x, direction = any, priority = 0); }"),
            "model M() {\n  event e = crossing(x, direction = any);\n}\n");
}

TEST(FormatDocument, InequalityOperandsThatCompareAreParenthesised) {
  EXPECT_EQ(format_source("model M() { relation r { inequality((a == b) >= (c < d)); "
                          "inequality((p and q) <= x + 1); inequality(x >= 0); } }"),
            "model M() {\n  relation r {\n    inequality((a == b) >= (c < d));\n"
            "    inequality(x + 1 >= (p and q));\n    inequality(x >= 0);\n  }\n}\n");
}

TEST(FormatDocument, BoxBoundsAreShortestPlainDecimals) {
  // A negative zero keeps its sign: printed as "0" it would reparse to a
  // different text, so the printed module would not reparse to its graph.
  EXPECT_EQ(format_source("model M() { domain B = box(0.0, -0.0, -1.250, 1e-7, 2e5, lo); }"),
            "model M() {\n  domain B = box(0, -0, -1.25, 0.0000001, 200000, lo);\n}\n");
}

TEST(FormatDocument, TreesBreakingAFactoryInvariantAreRefused) {
  const auto fault = [](const AstDocument& document) {
    core::Expected<std::string> text = format_document(document);
    EXPECT_FALSE(text.has_value());
    if (text) return std::string();
    EXPECT_EQ(text.error().code, core::Code("ZT0002"));
    return text.error().message;
  };
  AstDocument coordinate = parse_clean("model M() { coordinate x: m on s from s; }");
  std::get<model_item::Coordinate>(coordinate.models[0].body[0]).value.kind.reset();
  EXPECT_EQ(fault(coordinate), "coordinate dimension");
  std::get<model_item::Coordinate>(coordinate.models[0].body[0]).value.support.reset();
  EXPECT_EQ(fault(coordinate), "coordinate dimension");

  AstDocument law = parse_clean("model M() { law l on D { flux f; source s; } }");
  std::get<model_item::Relation>(law.models[0].body[0]).value.support.reset();
  EXPECT_EQ(fault(law), "Law owns source support");

  AstDocument family = parse_clean("model M() { relation r[i in I] { u = 0; } }");
  std::get<model_item::RelationFamily>(family.models[0].body[0]).value.relation.body =
      std::get<model_item::Relation>(law.models[0].body[0]).value.body;
  EXPECT_EQ(fault(family), "ordinary Relation body");

  AstDocument release = parse_clean(
      "property release W: D { analytic { value = 1; } validity unconditional; outside reject; "
      "branch main; citation c; license l; }\n"
      "property release T: D { table { data d; axis T: K; value v: 1; interpolation "
      "piecewise_affine; preprocessing identity; missing reject; knot_derivative reject; "
      "endpoint_derivative reject; } validity T in [1, 2]; outside reject; branch main; "
      "citation c; license l; }");
  release.property_releases[1].branch.reset();
  EXPECT_EQ(fault(release), "table branch");
  release.property_releases[0].branch.reset();
  EXPECT_EQ(fault(release), "admitted branch");
}

}  // namespace
}  // namespace zentar::lang
