#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ast_builders.hpp"
#include "document_fixture.hpp"
#include "lang/ast/queries.hpp"

namespace zentar::lang {
namespace {

using test::path;

// The value of a query that must succeed.
template <class T>
T ok(core::Expected<T> result) {
  EXPECT_TRUE(result) << result.error().message;
  return result ? std::move(*result) : T{};
}

TEST(NamePathSegments, SlicesInOrder) {
  const NamePath abc = path({"a", "bb", "c"});
  EXPECT_EQ(ok(name_path_segment_count(abc)), 3u);
  EXPECT_EQ(ok(name_path_segment_texts(abc)), (std::vector<std::string>{"a", "bb", "c"}));
  EXPECT_EQ(ok(name_path_last_segment(abc)), std::optional<std::string_view>("c"));
  EXPECT_EQ(ok(name_path_last_segment(path({"whole"}))), std::optional<std::string_view>("whole"));

  const NamePath none{"", {}, test::kRange};
  EXPECT_EQ(ok(name_path_segment_count(none)), 0u);
  EXPECT_EQ(ok(name_path_segment_texts(none)), std::vector<std::string>{});
  EXPECT_EQ(ok(name_path_last_segment(none)), std::optional<std::string_view>());
  EXPECT_EQ(ok(name_path_has_wildcard(none)), false);
}

TEST(NamePathSegments, WildcardIsAnExactUnderscoreSegment) {
  const std::vector<std::pair<NamePath, bool>> cases = {
      {path({"_"}), true},   {path({"a", "_"}), true}, {path({"_a"}), false},
      {path({"a_"}), false}, {path({"__"}), false},    {path({"a", "b"}), false},
  };
  for (const auto& [name_path, wildcard] : cases) {
    EXPECT_EQ(ok(name_path_has_wildcard(name_path)), wildcard) << name_path.text;
  }
}

TEST(NamePathSegments, BadOffsetsAreInternalErrors) {
  // "\xC3\xA9" is one two-byte character.
  const std::vector<NamePath> broken = {
      NamePath{"ab", {{2, 1}}, test::kRange},
      NamePath{"ab", {{0, 3}}, test::kRange},
      NamePath{"x\xC3\xA9", {{0, 2}}, test::kRange},
      // A good first segment does not hide a bad later one.
      NamePath{"_.b", {{0, 1}, {2, 9}}, test::kRange},
  };
  for (const NamePath& name_path : broken) {
    const auto count = name_path_segment_count(name_path);
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().code, core::Code("ZT0002"));
    EXPECT_FALSE(name_path_segment_texts(name_path));
    EXPECT_FALSE(name_path_last_segment(name_path));
    EXPECT_FALSE(name_path_has_wildcard(name_path));
  }
  EXPECT_EQ(ok(name_path_segment_texts(NamePath{"x\xC3\xA9", {{0, 3}}, test::kRange})),
            (std::vector<std::string>{"x\xC3\xA9"}));
}

AstFormulation formulation(std::string name, AstFormulationBinder binder,
                           std::optional<AstGauge> gauge) {
  return AstFormulation{AstComments{},    std::move(name), std::move(binder), {"r"}, {},
                        std::move(gauge), test::kRange};
}

AstGauge gauge(std::string field) {
  return AstGauge{
      std::move(field), {test::name("u"), test::number("0")}, {test::name("v"), test::number("0")}};
}

TEST(FormulationLookup, FirstOfANameByteForByte) {
  std::vector<AstFormulation> forms;
  forms.push_back(formulation("Discrete", formulation_binder::Finite{"V", {"u"}}, std::nullopt));
  forms.push_back(
      formulation("tight", formulation_binder::Interval{"t", "a", "b", "p"}, std::nullopt));
  forms.push_back(formulation("tight", formulation_binder::Finite{"W", {"u"}}, gauge("late")));
  forms.push_back(formulation("gauged", formulation_binder::Finite{"V", {"u"}}, gauge("u")));

  EXPECT_EQ(find_formulation_binder(forms, "Discrete"), &forms[0].binder);
  EXPECT_EQ(find_formulation_binder(forms, "discrete"), nullptr);
  EXPECT_EQ(find_formulation_binder(forms, "tight"), &forms[1].binder);
  EXPECT_EQ(find_formulation_binder(forms, "missing"), nullptr);

  const auto gauged = find_formulation_gauges(forms, "gauged");
  ASSERT_TRUE(gauged);
  EXPECT_EQ(gauged->gauge, &*forms[3].gauge);
  EXPECT_EQ(gauged->formulation, &forms[3]);
  // The later "tight" has a gauge but is never looked at.
  EXPECT_FALSE(find_formulation_gauges(forms, "tight"));
  EXPECT_FALSE(find_formulation_gauges(forms, "Gauged"));
}

TEST(PropertyDeclarations, ContractsThenReleasesThenMaterials) {
  EXPECT_TRUE(property_declarations(AstDocument{}).empty());

  AstDocument document = test::fixture_document();
  document.materials.push_back(document.materials[0]);
  document.property_contracts.push_back(document.property_contracts[0]);
  const std::vector<AstPropertyItem> items = property_declarations(document);
  const std::vector<AstPropertyItem> expected = {
      &document.property_contracts[0], &document.property_contracts[1],
      &document.property_releases[0], &document.materials[0], &document.materials[1]};
  EXPECT_EQ(items, expected);
}

}  // namespace
}  // namespace zentar::lang
