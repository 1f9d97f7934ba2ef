#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/compile_time.hpp"

namespace zentar::lang {
namespace {

AstExpression name(std::string text, TextRange range = {8, 9}) {
  return make_expression(expr::Name{std::move(text)}, range);
}

AstType named_type(std::string text) {
  return AstType{
      type_kind::Named{name_path_from_segment(std::move(text), {4, 5})}, {4, 5}, std::nullopt};
}

// let a : T on D at c = b;
AstLet asserted_let() {
  AstLet let;
  let.metadata = new_owner_comments({0, 24});
  let.name = "a";
  let.kind = named_type("T");
  let.support = "D";
  let.clock = "c";
  let.value = name("b", {22, 23});
  let.range = {0, 24};
  let.clock_range = TextRange{17, 18};
  return let;
}

TEST(AstLet, PlainBindingLeavesEveryAssertionEmpty) {
  // let a = b;
  AstLet let{{}, "a", std::nullopt, std::nullopt, std::nullopt, name("b"), {0, 10}, std::nullopt};
  EXPECT_FALSE(let.kind || let.support || let.clock || let.clock_range);
  EXPECT_FALSE(let.is_public);
  EXPECT_EQ(let.value, name("b"));
}

TEST(AstLet, CopyIsDeepAndEveryFieldTakesPartInEquality) {
  const AstLet original = asserted_let();
  EXPECT_EQ(AstLet(original), original);

  std::vector<std::pair<const char*, std::function<void(AstLet&)>>> changes = {
      {"metadata",
       [](AstLet& l) {
         l.metadata.documentation = AstDocumentation{"d", {0, 1}};
       }},
      {"name", [](AstLet& l) { l.name = "b"; }},
      {"kind", [](AstLet& l) { l.kind = named_type("U"); }},
      {"kind absent", [](AstLet& l) { l.kind.reset(); }},
      {"support", [](AstLet& l) { l.support = "E"; }},
      {"clock", [](AstLet& l) { l.clock.reset(); }},
      {"value",
       [](AstLet& l) {
         l.value.range = {22, 24};
       }},
      {"range", [](AstLet& l) { l.range.end = 25; }},
      {"clock_range", [](AstLet& l) { l.clock_range.reset(); }},
      {"public", [](AstLet& l) { l.is_public = true; }},
  };
  for (auto& [what, change] : changes) {
    AstLet copy = original;
    change(copy);
    EXPECT_NE(copy, original) << what;
    EXPECT_EQ(original, asserted_let()) << what << " reached the original";
  }
}

TEST(AstModelParameter, EveryFieldTakesPartInEquality) {
  const AstModelParameter original{{}, "k", named_type("Real"), name("v"), {0, 25}};
  std::vector<std::function<void(AstModelParameter&)>> changes = {
      [](AstModelParameter& p) {
        p.metadata.range = {0, 1};
      },
      [](AstModelParameter& p) { p.name = "m"; },
      [](AstModelParameter& p) { p.kind = named_type("Integer"); },
      [](AstModelParameter& p) { p.value = name("w"); },
      [](AstModelParameter& p) {
        p.range = {1, 25};
      },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    AstModelParameter copy = original;
    changes[i](copy);
    EXPECT_NE(copy, original) << i;
  }
}

TEST(AstCompileTimeTypes, DebugRenderings) {
  const std::string meta = core::debug_render(new_owner_comments({0, 24}));
  const std::string t = core::debug_render(named_type("T"));
  const std::string b = core::debug_render(name("b", {22, 23}));
  EXPECT_EQ(core::debug_render(asserted_let()),
            "AstLet { metadata: " + meta + ", name: \"a\", kind: Some(" + t +
                "), support: Some(\"D\"), clock: Some(\"c\"), value: " + b +
                ", range: TextRange { start: 0, end: 24 }, clock_range: Some(TextRange { start: "
                "17, end: 18 }), is_public: false }");

  const AstModelParameter p{{}, "k", named_type("T"), name("b", {22, 23}), {0, 25}};
  EXPECT_EQ(core::debug_render(p),
            "AstModelParameter { metadata: " + core::debug_render(AstComments{}) +
                ", name: \"k\", kind: " + t + ", value: " + b +
                ", range: TextRange { start: 0, end: 25 } }");
}

}  // namespace
}  // namespace zentar::lang
