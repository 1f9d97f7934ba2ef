#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/notation/identifier_notation.hpp"
#include "lang/notation/notation_labels.hpp"
#include "lang/notation/notation_parse.hpp"

namespace zentar::lang {
namespace {

NotationNode parsed(std::string_view island) {
  auto notation = parse_notation(island);
  EXPECT_TRUE(notation) << island;
  return notation ? notation->node : NotationNode{};
}

// The canonical island text of a built node.
std::string island_of(const NotationNode& node) {
  return format_notation_island(Notation{node, TextRange{}, notation_body_length(node) + 3});
}

std::string island_of(const std::optional<NotationNode>& node) {
  return node ? island_of(*node) : std::string("<none>");
}

TEST(IdentifierNotation, SpellsTheIdentifierAsSubscriptsOfQ) {
  EXPECT_EQ(island_of(notation_from_identifier("rho_1")), "@{q_{r h o x 5 f 1}}");
  EXPECT_EQ(island_of(notation_from_identifier("A9")), "@{q_{A 9}}");
  // Both hexadecimal digits of a byte above 0x9F are letters.
  EXPECT_EQ(island_of(notation_from_identifier("\xc3\xa9")), "@{q_{x c 3 x a 9}}");
  const auto empty = notation_from_identifier("");
  ASSERT_TRUE(empty);
  const auto* scripts = std::get_if<notation::Scripts>(&empty->node);
  ASSERT_NE(scripts, nullptr);
  EXPECT_TRUE(scripts->subscripts.empty());
  EXPECT_TRUE(scripts->superscripts.empty());
  EXPECT_EQ(island_of(*empty), "@{q}");
  // The spelling is a tree the island parser would build for the same text.
  EXPECT_EQ(*notation_from_identifier("rho_1"), parsed("@{q_{r h o x 5 f 1}}"));
}

TEST(IdentifierNotation, LengthLimits) {
  EXPECT_TRUE(notation_from_identifier(std::string(510, 'a')));
  EXPECT_FALSE(notation_from_identifier(std::string(511, 'a')));
  EXPECT_TRUE(notation_from_identifier(std::string(170, '_')));            // spelled 510
  EXPECT_FALSE(notation_from_identifier(std::string(171, '_')));           // spelled 513
  EXPECT_TRUE(notation_from_identifier(std::string(169, '_') + "abc"));    // spelled 510
  EXPECT_FALSE(notation_from_identifier(std::string(169, '_') + "abcd"));  // spelled 511
}

TEST(IdentifierNotation, SubscriptsGoWhereTheBaseKeepsThem) {
  struct Case {
    std::string base;
    std::vector<std::string> nodes;  // islands
    std::vector<std::string> names;
    std::string expected;
  };
  const Case cases[] = {
      {"@{\\mathbf{u}}", {}, {"i"}, "@{\\mathbf{u_{i}}}"},
      {"@{x_{1}}", {}, {"k"}, "@{x_{1 k}}"},
      {"@{x^{2}}", {}, {"k"}, "@{x_{k}^{2}}"},
      {"@{\\hat{v}}", {"@{\\alpha}"}, {"n_2"}, "@{\\hat{v}_{\\alpha n x 5 f 2}}"},
      {"@{\\mathrm{\\mathbf{T}_{a}}}", {}, {"b"}, "@{\\mathrm{\\mathbf{T}_{a b}}}"},
      {"@{\\mathrm{\\mathbf{T}}}", {"@{\\hat{y}}"}, {}, "@{\\mathrm{\\mathbf{T_{\\hat{y}}}}}"},
      {"@{x}", {}, {}, "@{x}"},
      {"@{x}", {}, {""}, "@{x}"},
  };
  for (const Case& c : cases) {
    std::vector<NotationNode> nodes;
    for (const std::string& island : c.nodes) nodes.push_back(parsed(island));
    EXPECT_EQ(island_of(notation_with_subscripts(parsed(c.base), nodes, c.names)), c.expected)
        << c.base;
  }
}

TEST(IdentifierNotation, SubscriptBudget) {
  const NotationNode x = parsed("@{x}");
  // 1 node of the base and 3 per byte of the names: 1 + 3 * 170 = 511.
  EXPECT_TRUE(notation_with_subscripts(x, {}, std::vector<std::string>{std::string(170, 'a')}));
  EXPECT_FALSE(notation_with_subscripts(x, {}, std::vector<std::string>{std::string(171, 'a')}));
  EXPECT_FALSE(notation_with_subscripts(
      x, {}, std::vector<std::string>{std::string(100, 'a'), std::string(71, 'b')}));
  // Given nodes count every node of their trees: 1 + 255 * 2 = 511.
  const NotationNode hat = parsed("@{\\hat{y}}");
  std::vector<NotationNode> nodes(255, hat);
  EXPECT_TRUE(notation_with_subscripts(x, nodes, {}));
  nodes.push_back(parsed("@{y}"));
  EXPECT_FALSE(notation_with_subscripts(x, nodes, {}));
  // A huge name is refused without spelling it.
  EXPECT_FALSE(
      notation_with_subscripts(x, {}, std::vector<std::string>{std::string(1 << 20, 'a')}));
}

TEST(IdentifierNotation, RenderingLimit) {
  // Four nodes whose MathML rendering is long: 127 of them stay within the
  // node budget (1 + 127 * 4 = 509) but not within the rendering limit.
  const NotationNode item = parsed("@{\\mathcal{\\ddot{\\mathbb{\\Omega}}}}");
  const NotationNode x = parsed("@{x}");
  const std::vector<NotationNode> many(127, item);
  const NotationNode unchecked{notation::Scripts{many, {}, x}};
  ASSERT_GT(projected_notation_length(unchecked, NotationProfile::Mathml), kMaxRenderedLabelBytes);
  EXPECT_FALSE(notation_with_subscripts(x, many, {}));

  const std::vector<NotationNode> fewer(100, item);
  const auto fits = notation_with_subscripts(x, fewer, {});
  ASSERT_TRUE(fits);
  EXPECT_EQ(*fits, (NotationNode{notation::Scripts{fewer, {}, x}}));
}

}  // namespace
}  // namespace zentar::lang
