#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "lang/ast/foundation.hpp"
#include "lang/lexer/token.hpp"

namespace zentar::lang {
namespace {

constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();

std::string error_of(const AstCheck& check) {
  return check ? "<ok>" : check.error().message;
}
template <class T>
std::string error_of(const AstResult<T>& result) {
  return result ? "<ok>" : result.error().message;
}

TEST(TextRangeCheck, WellFormedAndReversed) {
  struct Case {
    std::uint32_t start, end;
    std::string expected;
  };
  const Case cases[] = {
      {5, 5, "<ok>"},
      {0, kTop, "<ok>"},
      {6, 5, "source range 6..5 is reversed"},
      {7, 3, "source range 7..3 is reversed"},
      {kTop, 0, "source range 4294967295..0 is reversed"},
  };
  for (const Case& c : cases) {
    const auto result = check_text_range(c.start, c.end);
    EXPECT_EQ(error_of(result), c.expected) << c.start << ".." << c.end;
    if (result) {
      EXPECT_EQ(*result, (TextRange{c.start, c.end}));
    }
  }
}

TEST(Identifier, Rule) {
  for (const std::string_view good : {"_x", "x1", "A_B_9", "case", "sum", "_", "Z"}) {
    EXPECT_TRUE(is_language_identifier(good)) << good;
  }
  for (const std::string_view bad :
       {"", "1x", "x-y", "x.y", "x y", "caf\xc3\xa9", "\xc3\xa9t\xc3\xa9", "x\n", "9"}) {
    EXPECT_FALSE(is_language_identifier(bad)) << bad;
  }
}

TEST(Identifier, MessagesCarryRoleAndTextByteForByte) {
  EXPECT_EQ(error_of(check_identifier("2x", "binding name")),
            "binding name `2x` is not an Zentar identifier");
  EXPECT_EQ(error_of(check_identifier("", "argument name")),
            "argument name `` is not an Zentar identifier");
  EXPECT_TRUE(check_identifier("ok", "argument name"));

  const auto kept = checked_identifier("speed", "expression name");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, "speed");
  EXPECT_EQ(error_of(checked_identifier("a b", "reduction member")),
            "reduction member `a b` is not an Zentar identifier");
  const auto copied = checked_identifier_from_str("flux_1", "signal clock");
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, "flux_1");
  EXPECT_EQ(error_of(checked_identifier_from_str("x-y", "signal clock")),
            "signal clock `x-y` is not an Zentar identifier");
}

// The printer writes names as they are, so a reserved word in a name's
// place would print as text that does not parse back: every name check
// refuses the lexer's reserved words, while the lexical rule alone still
// calls them identifiers.
TEST(Identifier, ReservedWordsAreNoNames) {
  for (const std::string_view word : kReservedWords) {
    EXPECT_TRUE(is_language_identifier(word)) << word;
    EXPECT_FALSE(is_name_identifier(word)) << word;
    EXPECT_EQ(
        error_of(check_identifier(word, "Parameter binding")),
        "Parameter binding `" + std::string(word) + "` is a reserved word of the Zentar Language");
    EXPECT_FALSE(checked_identifier(std::string(word), "expression name")) << word;
  }
  for (const std::string_view name : {"sum", "If", "iff", "and", "_if", "true_"}) {
    EXPECT_TRUE(check_identifier(name, "expression name")) << name;
  }
  const std::string_view segments[] = {"Mode", "true"};
  EXPECT_EQ(error_of(checked_name_path(segments, TextRange{0, 9})),
            "NamePath segment `true` is a reserved word of the Zentar Language");
}

TEST(FiniteCheck, RefusesInfinitiesAndNaN) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const double bad : {kInf, -kInf, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(error_of(check_finite_f64(bad, "amplitude")), "amplitude must be a finite f64");
  }
  for (const double good : {std::numeric_limits<double>::max(), -0.0,
                            std::numeric_limits<double>::denorm_min(), -1.5}) {
    EXPECT_TRUE(check_finite_f64(good, "amplitude")) << good;
  }
}

TEST(NamePathBuilders, JoinSegmentsAndRecordPairs) {
  const NamePath p = name_path_from_segments({"Mech", "Port"}, TextRange{3, 12});
  EXPECT_EQ(p.text, "Mech.Port");
  using Pairs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  EXPECT_EQ(p.segments, (Pairs{{0, 4}, {5, 9}}));
  EXPECT_EQ(p.range, (TextRange{3, 12}));
  EXPECT_EQ(p.segment(1), "Port");

  EXPECT_EQ(name_path_from_segments("math", "complex", TextRange{}),
            name_path_from_segments({"math", "complex"}, TextRange{}));

  // A full stop is written only behind text, so empty leading segments add none.
  const NamePath leading = name_path_from_segments({"", "", "a", "b"}, TextRange{});
  EXPECT_EQ(leading.text, "a.b");
  EXPECT_EQ(leading.segments, (Pairs{{0, 0}, {0, 0}, {0, 1}, {2, 3}}));

  const NamePath one = name_path_from_segment("x", TextRange{1, 2});
  EXPECT_EQ(one.text, "x");
  EXPECT_EQ(one.segments, (Pairs{{0, 1}}));
}

TEST(NamePathChecks, CheckedBuilderTestsEmptinessThenSegmentsThenRange) {
  const TextRange reversed{9, 2};
  EXPECT_EQ(error_of(checked_name_path(std::span<const std::string_view>{}, reversed)),
            "a NamePath cannot be empty");

  const std::string_view bad_segment[] = {"a", "b c"};
  EXPECT_EQ(error_of(checked_name_path(bad_segment, reversed)),
            "NamePath segment `b c` is not an Zentar identifier");
  EXPECT_EQ(error_of(checked_name_path(bad_segment, TextRange{0, 5})),
            "NamePath segment `b c` is not an Zentar identifier");

  const std::string_view good[] = {"Mech", "Port", "flux"};
  EXPECT_EQ(error_of(checked_name_path(good, reversed)), "source range 9..2 is reversed");
  const auto built = checked_name_path(good, TextRange{0, 14});
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, name_path_from_segments({"Mech", "Port", "flux"}, TextRange{0, 14}));

  const std::string_view rest[] = {"Port", "flux"};
  EXPECT_EQ(checked_name_path("Mech", rest, TextRange{0, 14}), built);
  EXPECT_EQ(error_of(checked_name_path("1st", rest, TextRange{0, 14})),
            "NamePath segment `1st` is not an Zentar identifier");
  EXPECT_TRUE(checked_name_path("x", std::span<const std::string_view>{}, TextRange{}));
}

TEST(NamePathChecks, ValidateTestsRangeThenEmptinessThenSegments) {
  NamePath empty;
  empty.range = TextRange{4, 1};
  EXPECT_EQ(error_of(validate_name_path(empty)), "source range 4..1 is reversed");
  empty.range = TextRange{1, 4};
  EXPECT_EQ(error_of(validate_name_path(empty)), "a NamePath cannot be empty");

  EXPECT_TRUE(validate_name_path(name_path_from_segments({"a", "b"}, TextRange{})));
  EXPECT_EQ(error_of(validate_name_path(name_path_from_segments({"a", "x-y", "2"}, TextRange{}))),
            "NamePath segment `x-y` is not an Zentar identifier");
  EXPECT_EQ(error_of(validate_name_path(name_path_from_segments({"", "a"}, TextRange{}))),
            "NamePath segment `` is not an Zentar identifier");

  // A hand-made pair outside the text must not be read past the text.
  NamePath forged = name_path_from_segment("abc", TextRange{});
  forged.segments = {{1, 99}};
  EXPECT_EQ(error_of(validate_name_path(forged)),
            "NamePath segment `` is not an Zentar identifier");
}

TEST(SyntheticRanges, ConsecutiveThenSaturatingAtTheTop) {
  SyntheticSourceMap map;
  const core::GraphPath first{{"model", "a"}};
  const core::GraphPath second{{"model", "b"}};
  EXPECT_EQ(assign_synthetic_range(map.next, first, map.paths), (TextRange{0, 1}));
  EXPECT_EQ(assign_synthetic_range(map.next, second, map.paths), (TextRange{1, 2}));
  EXPECT_EQ(map.next, 2u);
  EXPECT_EQ(map.paths.at(TextRange{0, 1}), first);

  map.next = kTop - 1;
  EXPECT_EQ(assign_synthetic_range(map.next, first, map.paths), (TextRange{kTop - 1, kTop}));
  EXPECT_EQ(assign_synthetic_range(map.next, first, map.paths), (TextRange{kTop, kTop}));
  EXPECT_EQ(assign_synthetic_range(map.next, second, map.paths), (TextRange{kTop, kTop}));
  EXPECT_EQ(map.next, kTop);
  // The newest path replaces the one stored under the shared top range.
  EXPECT_EQ(map.paths.at(TextRange{kTop, kTop}), second);
  EXPECT_EQ(map.paths.size(), 4u);
}

TEST(FoundationDebug, Renderings) {
  EXPECT_EQ(core::debug_render(TextRange{7, 3}), "TextRange { start: 7, end: 3 }");
  EXPECT_EQ(core::debug_render(name_path_from_segments({"a", "bc"}, TextRange{1, 5})),
            "NamePath { text: \"a.bc\", segments: [(0, 1), (2, 4)], "
            "range: TextRange { start: 1, end: 5 } }");
  EXPECT_EQ(core::debug_render(construction_error("a NamePath cannot be empty")),
            "AstConstructionError { message: \"a NamePath cannot be empty\" }");
}

}  // namespace
}  // namespace zentar::lang
