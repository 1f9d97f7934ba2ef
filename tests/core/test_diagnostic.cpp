#include <gtest/gtest.h>

#include "core/diagnostic.hpp"
#include "core/ulid.hpp"

namespace zentar::core {
namespace {

TEST(Diagnostic, TextFormWithoutDetails) {
  const Diagnostic d =
      new_error_diagnostic("ZT0602", "source requires at least one `model` declaration");
  EXPECT_EQ(d.severity, Severity::Error);
  EXPECT_EQ(d.details, nullptr);
  EXPECT_EQ(display_diagnostic(d),
            "error[ZT0602]: source requires at least one `model` declaration");
}

TEST(Diagnostic, TextFormPerSeverity) {
  EXPECT_EQ(display_diagnostic(Diagnostic(Severity::Warning, "ZT0101", "w")), "warning[ZT0101]: w");
  EXPECT_EQ(display_diagnostic(Diagnostic(Severity::Note, "ZT0101", "n")), "note[ZT0101]: n");
}

TEST(Diagnostic, TextFormShowsGraphPathOnly) {
  Diagnostic d = new_error_diagnostic("ZT0301", "bad");
  d = diagnostic_with_source_span(std::move(d), Span{"main.znt", 3, 9});
  d = diagnostic_with_suggestion(std::move(d), Patch{"remove it"});
  EXPECT_EQ(display_diagnostic(d), "error[ZT0301]: bad");

  d = diagnostic_with_graph_path(std::move(d), GraphPath{{"semantic", "expression"}});
  EXPECT_EQ(display_diagnostic(d), "error[ZT0301]: bad (at semantic.expression)");
}

TEST(Diagnostic, GraphPathEdgeForms) {
  const Diagnostic empty = diagnostic_with_graph_path(new_error_diagnostic("ZT0101", "m"), {});
  EXPECT_EQ(display_diagnostic(empty), "error[ZT0101]: m (at )");

  const Diagnostic dotted =
      diagnostic_with_graph_path(new_error_diagnostic("ZT0101", "m"), GraphPath{{"a.b", "c"}});
  EXPECT_EQ(display_diagnostic(dotted), "error[ZT0101]: m (at a.b.c)");
}

TEST(Diagnostic, BuilderReplacesOnlyItsField) {
  Diagnostic d = new_error_diagnostic("ZT0101", "m");
  d = diagnostic_with_graph_path(std::move(d), GraphPath{{"first"}});
  d = diagnostic_with_source_span(std::move(d), Span{"f", 1, 2});
  d = diagnostic_with_graph_path(std::move(d), GraphPath{{"second", "path"}});
  ASSERT_NE(d.graph_path(), nullptr);
  EXPECT_EQ(d.graph_path()->segments, (std::vector<std::string>{"second", "path"}));
  ASSERT_NE(d.source_span(), nullptr);
  EXPECT_EQ(*d.source_span(), (Span{"f", 1, 2}));
  EXPECT_EQ(d.suggestion(), nullptr);
}

TEST(Diagnostic, CopiesAreIndependent) {
  Diagnostic original =
      diagnostic_with_graph_path(new_error_diagnostic("ZT0101", "m"), GraphPath{{"semantic"}});
  Diagnostic copy = original;
  copy = diagnostic_with_graph_path(std::move(copy), GraphPath{{"other"}});
  copy.details->source_span = Span{"g", 0, 1};
  EXPECT_EQ(original.graph_path()->segments, std::vector<std::string>{"semantic"});
  EXPECT_EQ(original.source_span(), nullptr);

  Diagnostic assigned;
  assigned = original;
  EXPECT_EQ(assigned, original);
  EXPECT_NE(assigned.details.get(), original.details.get());
}

TEST(Diagnostic, EqualityTreatsEmptyDetailsAsAbsent) {
  const Diagnostic bare = new_error_diagnostic("ZT0101", "m");
  Diagnostic empty_details = new_error_diagnostic("ZT0101", "m");
  empty_details.details = std::make_unique<Details>();
  EXPECT_EQ(bare, empty_details);
  EXPECT_EQ(empty_details, bare);
  EXPECT_EQ(display_diagnostic(bare), display_diagnostic(empty_details));

  EXPECT_NE(bare, diagnostic_with_graph_path(new_error_diagnostic("ZT0101", "m"), {}));
  EXPECT_NE(bare, new_error_diagnostic("ZT0102", "m"));
  EXPECT_NE(bare, new_error_diagnostic("ZT0101", "n"));
  EXPECT_NE(bare, Diagnostic(Severity::Note, "ZT0101", "m"));
}

TEST(Diagnostic, OntologyViewGraphPath) {
  const Ulid view = Ulid::from_u128(0x0123456789abcdefULL);
  const GraphPath path = ontology_view_graph_path("zentar.model/v1", view);
  ASSERT_EQ(path.segments.size(), 3u);
  EXPECT_EQ(path.segments[0], "ontology-view");
  EXPECT_EQ(path.segments[1], "zentar.model/v1");
  EXPECT_EQ(path.segments[2].size(), kUlidTextLength);
  EXPECT_EQ(display_graph_path(path), "ontology-view.zentar.model/v1." + ulid_text(view));
}

TEST(Diagnostic, FirstDiagnosticForFile) {
  std::vector<Diagnostic> list;
  list.push_back(new_error_diagnostic("ZT0601", "no span"));
  list.push_back(diagnostic_with_source_span(new_error_diagnostic("ZT0601", "prefix"),
                                             Span{"main.znt.bak", 0, 1}));
  list.push_back(
      diagnostic_with_source_span(new_error_diagnostic("ZT0601", "first"), Span{"main.znt", 0, 1}));
  list.push_back(diagnostic_with_source_span(new_error_diagnostic("ZT0601", "second"),
                                             Span{"main.znt", 2, 3}));

  const std::optional<Diagnostic> found = first_diagnostic_for_file(list, "main.znt");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->message, "first");
  EXPECT_NE(found->details.get(), list[2].details.get());
  EXPECT_FALSE(first_diagnostic_for_file(list, "main").has_value());
  EXPECT_FALSE(first_diagnostic_for_file({}, "main.znt").has_value());
}

}  // namespace
}  // namespace zentar::core
