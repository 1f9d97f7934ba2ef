#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/modules/module_graph.hpp"
#include "compiler/modules/module_paths.hpp"
#include "core/diagnostic.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler {
namespace {

CanonicalModule module_of(std::string_view package, std::string_view module) {
  return CanonicalModule{package_compilation_namespace(package).value(),
                         parse_logical_module_name(module, '.').value()};
}

// A unit of `package` supplying `module`, with the document of `text` (none
// when empty).
AnalyzedSourceUnit analyzed(std::string_view package, std::string_view module,
                            std::string_view text = {}) {
  AnalyzedSourceUnit unit;
  const CanonicalModule canonical = module_of(package, module);
  unit.package_namespace = canonical.package_namespace;
  unit.module_path = canonical.module_path;
  unit.source_path = package_qualified_source_path(
      canonical.package_namespace, canonical.module_path, fmt::format("src/{}.znt", module));
  if (!text.empty()) unit.document = lang::parse_module_source(unit.source_path, text).value();
  return unit;
}

DirectAliasEdge edge(const AnalyzedSourceUnit& from, std::string alias, const CanonicalModule& to,
                     std::uint32_t start = 0, std::uint32_t end = 1) {
  return DirectAliasEdge{std::move(alias), from.source_path, start, end, from.module(), to};
}

std::vector<std::string> messages(const std::vector<core::Diagnostic>& sink) {
  std::vector<std::string> out;
  for (const core::Diagnostic& d : sink) {
    EXPECT_EQ(d.code.text(), "ZT0604");
    out.push_back(d.message);
  }
  return out;
}

std::vector<std::string> validate(const CanonicalModule& root,
                                  const std::vector<AnalyzedSourceUnit>& units,
                                  const std::vector<DirectAliasEdge>& edges) {
  std::vector<core::Diagnostic> sink;
  build_resolved_module_graph(root, units, edges, sink);
  return messages(sink);
}

TEST(ResolvedModuleGraphTest, ValidGraphAcrossPackages) {
  const std::vector units = {analyzed("app", "main"), analyzed("app", "pipes"),
                             analyzed("lib.fluid", "water")};
  const std::vector edges = {edge(units[0], "pipes", units[1].module()),
                             edge(units[0], "water", units[2].module()),
                             edge(units[1], "w", units[2].module())};
  EXPECT_TRUE(validate(module_of("app", "main"), units, edges).empty());
}

TEST(ResolvedModuleGraphTest, RootAndDuplicateUnits) {
  EXPECT_EQ(validate(module_of("app", "main"), {}, {}),
            std::vector<std::string>{"root logical module `app::main` has no source unit"});

  AnalyzedSourceUnit second = analyzed("app", "main");
  second.source_path = "zentar-package-v1:1:3:app:module:1:4:main:src/other.znt";
  std::vector<core::Diagnostic> sink;
  build_resolved_module_graph(module_of("app", "p.q"), std::vector{analyzed("app", "main"), second},
                              {}, sink);
  EXPECT_EQ(
      messages(sink),
      (std::vector<std::string>{
          "root logical module `app::p.q` has no source unit",
          "duplicate source unit "
          "`zentar-package-v1:1:3:app:module:1:4:main:src/other.znt` in module `app::main`"}));
  for (const core::Diagnostic& d : sink) EXPECT_EQ(d.source_span(), nullptr);
}

TEST(ResolvedModuleGraphTest, AliasRefusals) {
  const std::vector units = {analyzed("app", "main",
                                      "enum Valve { open, shut }\n"
                                      "record Point { x: integer, y: integer }\n"
                                      "space Colour = orthonormal(red, green, blue);"),
                             analyzed("app", "pipes")};
  const CanonicalModule main = units[0].module();
  const CanonicalModule pipes = units[1].module();
  const CanonicalModule ghost = module_of("app", "ghost");
  const struct {
    DirectAliasEdge edge;
    std::vector<std::string> messages;
  } cases[] = {
      {edge(units[0], "math", pipes),
       {"direct alias `math` is reserved for compiler-owned scalar mathematics"}},
      {edge(units[0], "Math", pipes), {}},
      {edge(units[0], "1x", pipes), {"direct alias `1x` is not an Zentar identifier"}},
      {DirectAliasEdge{"p", "f", 0, 1, ghost, pipes},
       {"direct alias `p` has unknown declaring module `app::ghost`"}},
      {edge(units[0], "g", ghost), {"direct alias `g` has unknown target module `app::ghost`"}},
      {edge(units[0], "Valve", pipes),
       {"import alias `Valve` collides with a declaration in module `app::main`"}},
      {edge(units[0], "Point", pipes), {}},
      {edge(units[0], "Colour", pipes), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validate(main, units, {c.edge}), c.messages) << c.edge.alias;
  }

  // Every failed check of one edge is reported, at the edge's span.
  std::vector<core::Diagnostic> sink;
  build_resolved_module_graph(
      main, units,
      std::vector{edge(units[0], "p", pipes), DirectAliasEdge{"math", "f", 3, 7, ghost, ghost},
                  edge(units[0], "p", main, 9, 12)},
      sink);
  EXPECT_EQ(messages(sink),
            (std::vector<std::string>{
                "direct alias `math` is reserved for compiler-owned scalar mathematics",
                "direct alias `math` has unknown declaring module `app::ghost`",
                "direct alias `math` has unknown target module `app::ghost`",
                "direct alias `math` cannot target its declaring namespace",
                "direct alias `p` cannot target its declaring namespace",
                "duplicate direct alias `p` in namespace `app::main`",
                "semantic module import cycle: app::main -> app::main"}));
  EXPECT_EQ(*sink[0].source_span(), (core::Span{"f", 3, 7}));
  EXPECT_EQ(*sink[5].source_span(), (core::Span{units[0].source_path, 9, 12}));
  EXPECT_EQ(*sink[6].source_span(), (core::Span{units[0].source_path, 9, 12}));
}

TEST(ResolvedModuleGraphTest, ImportCycles) {
  const std::vector units = {analyzed("app", "b"), analyzed("app", "a"), analyzed("app", "c")};
  const CanonicalModule a = units[1].module();
  const CanonicalModule b = units[0].module();
  const CanonicalModule c = units[2].module();
  std::vector<core::Diagnostic> sink;
  // Map order starts the search at a; neighbours follow edge order, so the
  // back edge b -> a is met before c; it is reported at its first edge.
  build_resolved_module_graph(
      a, units,
      std::vector{edge(units[1], "b", b), edge(units[0], "a1", a, 5, 6),
                  edge(units[0], "a2", a, 7, 8), edge(units[0], "c", c), edge(units[2], "a", a)},
      sink);
  ASSERT_EQ(messages(sink),
            std::vector<std::string>{"semantic module import cycle: app::a -> app::b -> app::a"});
  EXPECT_EQ(*sink[0].source_span(), (core::Span{units[0].source_path, 5, 6}));

  // A diamond has no cycle.
  EXPECT_TRUE(
      validate(a, units, {edge(units[1], "b", b), edge(units[1], "c", c), edge(units[0], "c", c)})
          .empty());
}

TEST(ResolvedModuleGraphTest, ImportDepth) {
  auto chain = [](std::size_t length) {
    std::vector<AnalyzedSourceUnit> units;
    std::vector<DirectAliasEdge> edges;
    for (std::size_t i = 0; i < length; ++i) {
      units.push_back(analyzed("app", fmt::format("m{:04}", i)));
    }
    for (std::size_t i = 0; i + 1 < length; ++i) {
      edges.push_back(edge(units[i], "next", units[i + 1].module(), static_cast<std::uint32_t>(i),
                           static_cast<std::uint32_t>(i + 1)));
    }
    std::vector<core::Diagnostic> sink;
    build_resolved_module_graph(units[0].module(), units, edges, sink);
    return sink;
  };
  EXPECT_TRUE(chain(1024).empty());
  const auto sink = chain(1025);
  ASSERT_EQ(messages(sink),
            std::vector<std::string>{"semantic module import depth exceeds the 1024 module limit"});
  EXPECT_EQ(sink[0].source_span()->start, 1023u);
}

struct CountResult : DerivedCheckResults {
  explicit CountResult(int n) : count(n) {}
  int count;
};

TEST(ResolvedModuleGraphTest, CompletionCellIsReplacedWhole) {
  ResolvedModuleGraph graph;
  const auto first = std::make_shared<const CountResult>(1);
  ASSERT_EQ(refresh_completion_cell(
                graph,
                [&](const ResolvedModuleGraph&) {
                  return core::ExpectedMany<std::shared_ptr<const DerivedCheckResults>>(first);
                }),
            true);
  EXPECT_EQ(graph.derived_results, first);

  EXPECT_EQ(refresh_completion_cell(
                graph,
                [](const ResolvedModuleGraph&) {
                  return core::ExpectedMany<std::shared_ptr<const DerivedCheckResults>>(nullptr);
                }),
            false);
  const auto failed = refresh_completion_cell(graph, [](const ResolvedModuleGraph&) {
    return core::ExpectedMany<std::shared_ptr<const DerivedCheckResults>>(
        std::unexpected(std::vector{core::new_error_diagnostic("ZT0603", "Model is incomplete")}));
  });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().front().message, "Model is incomplete");
  EXPECT_EQ(graph.derived_results, first);
}

}  // namespace
}  // namespace zentar::compiler
