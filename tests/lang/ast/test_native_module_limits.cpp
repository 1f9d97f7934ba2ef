#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../native_fixture.hpp"
#include "lang/ast/native_module_limits.hpp"

namespace zentar::lang {
namespace {

using Rows = std::vector<std::string>;

// Each diagnostic as "graph.path: message".
Rows check(const NativeModelDocument& document) {
  Rows rows;
  auto result = check_native_module(document);
  if (result) return rows;
  for (const core::Diagnostic& d : result.error()) {
    EXPECT_EQ(d.code.text(), "ZT0603");
    rows.push_back(core::display_graph_path(*d.graph_path()) + ": " + d.message);
  }
  return rows;
}

native::Observable observable(std::string name, std::uint64_t nodes) {
  NativeExpression expression = test::real_leaf("1");
  expression.node_count = nodes;
  return native::Observable{test::scalar_type(core::ScalarDomain::Real), std::move(expression),
                            nullptr, DeclarationIdentity::fresh(), std::move(name)};
}

TEST(NativeModuleLimits, DeclarationCount) {
  EXPECT_TRUE(check_native_declaration_count(0));
  EXPECT_TRUE(check_native_declaration_count(256));
  auto over = check_native_declaration_count(257);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().code.text(), "ZT0603");
  EXPECT_EQ(over.error().message, "Module exceeds 256 declarations");
}

TEST(NativeModuleLimits, ExpressionNodesOfTheWholeModule) {
  const Rows refused{"m.declarations: native module exceeds the shared expression node limit"};
  struct Case {
    std::uint64_t first;
    std::uint64_t second;
    bool within;
  };
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  for (const Case& c : {Case{999'999, 1, true}, Case{1'000'000, 1, false},
                        Case{1'000'001, 0, false}, Case{max, 2, false}}) {
    NativeModelDocument document{"m", {}};
    document.declarations.emplace_back(observable("a", c.first));
    document.declarations.emplace_back(observable("b", c.second));
    EXPECT_EQ(check(document), c.within ? Rows{} : refused) << c.first << " + " << c.second;
  }
}

TEST(NativeModuleLimits, EquationGroupMembers) {
  native::Field x = test::field("x");
  std::vector<NativeEquation> equations(65'537, NativeEquation{test::ref(x), test::real_leaf("1")});
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(x);
  document.declarations.emplace_back(native::Initial{equations});
  EXPECT_EQ(check(document),
            Rows{"m.declarations: native equation group exceeds the shared member limit"});
}

TEST(NativeModuleLimits, LimitsComeBeforeTheDocumentChecks) {
  // A document over a limit reports the limit alone; within the limits its
  // own faults are all reported.
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(observable("2pi", 1'000'001));
  EXPECT_EQ(check(document),
            Rows{"m.declarations: native module exceeds the shared expression node limit"});
  std::get<native::Observable>(document.declarations[0]).expression.node_count = 1;
  EXPECT_EQ(check(document),
            Rows{"m.2pi: declaration name `2pi` is not an Zentar Language identifier"});
}

}  // namespace
}  // namespace zentar::lang
