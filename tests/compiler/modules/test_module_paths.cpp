#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "compiler/identity/source_unit.hpp"
#include "compiler/modules/module_paths.hpp"
#include "compiler/modules/source_units.hpp"
#include "core/diagnostic.hpp"
#include "lang/ast/expression.hpp"
#include "lang/parser/parse_source.hpp"

namespace zentar::compiler {
namespace {

// A ZT0604 refusal without a span, with exactly this message.
template <class T>
void expect_refusal(const core::Expected<T>& result, std::string_view message) {
  ASSERT_FALSE(result.has_value()) << message;
  EXPECT_EQ(result.error().code.text(), "ZT0604");
  EXPECT_EQ(result.error().message, message);
  EXPECT_EQ(result.error().source_span(), nullptr);
}

CompilationNamespace lib() {
  return package_compilation_namespace("lib").value();
}

std::string identifiers(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "a" : ".a";
  return text;
}

TEST(CompilationNamespaceTest, PackageNames) {
  const auto accepted = package_compilation_namespace("lib.fluid");
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->segments, std::vector<std::string>{"lib.fluid"});

  const std::string segment_message =
      "compilation namespace segments must be nonempty NUL-free UTF-8 within 4096 bytes";
  const struct {
    std::string name;
    std::string message;
  } refused[] = {
      {"lib..fluid",
       "canonical package name `lib..fluid` must contain only dotted Zentar identifiers"},
      {".lib", "canonical package name `.lib` must contain only dotted Zentar identifiers"},
      {"lib.", "canonical package name `lib.` must contain only dotted Zentar identifiers"},
      {"lib-x", "canonical package name `lib-x` must contain only dotted Zentar identifiers"},
      {"", segment_message},
      {std::string(4097, 'a'), segment_message},
      {std::string("li\0b", 4), segment_message},
  };
  for (const auto& c : refused) expect_refusal(package_compilation_namespace(c.name), c.message);
  EXPECT_TRUE(package_compilation_namespace(std::string(4096, 'a')).has_value());
}

TEST(CompilationNamespaceTest, ExactPackages) {
  const std::vector<std::string> exact = {"lib.fluid", "1.2.0", std::string(64, 'f')};
  const auto accepted = compilation_namespace(exact);
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(display_namespace(*accepted), "lib.fluid/1.2.0/" + std::string(64, 'f'));

  expect_refusal(compilation_namespace({}), "compilation namespace must be nonempty");
  expect_refusal(compilation_namespace(std::vector<std::string>(32, "a")),
                 "compilation namespace exceeds the 31 segment limit");
  EXPECT_TRUE(compilation_namespace(std::vector<std::string>(31, "a")).has_value());
  // Every segment is bounded before the package name is looked at.
  expect_refusal(
      compilation_namespace(std::vector<std::string>{"1a", ""}),
      "compilation namespace segments must be nonempty NUL-free UTF-8 within 4096 bytes");
  expect_refusal(compilation_namespace(std::vector<std::string>{"1a", "v"}),
                 "canonical package name `1a` must contain only dotted Zentar identifiers");
}

TEST(LogicalModulePathTest, SegmentsAndBounds) {
  EXPECT_EQ(parse_logical_module_name(identifiers(31), '.')->segments.size(), 31u);
  expect_refusal(parse_logical_module_name(identifiers(32), '.'),
                 "logical module name exceeds the 31 segment limit");
  EXPECT_TRUE(parse_logical_module_name(std::string(512, 'a'), '.').has_value());
  expect_refusal(parse_logical_module_name(std::string(513, 'a'), '.'),
                 "logical module segment `" + std::string(513, 'a') +
                     "` must be an Zentar identifier within 512 bytes");

  const struct {
    std::string_view text;
    char separator;
    std::string_view message;
  } refused[] = {
      {"", '.', "logical module segment `` must be an Zentar identifier within 512 bytes"},
      {"a..b", '.', "logical module segment `` must be an Zentar identifier within 512 bytes"},
      {"a.1b", '.', "logical module segment `1b` must be an Zentar identifier within 512 bytes"},
      {"a/b", '.', "logical module segment `a/b` must be an Zentar identifier within 512 bytes"},
  };
  for (const auto& c : refused) {
    expect_refusal(parse_logical_module_name(c.text, c.separator), c.message);
  }
  EXPECT_EQ(parse_logical_module_name("a/b", '/')->segments, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(single_segment_module_path("main")->segments, std::vector<std::string>{"main"});
  expect_refusal(single_segment_module_path("a.b"),
                 "logical module segment `a.b` must be an Zentar identifier within 512 bytes");
}

TEST(ModuleTextTest, DisplayFormsAndIdentifiers) {
  const CanonicalModule module{package_compilation_namespace("lib.fluid").value(),
                               parse_logical_module_name("p.q", '.').value()};
  EXPECT_EQ(display_canonical_module(module), "lib.fluid::p.q");
  EXPECT_EQ(canonical_module_identity(module), "lib.fluid.p.q");
  // Only the package name enters the identity text.
  const CanonicalModule exact{
      compilation_namespace(std::vector<std::string>{"lib.fluid", "2.0", "ab"}).value(),
      module.module_path};
  EXPECT_EQ(canonical_module_identity(exact), "lib.fluid.p.q");

  EXPECT_EQ(package_qualified_source_path(lib(), LogicalModulePath{{"pipes"}}, "src/pipes.znt"),
            "zentar-package-v1:1:3:lib:module:1:5:pipes:src/pipes.znt");
  EXPECT_EQ(
      package_qualified_source_path(module.package_namespace, module.module_path, "src/p/q.znt"),
      "zentar-package-v1:1:9:lib.fluid:module:2:1:p:1:q:src/p/q.znt");
  // Lengths count bytes, not characters.
  const auto versioned =
      compilation_namespace(std::vector<std::string>{"lib", "1.0-\xC3\xA9", "d"}).value();
  EXPECT_EQ(package_qualified_source_path(versioned, LogicalModulePath{{"m"}}, "src/m.znt"),
            "zentar-package-v1:3:3:lib:6:1.0-\xC3\xA9:1:d:module:1:1:m:src/m.znt");

  EXPECT_TRUE(check_provenance_path_length(4096, 4096).has_value());
  expect_refusal(check_provenance_path_length(4097, 4096),
                 "package-qualified source path requires 4097 bytes, exceeding the 4096 byte "
                 "provenance-path limit");

  core::Sha256Digest digest{};
  std::iota(digest.begin(), digest.end(), std::uint8_t{0xe0});
  const std::string hex = "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
  EXPECT_EQ(source_declaration_id(digest), "zentar.source-declaration.v1:sha256:" + hex);
  EXPECT_EQ(pure_operator_definition_id(digest),
            "zentar.pure-operator-definition.v1:sha256:" + hex);

  EXPECT_EQ(package_definition_namespace(module)->segments,
            (std::vector<std::string>{"resolved-package-v1", "lib.fluid", "module", "p", "q"}));
  EXPECT_EQ(
      package_enum_namespace(exact)->segments,
      (std::vector<std::string>{"resolved-enum-v1", "lib.fluid", "2.0", "ab", "module", "p", "q"}));
}

TEST(SourceUnitTest, TextUnits) {
  const auto unit = text_source_unit(lib(), "src/a/b.znt", "model M {}");
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->module_path.segments, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(unit->source_byte_count, 10u);
  EXPECT_TRUE(unit->resolved_arrays->empty());
  EXPECT_TRUE(unit->documentation->empty());
  EXPECT_FALSE(unit->authored.has_value());
  EXPECT_EQ(source_unit_display_path(*unit),
            "zentar-package-v1:1:3:lib:module:2:1:a:1:b:src/a/b.znt");

  const struct {
    std::string_view path;
    std::string_view message;
  } refused[] = {
      {"lib/a.znt", "model source `lib/a.znt` must be below the `src/` source root"},
      {"src/a.txt", "model source `src/a.txt` must have an `.znt` extension"},
      {"src/.znt", "model source `src/.znt` must name a module below `src/`"},
      {"src/a//b.znt", "logical module segment `` must be an Zentar identifier within 512 bytes"},
      {"src/a.b.znt", "logical module segment `a.b` must be an Zentar identifier within 512 bytes"},
  };
  for (const auto& c : refused) expect_refusal(text_source_unit(lib(), c.path, ""), c.message);
}

TEST(SourceUnitTest, AuthoredUnits) {
  auto document = lang::parse_module_source("authored", "enum Switch { open, closed }");
  ASSERT_TRUE(document.has_value());
  auto shared = std::make_shared<const lang::AstDocument>(std::move(*document));
  const std::uint64_t expected = module_input_byte_count(*shared).value();

  const auto unit = authored_source_unit("lib", "a.b", AuthoredModule{shared, nullptr, nullptr});
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->source_path, "src/a/b.znt");
  EXPECT_TRUE(unit->source_text.empty());
  EXPECT_EQ(unit->source_byte_count, expected);
  EXPECT_EQ(source_unit_display_path(*unit), "<module:lib::a.b>");

  // With the text it was parsed from, the unit is displayed by its path and
  // counts at least that text.
  const std::string text = "enum Switch { open, closed }" + std::string(4000, ' ');
  auto attachment =
      std::make_shared<const AuthoredSourceAttachment>(AuthoredSourceAttachment{"authored", text});
  const auto attached =
      authored_source_unit("lib", "a", AuthoredModule{shared, nullptr, attachment});
  ASSERT_TRUE(attached.has_value());
  EXPECT_EQ(attached->source_byte_count, text.size());
  EXPECT_EQ(source_unit_display_path(*attached),
            "zentar-package-v1:1:3:lib:module:1:1:a:src/a.znt");

  expect_refusal(authored_source_unit("lib", "a..b", AuthoredModule{shared, nullptr, nullptr}),
                 "logical module segment `` must be an Zentar identifier within 512 bytes");
}

TEST(PackageSourcesTest, RootModule) {
  const auto request = new_package_sources(lib(), "p.q", {}, {});
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->root_module_path.segments, (std::vector<std::string>{"p", "q"}));
  expect_refusal(new_package_sources(lib(), "p.", {}, {}),
                 "logical module segment `` must be an Zentar identifier within 512 bytes");
  EXPECT_EQ(main_package_sources(lib(), {}, {}).root_module_path.segments,
            std::vector<std::string>{"main"});
}

SourceUnit unit_of(std::uint64_t bytes) {
  SourceUnit unit = text_source_unit(lib(), "src/a.znt", "").value();
  unit.source_byte_count = bytes;
  return unit;
}

TEST(ResolvedHierarchyTest, Bounds) {
  const ResolvedHierarchyLimits defaults;
  EXPECT_TRUE(
      check_resolved_hierarchy(std::vector{unit_of(16'777'216)}, 1'000'000, defaults).has_value());
  expect_refusal(check_resolved_hierarchy(std::vector{unit_of(16'777'217)}, 0, defaults),
                 "source requires 16777217 bytes, exceeding the 16777216 byte hierarchy limit");
  expect_refusal(check_resolved_hierarchy({}, 1'000'001, defaults),
                 "resolved hierarchy exceeds the 1000000 module-link limit");

  // The unit bound fails on the first unit beyond it, before its bytes count.
  ResolvedHierarchyLimits small{2, 10, 100, 150};
  expect_refusal(
      check_resolved_hierarchy(std::vector{unit_of(1), unit_of(1), unit_of(1000)}, 0, small),
      "resolved hierarchy exceeds the 2 source-unit limit");
  expect_refusal(check_resolved_hierarchy(std::vector{unit_of(100), unit_of(51)}, 0, small),
                 "resolved hierarchy exceeds the 150 total source-byte limit");
  ResolvedHierarchyLimits unbounded{10, 10, UINT64_MAX, UINT64_MAX};
  expect_refusal(
      check_resolved_hierarchy(std::vector{unit_of(UINT64_MAX), unit_of(1)}, 0, unbounded),
      "resolved hierarchy source-byte count overflow");
}

TEST(ResolvedHierarchyTest, SingleUnitOrder) {
  const struct {
    ResolvedHierarchyLimits limits;
    std::uint64_t bytes;
    std::uint64_t links;
    std::string_view message;
  } cases[] = {
      {{0, 1, 1, 1}, 9, 2, "resolved hierarchy exceeds the 1 module-link limit"},
      {{0, 1, 1, 1}, 9, 0, "resolved hierarchy exceeds the 0 source-unit limit"},
      {{1, 1, 8, 1}, 9, 0, "source requires 9 bytes, exceeding the 8 byte hierarchy limit"},
      {{1, 1, 9, 8}, 9, 0, "resolved hierarchy exceeds the 8 total source-byte limit"},
  };
  for (const auto& c : cases) {
    expect_refusal(check_unit_hierarchy_bytes(c.bytes, c.links, c.limits), c.message);
  }
  EXPECT_TRUE(check_unit_hierarchy_bytes(9, 1, {1, 1, 9, 9}).has_value());
}

schema::ResolvedF64Array array_of_rank(std::size_t rank) {
  return schema::ResolvedF64Array{std::vector<std::uint64_t>(rank, 1), {2.5}};
}

TEST(AssetClosureTest, ResolvedArrays) {
  auto closure = std::make_shared<const ResolvedArrayClosure>(ResolvedArrayClosure{
      {"tables.Flow", array_of_rank(8)}, {"k", schema::ResolvedF64Array{{2, 2}, {1, 2, 3, 4}}}});
  const auto unit = attach_resolved_array_closure(unit_of(10), closure);
  ASSERT_TRUE(unit.has_value());
  // Name bytes plus eight per axis and per value.
  EXPECT_EQ(unit->source_byte_count, 10u + (11 + 8 * 9) + (1 + 8 * 6));
  EXPECT_EQ(unit->resolved_arrays, closure);
  expect_refusal(attach_resolved_array_closure(*unit, closure),
                 "resolved array closure is already attached or exceeds its entry bound");

  const struct {
    ResolvedArrayClosure closure;
    std::string_view message;
  } refused[] = {
      {{{"Flow", array_of_rank(1)}, {"flow", array_of_rank(1)}},
       "resolved array names collide under ASCII case folding"},
      {{{"a", array_of_rank(9)}}, "resolved array asset exceeds name, rank or scalar limits"},
      {{{"a..b", array_of_rank(1)}},
       "logical module segment `` must be an Zentar identifier within 512 bytes"},
      {{{std::string(300, 'a') + "." + std::string(300, 'b'), array_of_rank(1)}},
       "resolved array asset exceeds name, rank or scalar limits"},
  };
  for (const auto& c : refused) {
    expect_refusal(attach_resolved_array_closure(
                       unit_of(0), std::make_shared<const ResolvedArrayClosure>(c.closure)),
                   c.message);
  }
  expect_refusal(attach_resolved_array_closure(unit_of(16'777'200),
                                               std::make_shared<const ResolvedArrayClosure>(
                                                   ResolvedArrayClosure{{"a", array_of_rank(1)}})),
                 "source requires 16777217 bytes, exceeding the 16777216 byte hierarchy limit");
}

TEST(AssetClosureTest, Documentation) {
  auto closure = std::make_shared<const DocumentationClosure>(
      DocumentationClosure{{"guide.intro", "caf\xC3\xA9"}, {"notes", ""}});
  const auto unit = attach_documentation_closure(unit_of(3), closure);
  ASSERT_TRUE(unit.has_value());
  EXPECT_EQ(unit->source_byte_count, 3u + 11 + 5 + 5);
  expect_refusal(attach_documentation_closure(*unit, closure),
                 "documentation closure is already attached or exceeds its entry bound");

  const struct {
    DocumentationClosure closure;
    std::string_view message;
  } refused[] = {
      {{{"Guide", "x"}, {"guide", "y"}},
       "documentation asset names exceed bounds or collide under ASCII case folding"},
      {{{"a", "\xC3"}}, "documentation asset must be UTF-8"},
      {{{"a", "\xED\xA0\x80"}}, "documentation asset must be UTF-8"},  // a surrogate
      {{{"a", "\xC0\xAF"}}, "documentation asset must be UTF-8"},      // an overlong form
      {{{".a", "x"}}, "logical module segment `` must be an Zentar identifier within 512 bytes"},
  };
  for (const auto& c : refused) {
    expect_refusal(attach_documentation_closure(
                       unit_of(0), std::make_shared<const DocumentationClosure>(c.closure)),
                   c.message);
  }
}

TEST(PortEndpointPathTest, NamesPathsAndOthers) {
  const auto name = lang::new_checked_expression(lang::expr::Name{"inlet"}, 4, 9).value();
  const auto path = port_endpoint_path(name, "src/a.znt");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->text, "inlet");
  EXPECT_EQ(path->range, (lang::TextRange{4, 9}));

  const lang::NamePath qualified =
      lang::name_path_from_segments("pipe", "inlet", lang::TextRange{1, 11});
  const auto path_expression =
      lang::new_checked_expression(lang::expr::Path{qualified}, 1, 11).value();
  EXPECT_EQ(port_endpoint_path(path_expression, "src/a.znt").value(), qualified);

  const auto number = lang::new_checked_expression(lang::expr::Boolean{true}, 2, 6).value();
  const auto refused = port_endpoint_path(number, "src/a.znt");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().code.text(), "ZT0603");
  EXPECT_EQ(refused.error().message,
            "Port endpoint requires an exact resolved occurrence selection");
  EXPECT_EQ(*refused.error().source_span(), (core::Span{"src/a.znt", 2, 6}));
}

}  // namespace
}  // namespace zentar::compiler
