// The front door of compiling one source text: the size check, the parse and
// the declaration requirement.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/driver/compile_source.hpp"
#include "core/diagnostic.hpp"

namespace zentar::compiler {
namespace {

struct Row {
  std::string code;
  std::string message;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  friend bool operator==(const Row&, const Row&) = default;
};

void PrintTo(const Row& row, std::ostream* out) {
  *out << row.code << " " << row.message << " @" << row.start << ".." << row.end;
}

std::vector<Row> rows(const std::vector<core::Diagnostic>& diagnostics) {
  std::vector<Row> out;
  for (const core::Diagnostic& d : diagnostics) {
    const core::Span* span = d.source_span();
    out.push_back(
        {std::string(d.code.text()), d.message, span ? span->start : 0, span ? span->end : 0});
  }
  return out;
}

// `head` padded with blanks to exactly `bytes` bytes.
std::string padded(std::string head, std::size_t bytes) {
  head.resize(bytes, ' ');
  return head;
}

constexpr std::size_t kLimit = 16'777'216;
const std::string kNoModel = "source requires at least one `model` declaration";
const std::string kComponentsOnly = "record R { x: integer } component P () { }";

TEST(CompileSource, RefusesInStepOrder) {
  const auto prepare = [](std::string source, std::optional<std::string_view> entry) {
    return [source = std::move(source), entry] {
      auto result = prepare_compile_source("main.znt", source, entry);
      return result ? std::vector<core::Diagnostic>{} : result.error();
    };
  };
  struct Case {
    const char* name;
    std::function<std::vector<core::Diagnostic>()> run;
    std::vector<Row> expected;
  };
  const std::size_t end = kComponentsOnly.size();
  const std::vector<Case> cases = {
      // The text after the Model would be a lexical error: it is never lexed.
      {"one byte over the limit",
       prepare(padded("model M () { } $", kLimit + 1), std::nullopt),
       {{"ZT0604", "source requires 16777217 bytes, exceeding the 16777216 byte hierarchy limit", 0,
         16'777'217}}},
      {"a span past 32 bits ends at the largest offset",
       [] {
         auto result = check_source_byte_limit("main.znt", 5'000'000'000, CompileLimits{});
         return result ? std::vector<core::Diagnostic>{} : result.error();
       },
       {{"ZT0604", "source requires 5000000000 bytes, exceeding the 16777216 byte hierarchy limit",
         0, 4'294'967'295}}},
      {"empty, with an entry",
       prepare("", "M"),
       {{"ZT0602", "source contains no top-level declaration", 0, 0}}},
      {"empty, without an entry", prepare("", std::nullopt), {{"ZT0602", kNoModel, 0, 0}}},
      {"no Model, without an entry",
       prepare(kComponentsOnly, std::nullopt),
       {{"ZT0602", kNoModel, static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(end)}}},
      {"a parse error, with an entry",
       prepare("model ;", "M"),
       {{"ZT0602", "expected model name", 6, 7}}},
  };
  for (const Case& c : cases) EXPECT_EQ(rows(c.run()), c.expected) << c.name;
}

TEST(CompileSource, GivesTheCheckedDocument) {
  // A text of exactly the limit passes the size check.
  auto at_limit =
      prepare_compile_source("main.znt", padded("model M () { }", kLimit), std::nullopt);
  ASSERT_TRUE(at_limit.has_value()) << at_limit.error().front().message;
  EXPECT_EQ(at_limit->source_bytes, kLimit);
  EXPECT_EQ(at_limit->document.models.size(), 1u);

  // An entry may name a Component, so a text without Models passes.
  auto components = prepare_compile_source("main.znt", kComponentsOnly, "P");
  ASSERT_TRUE(components.has_value()) << components.error().front().message;
  EXPECT_EQ(components->document.components.size(), 1u);
  EXPECT_TRUE(components->document.models.empty());

  // The limit is read from the record it is given.
  CompileLimits tight;
  tight.hierarchy_source_bytes = 3;
  EXPECT_TRUE(check_source_byte_limit("a.znt", 3, tight).has_value());
  EXPECT_FALSE(check_source_byte_limit("a.znt", 4, tight).has_value());
}

}  // namespace
}  // namespace zentar::compiler
