#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/box.hpp"
#include "core/variant.hpp"

namespace zentar::core {
namespace {

struct Leaf {
  std::string text;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};
struct Node;
struct Branch {
  std::vector<Node> children;
  friend bool operator==(const Branch&, const Branch&) = default;
};
struct Wrap {
  Box<Node> inner;
  friend bool operator==(const Wrap&, const Wrap&) = default;
};
using Kind = Variant<Leaf, Branch, Wrap>;
struct Node {
  Kind kind;
  friend bool operator==(const Node&, const Node&) = default;
};

Node leaf(std::string text) { return Node{Leaf{std::move(text)}}; }

}  // namespace
}  // namespace zentar::core

// The members of Kind are compiled here and nowhere else in this file.
namespace zentar {
extern template class core::Variant<core::Leaf, core::Branch, core::Wrap>;
template class core::Variant<core::Leaf, core::Branch, core::Wrap>;
}  // namespace zentar

namespace zentar::core {
namespace {

TEST(Variant, EqualityComparesTheIndexThenTheActiveAlternative) {
  const Node tree{Branch{{leaf("a"), Node{Wrap{leaf("b")}}}}};
  struct Case {
    Node other;
    bool equal;
  };
  const Case cases[] = {
      {Node{Branch{{leaf("a"), Node{Wrap{leaf("b")}}}}}, true},
      {Node{Branch{{leaf("a"), Node{Wrap{leaf("c")}}}}}, false},  // deep difference
      {Node{Branch{{leaf("a")}}}, false},
      {leaf("a"), false},  // another alternative
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree == c.other, c.equal);
    EXPECT_EQ(c.other == tree, c.equal);
    EXPECT_EQ(tree.kind == c.other.kind, c.equal);
  }
  // Same values in different alternatives are different variants.
  using Pair = Variant<int, long>;
  EXPECT_NE(Pair(std::in_place_index<0>, 1), Pair(std::in_place_index<1>, 1L));
  EXPECT_EQ(Pair(std::in_place_index<1>, 1L), Pair(std::in_place_index<1>, 1L));
}

TEST(Variant, CopiesAreDeepAndAssignmentSwitchesTheAlternative) {
  Node original{Wrap{Node{Branch{{leaf("x")}}}}};
  Node copy = original;
  std::get<Branch>(std::get<Wrap>(copy.kind).inner->kind).children[0] = leaf("y");
  EXPECT_EQ(original, (Node{Wrap{Node{Branch{{leaf("x")}}}}}));
  EXPECT_NE(copy, original);

  Node moved = std::move(copy);
  EXPECT_EQ(moved, (Node{Wrap{Node{Branch{{leaf("y")}}}}}));

  moved.kind = original.kind;  // copy assignment across alternatives
  EXPECT_EQ(moved, original);
  moved.kind = Leaf{"z"};  // converting assignment
  EXPECT_EQ(moved.kind.index(), 0u);
  moved.kind = Kind(Branch{});  // move assignment
  EXPECT_TRUE(std::holds_alternative<Branch>(moved.kind));
}

TEST(Variant, KeepsTheStandardInterface) {
  static_assert(std::variant_size_v<Kind> == 3);
  static_assert(std::variant_size_v<const Kind> == 3);
  static_assert(std::is_same_v<std::variant_alternative_t<2, Kind>, Wrap>);
  static_assert(std::is_nothrow_move_constructible_v<Kind>);
  Kind kind = Leaf{"a"};
  EXPECT_EQ(std::get<0>(kind).text, "a");
  EXPECT_NE(std::get_if<Leaf>(&kind), nullptr);
  EXPECT_EQ(std::get_if<Branch>(&kind), nullptr);
  const auto size = std::visit(
      [](const auto& alternative) -> std::size_t {
        using T = std::decay_t<decltype(alternative)>;
        if constexpr (std::is_same_v<T, Leaf>) return alternative.text.size();
        return 0;
      },
      kind);
  EXPECT_EQ(size, 1u);
  kind.emplace<Branch>(Branch{{leaf("p"), leaf("q")}});
  EXPECT_EQ(std::get<Branch>(kind).children.size(), 2u);
  EXPECT_EQ(Kind().index(), 0u);
}

}  // namespace
}  // namespace zentar::core
