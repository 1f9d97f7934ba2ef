#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/box.hpp"
#include "core/debug.hpp"

namespace zentar::core {
namespace {

struct Leaf {
  std::string label;
  std::optional<std::uint32_t> weight;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};
struct Node {
  core::Box<Leaf> leaf;
  std::vector<Leaf> more;
  friend bool operator==(const Node&, const Node&) = default;
};
struct Empty {};
struct Wrapped {
  bool flag = false;
};

ZT_DEBUG_RECORD(Leaf, label, weight)
ZT_DEBUG_RECORD(Node, leaf, more)
ZT_DEBUG_UNIT(Empty)
ZT_DEBUG_TUPLE(Wrapped, flag)

TEST(Box, CopyIsDeepAndEqualityIsByContent) {
  Node a{Leaf{"x", 3}, {Leaf{"y", std::nullopt}}};
  Node b = a;
  EXPECT_EQ(a, b);
  EXPECT_NE(&*a.leaf, &*b.leaf);
  b.leaf->label = "z";
  EXPECT_NE(a, b);
  EXPECT_EQ(a.leaf->label, "x");
}

TEST(DebugRender, RecordsTuplesUnitsAndContainers) {
  Node n{Leaf{"a\"b\\", 3}, {Leaf{"", std::nullopt}}};
  EXPECT_EQ(core::debug_render(n),
            "Node { leaf: Leaf { label: \"a\\\"b\\\\\", weight: Some(3) }, "
            "more: [Leaf { label: \"\", weight: None }] }");
  EXPECT_EQ(core::debug_render(Empty{}), "Empty");
  EXPECT_EQ(core::debug_render(Wrapped{true}), "Wrapped(true)");
  EXPECT_EQ(core::debug_render(std::vector<std::int64_t>{}), "[]");
  EXPECT_EQ(core::debug_render(std::pair<std::int32_t, std::int32_t>{0, 1}), "(0, 1)");
}

}  // namespace
}  // namespace zentar::core
