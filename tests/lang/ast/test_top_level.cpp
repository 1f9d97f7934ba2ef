#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lang/ast/top_level.hpp"

namespace zentar::lang {
namespace {

AstExpression name(std::string text, TextRange range = {1, 2}) {
  return make_expression(expr::Name{std::move(text)}, range);
}

NamePath path(std::string text, TextRange range = {3, 4}) {
  return name_path_from_segment(std::move(text), range);
}

AstType named_type(std::string text) {
  return AstType{type_kind::Named{path(std::move(text), {5, 6})}, {5, 6}, std::nullopt};
}

AstPropertyTable table() {
  return AstPropertyTable{
      path("asset"), "T", name("axis"), "k", name("col"), {name("lo"), name("hi")}, {10, 90}};
}

AstPropertyRelease tabulated_release() {
  AstPropertyRelease r;
  r.name = "water_k";
  r.contract = path("conductivity");
  r.source = release_source::Table{table()};
  r.branch = path("single");
  r.source_unit = name("W");
  r.scale = name("one");
  r.citation = path("cite");
  r.license = path("cc0");
  r.range = {0, 100};
  r.is_public = true;
  return r;
}

release_source::Table& table_of(AstPropertyRelease& r) {
  return std::get<release_source::Table>(r.source);
}

TEST(AstPropertyRelease, CopyIsDeepAndEveryFieldTakesPartInEquality) {
  const AstPropertyRelease original = tabulated_release();
  EXPECT_EQ(AstPropertyRelease(original), original);

  using Change = std::function<void(AstPropertyRelease&)>;
  std::vector<std::pair<const char*, Change>> changes = {
      {"metadata",
       [](AstPropertyRelease& r) {
         r.metadata.range = {0, 1};
       }},
      {"name", [](AstPropertyRelease& r) { r.name = "oil_k"; }},
      {"contract", [](AstPropertyRelease& r) { r.contract = path("viscosity"); }},
      {"source kind",
       [](AstPropertyRelease& r) { r.source = release_source::Analytic{name("axis")}; }},
      {"table asset", [](AstPropertyRelease& r) { table_of(r).table->asset = path("other"); }},
      {"table axis_name", [](AstPropertyRelease& r) { table_of(r).table->axis_name = "p"; }},
      {"table axis", [](AstPropertyRelease& r) { table_of(r).table->axis = name("x"); }},
      {"table value_name", [](AstPropertyRelease& r) { table_of(r).table->value_name = "c"; }},
      {"table value", [](AstPropertyRelease& r) { table_of(r).table->value = name("x"); }},
      {"table lower", [](AstPropertyRelease& r) { table_of(r).table->validity.first = name("x"); }},
      {"table upper",
       [](AstPropertyRelease& r) { table_of(r).table->validity.second = name("x"); }},
      {"table range",
       [](AstPropertyRelease& r) {
         table_of(r).table->range = {10, 91};
       }},
      {"validity", [](AstPropertyRelease& r) { r.validity = name("ok"); }},
      {"branch", [](AstPropertyRelease& r) { r.branch.reset(); }},
      {"source_unit", [](AstPropertyRelease& r) { r.source_unit = name("K"); }},
      {"scale", [](AstPropertyRelease& r) { r.scale = name("two"); }},
      {"citation", [](AstPropertyRelease& r) { r.citation = path("other"); }},
      {"license", [](AstPropertyRelease& r) { r.license = path("mit"); }},
      {"range",
       [](AstPropertyRelease& r) {
         r.range = {0, 101};
       }},
      {"public", [](AstPropertyRelease& r) { r.is_public = false; }},
  };
  for (auto& [what, change] : changes) {
    AstPropertyRelease copy = original;
    change(copy);
    EXPECT_NE(copy, original) << what;
    EXPECT_EQ(original, tabulated_release()) << what << " reached the original";
  }
}

TEST(AstTopLevelRecords, NestedListsTakePartInEquality) {
  const AstEnum e{{}, "Phase", {path("solid"), path("liquid")}, {0, 30}, false};
  AstEnum reordered = e;
  std::swap(reordered.tags[0], reordered.tags[1]);  // a tag's index is its ordinal
  EXPECT_NE(reordered, e);

  const AstRecord rec{
      {}, "Pair", {AstRecordMember{{}, "x", named_type("Real"), {7, 15}}}, {0, 20}, false};
  AstRecord retyped = rec;
  retyped.members[0].type = named_type("Integer");
  EXPECT_NE(retyped, rec);

  const AstPropertyContract c{{},
                              "k",
                              named_type("Real"),
                              {AstPropertyInput{"T", named_type("Real")}},
                              DerivativeProfile::FirstPartials,
                              std::nullopt,
                              {0, 50},
                              true};
  AstPropertyContract other = c;
  other.derivatives = DerivativeProfile::FirstOpenIntervals;
  EXPECT_NE(other, c);
  other = c;
  other.inputs[0].name = "p";
  EXPECT_NE(other, c);
  other = c;
  other.branch = path("single");
  EXPECT_NE(other, c);

  const AstMaterial m{
      {}, "water", {AstMaterialBinding{{}, "k", path("water_k"), {8, 30}}}, {0, 40}, true};
  AstMaterial rebound = m;
  rebound.bindings[0].release = path("oil_k");
  EXPECT_NE(rebound, m);
}

TEST(AstTopLevelRecords, DebugRenderings) {
  const std::string empty = core::debug_render(AstComments{});
  const std::string solid = core::debug_render(path("solid"));
  EXPECT_EQ(core::debug_render(AstEnum{{}, "Phase", {path("solid")}, {0, 30}, true}),
            "AstEnum { metadata: " + empty + ", name: \"Phase\", tags: [" + solid +
                "], range: TextRange { start: 0, end: 30 }, is_public: true }");

  const std::string real = core::debug_render(named_type("Real"));
  EXPECT_EQ(core::debug_render(AstPropertyContract{{},
                                                   "k",
                                                   named_type("Real"),
                                                   {AstPropertyInput{"T", named_type("Real")}},
                                                   DerivativeProfile::FirstPartials,
                                                   std::nullopt,
                                                   {0, 50},
                                                   false}),
            "AstPropertyContract { metadata: " + empty + ", name: \"k\", result: " + real +
                ", inputs: [AstPropertyInput { name: \"T\", type: " + real +
                " }], derivatives: FirstPartials, branch: None, range: TextRange { start: 0, end: "
                "50 }, is_public: false }");

  const std::string release = core::debug_render(tabulated_release());
  EXPECT_EQ(release.rfind("AstPropertyRelease { metadata: " + empty +
                              ", name: \"water_k\", "
                              "contract: " +
                              core::debug_render(path("conductivity")) +
                              ", source: Table(AstPropertyTable { asset: ",
                          0),
            0u);
  EXPECT_NE(release.find(", validity: (" + core::debug_render(name("lo")) + ", " +
                         core::debug_render(name("hi")) +
                         "), range: TextRange { start: 10, end: 90 } "
                         "}), validity: None, branch: Some("),
            std::string::npos);
  EXPECT_NE(release.find("), source_unit: Some("), std::string::npos);
  EXPECT_EQ(core::debug_render(ReleaseSource{release_source::Analytic{name("x")}}),
            "Analytic(" + core::debug_render(name("x")) + ")");

  EXPECT_EQ(
      core::debug_render(AstMaterial{
          {}, "water", {AstMaterialBinding{{}, "k", path("water_k"), {8, 30}}}, {0, 40}, true}),
      "AstMaterial { metadata: " + empty +
          ", name: \"water\", bindings: [AstMaterialBinding { metadata: " + empty +
          ", name: \"k\", release: " + core::debug_render(path("water_k")) +
          ", range: TextRange { start: 8, end: 30 } }], range: TextRange { start: 0, end: 40 "
          "}, is_public: true }");
}

TEST(DerivativeProfile, SourceWordsAndBytes) {
  EXPECT_EQ(source_token(DerivativeProfile::ValueOnly), "value_only");
  EXPECT_EQ(source_token(DerivativeProfile::FirstPartials), "first_partials");
  EXPECT_EQ(source_token(DerivativeProfile::FirstOpenIntervals), "first_open_intervals");
  EXPECT_EQ(static_cast<int>(DerivativeProfile::FirstOpenIntervals), 2);
  EXPECT_EQ(AstPropertyContract{}.derivatives, DerivativeProfile::ValueOnly);
}

}  // namespace
}  // namespace zentar::lang
