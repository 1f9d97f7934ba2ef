#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/hierarchy/connection_sets.hpp"

namespace zentar::compiler {
namespace {

using Fragments = std::vector<std::vector<std::string>>;
using Sets = std::vector<std::vector<std::string>>;

constexpr ConnectionSetLimits kWide{1000000, 4000000, 4000000, 1000000, 65536, 65536};

ConnectionSetResult<NormalizedConnectionSets<std::string>> normalize(
    const Fragments& statements, const ConnectionSetLimits& limits = kWide) {
  Fragments fragments;
  for (const auto& members : statements) {
    auto fragment = normalize_connection_fragment(members, limits);
    if (!fragment) return std::unexpected(fragment.error());
    fragments.push_back(std::move(*fragment));
  }
  return normalize_connection_sets(std::span<const std::vector<std::string>>(fragments), limits);
}

TEST(ConnectionSets, ChainsMergeAndSetsAreOrderedBySmallestMember) {
  struct Case {
    Fragments fragments;
    Sets sets;
    std::vector<std::size_t> witness;
  };
  const Case cases[] = {
      {{{"a", "b"}, {"b", "c"}}, {{"a", "b", "c"}}, {0, 0}},
      {{{"c", "d"}, {"a", "b"}}, {{"a", "b"}, {"c", "d"}}, {1, 0}},
      // The chain closes only through the last statement.
      {{{"e", "f"}, {"a", "z"}, {"c", "d"}, {"d", "z"}, {"b", "g"}},
       {{"a", "c", "d", "z"}, {"b", "g"}, {"e", "f"}},
       {2, 0, 0, 0, 1}},
      // A prefix orders first.
      {{{"ab", "x"}, {"a", "y"}}, {{"a", "y"}, {"ab", "x"}}, {1, 0}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    const auto result = normalize(c.fragments);
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->sets, c.sets);
    EXPECT_EQ(result->fragment_sets, c.witness);
  }
}

TEST(ConnectionSets, OrderOfStatementsAndMembersOnlyMovesTheWitness) {
  Fragments fragments{{"p", "q", "r"}, {"x", "y"}, {"r", "s"}, {"m", "n"}, {"y", "w"}};
  const auto reference = normalize(fragments);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->sets, (Sets{{"m", "n"}, {"p", "q", "r", "s"}, {"w", "x", "y"}}));
  for (int round = 0; round < 6; ++round) {
    std::rotate(fragments.begin(), fragments.begin() + 1, fragments.end());
    for (auto& fragment : fragments) std::reverse(fragment.begin(), fragment.end());
    const auto result = normalize(fragments);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->sets, reference->sets);
    for (std::size_t i = 0; i < fragments.size(); ++i) {
      const auto& set = result->sets[result->fragment_sets[i]];
      EXPECT_TRUE(std::binary_search(set.begin(), set.end(), fragments[i].front()));
    }
  }
}

TEST(ConnectionSets, ThirtyTwoByteIdentitiesCompareAsUnsignedBytes) {
  using Id = std::array<std::uint8_t, 32>;
  Id low{};
  Id high{};
  Id mid{};
  high[0] = 0xff;  // would sort first as a signed byte
  mid[31] = 1;
  const std::vector<std::vector<Id>> fragments{
      *normalize_connection_fragment(std::vector<Id>{high, low}, kWide),
      *normalize_connection_fragment(std::vector<Id>{mid, high}, kWide)};
  const auto result = normalize_connection_sets(std::span<const std::vector<Id>>(fragments), kWide);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->sets, (std::vector<std::vector<Id>>{{low, mid, high}}));
}

TEST(ConnectionSets, FragmentErrors) {
  ConnectionSetLimits three = kWide;
  three.fragment_members = 3;
  EXPECT_EQ(normalize_connection_fragment(std::vector<std::string>{"a", "b", "a"}, kWide).error(),
            ConnectionSetError::repeated_member());
  const auto single = normalize_connection_fragment(std::vector<std::string>{"a"}, kWide);
  EXPECT_EQ(single.error(), ConnectionSetError::too_few_members(1));
  EXPECT_EQ(single.error().text(), "connection fragment has 1 members; at least two are required");
  EXPECT_EQ(normalize_connection_fragment(std::vector<std::string>{}, kWide).error(),
            ConnectionSetError::too_few_members(0));
  const auto four =
      normalize_connection_fragment(std::vector<std::string>{"a", "b", "c", "d"}, three);
  EXPECT_EQ(four.error(),
            ConnectionSetError::limit_exceeded(4, 3, "members in one connection fragment"));
  EXPECT_EQ(*normalize_connection_fragment(std::vector<std::string>{"c", "a", "b"}, three),
            (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ConnectionSets, EachLimitNamesWhatItBounds) {
  const Fragments fragments{{"a", "b"}, {"b", "c"}, {"d", "e"}};
  struct Case {
    std::uint64_t ConnectionSetLimits::*bound;
    std::uint64_t limit;
    std::string text;
  };
  const Case cases[] = {
      {&ConnectionSetLimits::fragments, 2,
       "connection fragments requires 3, exceeding the 2 limit"},
      {&ConnectionSetLimits::memberships, 5,
       "connection fragment memberships requires 6, exceeding the 5 limit"},
      {&ConnectionSetLimits::endpoints, 4,
       "distinct connection endpoints requires 5, exceeding the 4 limit"},
      {&ConnectionSetLimits::set_members, 2,
       "members in one normalized connection set requires 3, exceeding the 2 limit"},
      {&ConnectionSetLimits::sets, 1,
       "normalized connection sets requires 2, exceeding the 1 limit"},
  };
  for (const Case& c : cases) {
    ConnectionSetLimits limits = kWide;
    limits.*c.bound = c.limit;
    const auto result = normalize(fragments, limits);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().text(), c.text);
    limits.*c.bound = c.limit + 1;
    EXPECT_TRUE(normalize(fragments, limits)) << c.text;
  }
  EXPECT_TRUE(normalize({}, ConnectionSetLimits{}));
  EXPECT_EQ(ConnectionSetError::overflow("connection fragment memberships").text(),
            "connection fragment memberships overflows usize");
  EXPECT_EQ(ConnectionSetError::reservation_failed("connection-set parents").text(),
            "cannot reserve connection-set parents");
}

TEST(ConnectionSets, UnionBySizeThenSmallerRootWithFullPathCompression) {
  std::vector<std::size_t> parents{0, 1, 2, 3, 4};
  std::vector<std::size_t> sizes(5, 1);
  EXPECT_EQ(union_connection_roots(parents, sizes, 3, 1), 1U);  // equal sizes: smaller index
  EXPECT_EQ(union_connection_roots(parents, sizes, 2, 3), 1U);  // larger set keeps its root
  EXPECT_EQ(union_connection_roots(parents, sizes, 1, 2), 1U);  // already together
  EXPECT_EQ(sizes[1], 3U);
  EXPECT_EQ(union_connection_roots(parents, sizes, 4, 0), 0U);
  EXPECT_EQ(union_connection_roots(parents, sizes, 0, 3), 1U);
  EXPECT_EQ(sizes[1], 5U);
  parents = {0, 0, 1, 2, 3};
  EXPECT_EQ(find_connection_root(parents, 4), 0U);
  EXPECT_EQ(parents, (std::vector<std::size_t>{0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace zentar::compiler
