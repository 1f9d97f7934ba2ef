#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compiler/diagnostics/diagnostics.hpp"

namespace zentar::compiler {
namespace {

core::Diagnostic plain(std::string message, core::Severity severity = core::Severity::Error) {
  return core::Diagnostic(severity, "ZT0603", std::move(message));
}

core::Diagnostic at(std::string file, std::uint32_t start, std::uint32_t end,
                    core::Severity severity = core::Severity::Error) {
  return core::diagnostic_with_source_span(plain("m", severity),
                                           core::Span{std::move(file), start, end});
}

core::Diagnostic with_path(std::vector<std::string> segments) {
  return core::diagnostic_with_graph_path(plain("m"), core::GraphPath{std::move(segments)});
}

std::vector<std::string> messages_of(const std::vector<core::Diagnostic>& diagnostics) {
  std::vector<std::string> messages;
  for (const core::Diagnostic& diagnostic : diagnostics) messages.push_back(diagnostic.message);
  return messages;
}

TEST(CompilerDiagnostics, MakeDiagnosticLocatesAnError) {
  const core::Diagnostic copied = make_diagnostic("ZT0603", "unit.znt", 4, 9, "bad name");
  const core::Diagnostic formatted =
      make_diagnostic_formatted("ZT0603", "unit.znt", 4, 9, std::string("bad name"));
  EXPECT_EQ(copied, formatted);
  EXPECT_EQ(copied.severity, core::Severity::Error);
  EXPECT_EQ(copied.code.text(), "ZT0603");
  EXPECT_EQ(copied.message, "bad name");
  ASSERT_NE(copied.source_span(), nullptr);
  EXPECT_EQ(*copied.source_span(), (core::Span{"unit.znt", 4, 9}));
  EXPECT_EQ(copied.graph_path(), nullptr);
  EXPECT_EQ(copied.suggestion(), nullptr);
}

// Each pair is strictly ascending by key.
TEST(CompilerDiagnostics, KeyOrder) {
  const auto suggested = [](std::string summary) {
    return core::diagnostic_with_suggestion(plain("m"), core::Patch{std::move(summary)});
  };
  const std::vector<std::pair<core::Diagnostic, core::Diagnostic>> ascending = {
      {plain("z"), at("a", 0, 0)},                              // no span first
      {at("f", 1, 9), at("f", 2, 3)},                           // start before end
      {at("f", 2, 3), at("f", 2, 4)},                           // then end
      {at("f", 9, 9), at("fa", 0, 0)},                          // a shorter file first
      {at("\x7f", 0, 0), at("\x80", 0, 0)},                     // unsigned bytes
      {at("f", 0, 0, core::Severity::Warning), at("g", 0, 0)},  // span before severity
      {plain("m", core::Severity::Error), plain("m", core::Severity::Warning)},
      {plain("m", core::Severity::Warning), plain("m", core::Severity::Note)},
      {core::Diagnostic(core::Severity::Error, "ZT0603", "z"),
       core::Diagnostic(core::Severity::Error, "ZT0604", "a")},  // code before message
      {plain("a"), plain("ab")},
      {plain("m"), with_path({"x"})},  // no graph path first
      {with_path({"x"}), with_path({"x", "y"})},
      {with_path({"x", "y"}), with_path({"y"})},
      {plain("m"), suggested("fix")},
      {suggested("a"), suggested("b")},
  };
  for (const auto& [lower, higher] : ascending) {
    SCOPED_TRACE(lower.message + " / " + higher.message);
    EXPECT_LT(diagnostic_key(lower), diagnostic_key(higher));
    EXPECT_GT(diagnostic_key(higher), diagnostic_key(lower));
  }
  EXPECT_EQ(diagnostic_key(with_path({"x"})), diagnostic_key(with_path({"x"})));
}

TEST(CompilerDiagnostics, SortIsStableAndKeepsDuplicates) {
  // Empty details and absent ones give equal keys, which tells the two "b"
  // apart after sorting.
  std::vector<core::Diagnostic> list = {plain("b"), plain("c"), plain("a"), plain("b"), plain("a")};
  list[0].details = std::make_unique<core::Details>();
  sort_diagnostics(list);
  EXPECT_EQ(messages_of(list), (std::vector<std::string>{"a", "a", "b", "b", "c"}));
  EXPECT_NE(list[2].details, nullptr);
  EXPECT_EQ(list[3].details, nullptr);
}

std::string summary(std::uint64_t capacity, std::uint64_t omitted) {
  return "package definition validation retained the first " + std::to_string(capacity) +
         " diagnostics and omitted " + std::to_string(omitted) +
         " additional diagnostics at the configured bound";
}

TEST(CompilerDiagnostics, BoundedSetKeepsTheSmallest) {
  BoundedDiagnostics set(2);
  extend_bounded_diagnostics(set, {plain("3"), plain("1"), plain("2")});
  EXPECT_EQ(set.retained(), 2u);
  EXPECT_EQ(set.omitted(), 1u);
  const std::vector<core::Diagnostic> finished =
      finish_bounded_diagnostics(std::move(set), "package definition validation");
  EXPECT_EQ(messages_of(finished), (std::vector<std::string>{"1", "2", summary(2, 1)}));
  EXPECT_EQ(finished.back().code.text(), "ZT0604");
  EXPECT_EQ(finished.back().severity, core::Severity::Error);
  EXPECT_EQ(finished.back().details, nullptr);
}

TEST(CompilerDiagnostics, BoundedSetEdges) {
  BoundedDiagnostics none(0);
  insert_bounded_diagnostic(none, plain("a"));
  insert_bounded_diagnostic(none, plain("b"));
  EXPECT_EQ(
      messages_of(finish_bounded_diagnostics(std::move(none), "package definition validation")),
      (std::vector<std::string>{summary(0, 2)}));

  BoundedDiagnostics roomy(4);
  extend_bounded_diagnostics(roomy, {plain("b"), plain("a"), plain("b")});
  EXPECT_EQ(messages_of(finish_bounded_diagnostics(std::move(roomy), "s")),
            (std::vector<std::string>{"a", "b", "b"}));

  // An equal diagnostic displaces the most recent one of the largest key:
  // the content stays, the count grows.
  BoundedDiagnostics full(2);
  insert_bounded_diagnostic(full, plain("a"));
  insert_bounded_diagnostic(full, plain("b"));
  insert_bounded_diagnostic(full, plain("b"));
  insert_bounded_diagnostic(full, plain("c"));
  EXPECT_EQ(full.retained(), 2u);
  EXPECT_EQ(full.omitted(), 2u);
  EXPECT_EQ(messages_of(finish_bounded_diagnostics(std::move(full), "s")),
            (std::vector<std::string>{"a", "b",
                                      "s retained the first 2 diagnostics and omitted 2 "
                                      "additional diagnostics at the configured bound"}));
}

class FakeBridge final : public DiagnosticBridge {
 public:
  std::map<std::pair<std::uint32_t, std::uint32_t>, core::GraphPath> paths;
  const core::GraphPath* graph_path_for_span(std::uint32_t start,
                                             std::uint32_t end) const override {
    const auto found = paths.find({start, end});
    return found == paths.end() ? nullptr : &found->second;
  }
  bool has_span_paths() const override { return !paths.empty(); }
  std::string_view bridge_root_name() const override { return "Root"; }
};

TEST(CompilerDiagnostics, BridgeChoosesAGraphPath) {
  FakeBridge empty;
  FakeBridge recorded;
  recorded.paths[{1, 2}] = core::GraphPath{{"Root", "field"}};
  const core::Diagnostic own_path = with_path({"own"});
  const core::Diagnostic spanned_with_path =
      core::diagnostic_with_graph_path(at("f", 3, 9), core::GraphPath{{"own"}});
  struct Case {
    const char* name;
    core::Diagnostic diagnostic;
    const FakeBridge* bridge;
    std::vector<std::string> path;
  };
  const std::vector<Case> cases = {
      {"no details", plain("m"), &empty, {"module"}},
      {"span, no span paths", at("f", 3, 9), &empty, {"f", "ast[3:9]"}},
      {"span paths, none for the span", at("f", 3, 9), &recorded, {"Root", "ast[3:9]"}},
      {"recorded span", at("f", 1, 2), &recorded, {"Root", "field"}},
      {"own path beats the fallback", spanned_with_path, &recorded, {"own"}},
      {"own path without span", own_path, &empty, {"own"}},
      {"span paths, no span", plain("m"), &recorded, {"Root"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const core::Diagnostic bridged = bridge_diagnostic(c.diagnostic, *c.bridge);
    ASSERT_NE(bridged.graph_path(), nullptr);
    EXPECT_EQ(bridged.graph_path()->segments, c.path);
    EXPECT_EQ(bridged.source_span(), nullptr);
    EXPECT_EQ(bridged.message, c.diagnostic.message);
  }
}

TEST(CompilerDiagnostics, BridgedWarningBecomesAnErrorWithItsSuggestion) {
  core::Diagnostic warning(core::Severity::Warning, "ZT0301", "loose");
  warning = core::diagnostic_with_suggestion(std::move(warning), core::Patch{"tighten"});
  const core::Diagnostic bridged = bridge_diagnostic(std::move(warning), FakeBridge{});
  EXPECT_EQ(bridged.severity, core::Severity::Error);
  EXPECT_EQ(bridged.code.text(), "ZT0301");
  EXPECT_EQ(bridged.message, "loose");
  ASSERT_NE(bridged.suggestion(), nullptr);
  EXPECT_EQ(bridged.suggestion()->summary, "tighten");
}

}  // namespace
}  // namespace zentar::compiler
