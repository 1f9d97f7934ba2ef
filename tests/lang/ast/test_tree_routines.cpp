#include <gtest/gtest.h>

#include <set>

#include "ast_builders.hpp"
#include "lang/ast/rewrite.hpp"
#include "lang/ast/tree_routines.hpp"
#include "native_fixture.hpp"

namespace zentar::lang {
namespace {

using test::name;
using test::number;
using test::path;

TEST(TreeRoutines, CallArgumentsYieldPositionalThenNamedValues) {
  std::vector<AstNamedArgument> named;
  named.push_back(AstNamedArgument{{}, "a", name("x"), test::kRange});
  named.push_back(AstNamedArgument{{}, "b", name("y"), test::kRange});
  std::vector<std::string> seen;
  const AstCallArguments arguments = call_args::Named{std::move(named)};
  for (const AstExpression& value : call_argument_iter(arguments)) {
    seen.push_back(std::get<expr::Name>(value.kind).name);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"x", "y"}));
  const AstCallArguments none = call_args::Positional{};
  EXPECT_EQ(call_argument_iter(none).size(), 0u);
}

TEST(TreeRoutines, LowercaseHex) {
  const std::vector<std::uint8_t> bytes{0x00, 0xab};
  EXPECT_EQ(lowercase_hex(bytes), "00ab");
  EXPECT_EQ(lowercase_hex({}), "");
  EXPECT_EQ(lowercase_hex(std::vector<std::uint8_t>(32, 0xf0)).size(), 64u);
}

TEST(TreeRoutines, EnumNameComesFromAResolvedNamedAnnotation) {
  AstType annotation{type_kind::Named{path({"Mode"})}, test::kRange, std::nullopt};
  EXPECT_FALSE(enum_name_for_identity(annotation, test::ulid(1), NominalKind::Enum));
  annotation.value_type = core::Box<core::ValueType>(test::enum_type(1, 2));
  const AnnotationDeclarationScope scope(annotation);
  EXPECT_EQ(scope.nominal_name(test::ulid(1), NominalKind::Enum), path({"Mode"}));
  EXPECT_FALSE(scope.nominal_name(test::ulid(1), NominalKind::IndexSet));
  EXPECT_FALSE(scope.nominal_name(test::ulid(2), NominalKind::Enum));
  AstType scalar = test::real_type();
  scalar.value_type = core::Box<core::ValueType>(test::enum_type(1, 2));
  EXPECT_FALSE(enum_name_for_identity(scalar, test::ulid(1), NominalKind::Enum));
}

TEST(TreeRoutines, DimensionMappingReachesOnlyUnresolvedDimensions) {
  std::vector<AstExpression> offered;
  const DimensionMapping record = [&](AstExpression e) {
    offered.push_back(e);
    return e;
  };
  AstType one{type_kind::Named{path({"N"})}, {4, 5}, std::nullopt};
  map_type_annotation_dimensions(one, record);
  AstType two{type_kind::Named{path({"units", "N"})}, {4, 5}, std::nullopt};
  map_type_annotation_dimensions(two, record);
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(offered[0], make_expression(expr::Name{"N"}, {4, 5}));
  EXPECT_EQ(offered[1].tag(), AstExpressionTag::Path);
  EXPECT_EQ(two.kind, AstTypeKind(type_kind::Named{path({"units", "N"})}));

  // An Array's extent is never offered, nor the inside of a resolved wrapper.
  offered.clear();
  AstType array{type_kind::Array{test::real_type(), name("n")}, test::kRange, std::nullopt};
  map_type_annotation_dimensions(array, record);
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0], number("1"));
  offered.clear();
  AstType resolved{type_kind::Vector{3, test::real_type()}, test::kRange,
                   core::Box<core::ValueType>(test::scalar_type(core::ScalarDomain::Real))};
  map_type_annotation_dimensions(resolved, record);
  EXPECT_TRUE(offered.empty());

  // A changed Named dimension takes the kind made from the result.
  const DimensionMapping expand = [](AstExpression e) {
    const TextRange range = e.range;
    return make_expression(expr::Binary{AstBinaryOperator::Mul, name("kg"), std::move(e)}, range);
  };
  AstType alias{type_kind::Named{path({"Force"})}, {4, 5}, std::nullopt};
  map_type_annotation_dimensions(alias, expand);
  EXPECT_EQ(alias.tag(), AstTypeTag::Scalar);
  EXPECT_EQ(alias.range, (TextRange{4, 5}));
}

TEST(TreeRoutines, Searches) {
  const std::vector<std::string> binders{"i", "j", "i", "k"};
  std::uint64_t skipped = 0;
  EXPECT_TRUE(lookup_bound_name(binders, "i", skipped));
  EXPECT_EQ(skipped, 1u);
  skipped = 0;
  EXPECT_FALSE(lookup_bound_name(binders, "z", skipped));
  EXPECT_EQ(skipped, 4u);

  std::vector<AstExpression> literals;
  literals.push_back(number("2"));
  literals.push_back(
      make_expression(expr::Unary{AstUnaryOperator::Neg, number("3")}, test::kRange));
  EXPECT_TRUE(all_exact_literals(literals));
  literals.push_back(name("x"));
  EXPECT_FALSE(all_exact_literals(literals));

  struct Port {
    std::string name;
    int id;
  };
  struct Other {};
  const std::vector<std::variant<Other, Port>> entries{Other{}, Port{"a", 1}, Port{"a", 2}};
  EXPECT_EQ((member_by_name<Port>(std::span(entries), "a"))->id, 1);
  EXPECT_EQ((member_by_name<Port>(std::span(entries), "b")), nullptr);

  const Key32 k1{1}, k2{2}, k3{3};
  const std::set<Key32> known{k1};
  const std::vector<std::vector<Key32>> listed{{k3}};
  EXPECT_TRUE(any_known_key(std::vector<Key32>{k2, k1}, known, listed));
  EXPECT_TRUE(any_known_key(std::vector<Key32>{k3}, known, listed));
  EXPECT_FALSE(any_known_key(std::vector<Key32>{k2}, known, listed));

  const NameListPair pair{{"a"}, {"b"}};
  EXPECT_TRUE(name_lists_equal(pair, pair));
  EXPECT_FALSE(name_lists_equal(pair, NameListPair{{"a"}, {"c"}}));
  EXPECT_TRUE(name_lists_equal(std::optional<NameListPair>{}, std::optional<NameListPair>{}));
  EXPECT_FALSE(name_lists_equal(std::optional<NameListPair>{pair}, std::optional<NameListPair>{}));
}

TEST(TreeRoutines, LocalModuleKeysSkipSourcelessAndFilledRecords) {
  struct Record {
    std::string name;
    std::shared_ptr<std::string> source;
    std::shared_ptr<int> first;
    std::shared_ptr<double> second;
    std::optional<int> last;
  };
  const auto text = std::make_shared<std::string>("model M {}");
  const auto first = std::make_shared<int>(1);
  const std::vector<Record> records{
      {"plant", text, first, nullptr, std::nullopt},
      {"no_source", nullptr, first, nullptr, std::nullopt},
      {"filled", text, first, nullptr, 7},
      {"pump", text, nullptr, nullptr, std::nullopt},
  };
  const auto keys = local_module_keys(std::span<const Record>(records));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, "<module:plant>");
  EXPECT_EQ(keys[0].source, text);  // shared, not copied
  EXPECT_EQ(keys[0].first, first);
  EXPECT_FALSE(keys[0].last.has_value());
  EXPECT_EQ(keys[1].key, "<module:pump>");
}

TEST(TreeRoutines, DiagnosticLabels) {
  core::Diagnostic d = core::diagnostic_with_graph_path(
      core::new_error_diagnostic("ZT0900", "value is nonfinite"), core::GraphPath{{"a"}});
  const core::Diagnostic labelled = prefix_diagnostic_message(d, "point 3");
  EXPECT_EQ(labelled.message, "point 3: value is nonfinite");
  EXPECT_EQ(labelled.code, d.code);
  EXPECT_EQ(*labelled.graph_path(), *d.graph_path());
  EXPECT_EQ(prefix_diagnostic_message(d, "").message, ": value is nonfinite");
  const core::Diagnostic empty = core::new_error_diagnostic("ZT0900", "");
  EXPECT_EQ(empty.details, nullptr);
  EXPECT_EQ(empty.severity, core::Severity::Error);
}

}  // namespace
}  // namespace zentar::lang
