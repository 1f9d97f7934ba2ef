#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/modules/dimensions.hpp"
#include "compiler/modules/module_paths.hpp"
#include "compiler/operators/pure_operators.hpp"
#include "core/dimension.hpp"
#include "lang/ast/static_evaluation.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler {
namespace {

AnalyzedSourceUnit unit(std::string_view module, std::string_view text) {
  AnalyzedSourceUnit unit;
  unit.package_namespace = package_compilation_namespace("pkg").value();
  unit.module_path = parse_logical_module_name(module, '.').value();
  unit.source_path = package_qualified_source_path(unit.package_namespace, unit.module_path,
                                                   fmt::format("src/{}.znt", module));
  if (!text.empty()) unit.document = lang::parse_module_source(unit.source_path, text).value();
  return unit;
}

DirectAliasEdge import(const AnalyzedSourceUnit& from, std::string alias,
                       const AnalyzedSourceUnit& to) {
  return DirectAliasEdge{std::move(alias), from.source_path, 0, 1, from.module(), to.module()};
}

// The dimension the unit's alias `name` now has, evaluated without any table:
// it succeeds only when the alias was rewritten into coherent-SI form.
std::string alias_dimension(const AnalyzedSourceUnit& unit, std::string_view name) {
  for (const lang::AstLet& alias : unit.document.dimension_aliases) {
    if (alias.name != name) continue;
    const auto dimension = lang::evaluate_dimension_expression(unit.source_path, alias.value);
    if (!dimension) return "error: " + dimension.error().message;
    return core::display_dim_exponents(*dimension);
  }
  return "missing";
}

std::string failure_message(const core::ExpectedMany<void>& result) {
  if (result) return "succeeds";
  EXPECT_EQ(result.error().size(), 1u);
  EXPECT_EQ(result.error().front().code.text(), "ZT0603");
  return result.error().front().message;
}

TEST(DimensionDeclarations, ImportedDimensionsExpandUnderTheAlias) {
  // a comes first in the analysis order but imports b, so b is expanded first.
  std::vector<AnalyzedSourceUnit> units{unit("a",
                                             "dimension Push = q.Force;\n"
                                             "dimension Work = p.Force * m;\n"
                                             "operator f(input x: q.Force): Push = x;\n"),
                                        unit("b", "dimension Force = kg * m / s^2;\n")};
  const std::vector<DirectAliasEdge> edges{import(units[0], "q", units[1]),
                                           import(units[0], "p", units[1])};
  ASSERT_TRUE(resolve_dimensions(units, edges));
  EXPECT_EQ(alias_dimension(units[1], "Force"), "M·L·T^-2");
  EXPECT_EQ(alias_dimension(units[0], "Push"), "M·L·T^-2");
  EXPECT_EQ(alias_dimension(units[0], "Work"), "M·L^2·T^-2");
  // The operator's types no longer name the import, so it compiles alone.
  const auto operators = compile_pure_operators(units[0].source_path, units[0].document);
  EXPECT_TRUE(operators) << operators.error().message;
}

TEST(DimensionDeclarations, VisibilityFollowsTheImportDirection) {
  {
    // b is imported by a, so a's dimensions are unknown inside b.
    std::vector<AnalyzedSourceUnit> units{unit("a", "dimension Push = kg;\n"),
                                          unit("b", "dimension Pull = Push;\n")};
    const auto result = resolve_dimensions(units, std::vector{import(units[0], "q", units[1])});
    EXPECT_EQ(failure_message(result),
              "unknown coherent-SI dimension symbol or alias `Push` (unknown or private direct "
              "import)");
    EXPECT_EQ(result.error().front().source_span()->file, units[1].source_path);
  }
  {
    // Without an alias the imported dimension is not visible by its plain name.
    std::vector<AnalyzedSourceUnit> units{unit("a", "dimension Push = Force;\n"),
                                          unit("b", "dimension Force = kg;\n")};
    EXPECT_EQ(
        failure_message(resolve_dimensions(units, std::vector{import(units[0], "q", units[1])})),
        "unknown coherent-SI dimension symbol or alias `Force` (unknown or private direct "
        "import)");
  }
}

TEST(DimensionDeclarations, FirstReadyUnitInAnalysisOrderFailsAlone) {
  std::vector<AnalyzedSourceUnit> units{unit("a", "dimension Ok = m;\n"),
                                        unit("b", "dimension Bad = t;\n"),
                                        unit("c", "dimension Worse = u;\n")};
  const std::string before = alias_dimension(units[2], "Worse");
  const auto result = resolve_dimensions(units, {});
  EXPECT_EQ(failure_message(result),
            "unknown coherent-SI dimension symbol or alias `t` (unknown or private direct import)");
  EXPECT_EQ(result.error().front().source_span()->file, units[1].source_path);
  // a was processed before b failed; c was never reached.
  EXPECT_EQ(alias_dimension(units[0], "Ok"), "L");
  EXPECT_EQ(alias_dimension(units[2], "Worse"), before);
}

TEST(DimensionDeclarations, CyclicImportsAreRefused) {
  for (const std::string_view text : {"", "dimension Force = kg * m / s^2;\n"}) {
    std::vector<AnalyzedSourceUnit> units{unit("a", text), unit("b", text), unit("c", text)};
    const std::vector<DirectAliasEdge> edges{import(units[0], "x", units[1]),
                                             import(units[1], "y", units[0])};
    const auto result = resolve_dimensions(units, edges);
    EXPECT_EQ(failure_message(result),
              "dimension resolution requires an acyclic explicit module graph");
    const core::Span* span = result.error().front().source_span();
    ASSERT_NE(span, nullptr);
    EXPECT_EQ(*span, (core::Span{"modules", 0, 0}));
  }
}

TEST(DimensionDeclarations, EdgeToAnUnknownModuleIsAnInternalFault) {
  std::vector<AnalyzedSourceUnit> units{unit("a", "")};
  const AnalyzedSourceUnit absent = unit("z", "");
  const auto result = resolve_dimensions(units, std::vector{import(units[0], "z", absent)});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().front().code.text(), "ZT0002");
}

}  // namespace
}  // namespace zentar::compiler
