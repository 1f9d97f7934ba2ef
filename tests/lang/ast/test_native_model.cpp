#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ast_builders.hpp"
#include "lang/ast/native_document.hpp"
#include "lang/ast/native_expression.hpp"
#include "native_fixture.hpp"

namespace zentar::lang {
namespace {

using test::field;
using test::ref;
using test::ulid;

TEST(NativeDocumentLookups, IdentitiesAndLookups) {
  const native::Field a = field("x");
  const native::Field b = field("x");
  const native::Field copy = a;
  EXPECT_FALSE(a.identity == b.identity);
  EXPECT_TRUE(a.identity == copy.identity);

  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(native::Enum{ulid(1), {"on", "off"}, "First"});
  document.declarations.emplace_back(native::Enum{ulid(1), {"on", "off"}, "Second"});
  document.declarations.emplace_back(native::FiniteSpace{std::nullopt, ulid(2), {"u", "v"}, "F"});
  document.declarations.emplace_back(native::FiniteSpace{
      std::pair{test::atomic_basis(2, 2), test::atomic_basis(2, 2)}, ulid(3), {}, "FF"});

  EXPECT_EQ(nominal_declaration_name(document, ulid(1), NominalKind::Enum)->text, "First");
  EXPECT_EQ(nominal_declaration_name(document, ulid(1), NominalKind::Enum)->range,
            (TextRange{0, 0}));
  EXPECT_FALSE(nominal_declaration_name(document, ulid(1), NominalKind::FiniteSpace));
  EXPECT_EQ(enum_declaration_for_identity(document, ulid(1), NominalKind::Enum)->name, "First");
  EXPECT_EQ(enum_declaration_for_identity(document, ulid(1), NominalKind::IndexSet), nullptr);

  core::FiniteBasis product = test::atomic_basis(2, 2);
  product.second = core::FiniteFactor{core::FiniteSpaceId{ulid(2)}, 2};
  EXPECT_EQ(finite_space_name_for_basis(document, product)->text, "FF");
  EXPECT_EQ(finite_space_name_for_basis(document, test::atomic_basis(2, 2))->text, "F");
  EXPECT_FALSE(finite_space_name_for_basis(document, test::atomic_basis(2, 3)));

  EXPECT_EQ(check_registered_enum_type(document, test::scalar_type(core::ScalarDomain::Real)),
            std::nullopt);
  EXPECT_EQ(check_registered_enum_type(document, test::enum_type(1, 2)), std::nullopt);
  EXPECT_EQ(check_registered_enum_type(document, test::enum_type(1, 3)),
            "enum type differs from its registered declaration");
  EXPECT_EQ(check_registered_enum_type(document, test::enum_type(9, 2)),
            "enum type references an omitted or foreign declaration");
}

TEST(NativeDocumentLookups, ConnectionSegmentSortsPortNames) {
  const native::PhysicalDomain electrical = test::physical("E");
  native::ConservingConnection connection{
      {test::port("b", electrical), test::port("a", electrical), test::port("b", electrical)}};
  EXPECT_EQ(connection_path_segment(connection), "connection[a,b,b]");
  EXPECT_EQ(native_declaration_segment(NativeDeclaration(connection)), "connection[a,b,b]");
  EXPECT_EQ(native_declaration_segment(NativeDeclaration(native::Initial{})), "initial");
  EXPECT_FALSE(native_declaration_name(NativeDeclaration(native::Initial{})));
}

TEST(NativeExpression, BuildersTrackDepthCountAndReferences) {
  const native::Field x = field("x");
  NativeExpression negation = native_unary(AstUnaryOperator::Neg, ref(x));
  EXPECT_EQ(negation.depth, 2u);
  EXPECT_EQ(negation.node_count, 2u);
  ASSERT_EQ(negation.references->size(), 1u);
  EXPECT_TRUE(std::get<native_reference::Declaration>(negation.references->front()).identity ==
              x.identity);

  // Building on a shared expression leaves it as it was.
  const NativeExpression kept = negation;
  NativeExpression sum = native_binary(negation, AstBinaryOperator::Add, test::real_leaf("1"));
  EXPECT_EQ(std::get<std::shared_ptr<AstExpression>>(kept.root)->tag(), AstExpressionTag::Unary);
  EXPECT_EQ(sum.node_count, 4u);
  EXPECT_EQ(sum.depth, 3u);

  NativeExpression chain = ref(x);
  for (int i = 0; i < 255; ++i) chain = native_unary(AstUnaryOperator::Neg, std::move(chain));
  EXPECT_EQ(chain.error(), nullptr);
  EXPECT_EQ(chain.depth, 256u);
  chain = native_unary(AstUnaryOperator::Neg, std::move(chain));
  ASSERT_NE(chain.error(), nullptr);
  EXPECT_EQ(*chain.error(), "native expression exceeds the shared AST depth or node limit");
  EXPECT_EQ(chain.depth, 0u);
  EXPECT_EQ(*native_grad(chain).error(), *chain.error());

  const NativeExpression left = native_error_expression("left");
  const NativeExpression right = native_error_expression("right");
  EXPECT_EQ(*native_binary(left, AstBinaryOperator::Add, ref(x)).error(), "left");
  EXPECT_EQ(*native_binary(ref(x), AstBinaryOperator::Add, right).error(), "right");
  EXPECT_EQ(*native_binary(left, AstBinaryOperator::Add, right).error(), "left");
}

TEST(NativeExpression, LiteralsIndicesAndSelectors) {
  EXPECT_EQ(*native_complex_literal(1.0, std::numeric_limits<double>::infinity()).error(),
            "native expression contains a non-finite numeric literal");
  // A negative part is Neg around the numeral, the tree the parser reads
  // from "-2".
  const NativeExpression complex = native_complex_literal(1.5, -2.0);
  const auto& call =
      std::get<expr::Call>(std::get<std::shared_ptr<AstExpression>>(complex.root)->kind);
  EXPECT_EQ(call.callee.text, "math.complex");
  EXPECT_EQ(call.callee.segment_count(), 2u);
  const auto& parts = std::get<call_args::Positional>(call.arguments).values;
  EXPECT_EQ(std::get<expr::Number>(parts[0].kind).value, *parse_exact_decimal("1.5"));
  const auto& negative = std::get<expr::Unary>(parts[1].kind);
  EXPECT_EQ(std::get<expr::Number>(negative.operand->kind).value, *parse_exact_decimal("2"));
  EXPECT_EQ(complex.node_count, 4u);

  const NativeExpression index = native_index(ref(field("x")), 4294967295u);
  const auto& i = std::get<expr::Index>(std::get<std::shared_ptr<AstExpression>>(index.root)->kind);
  EXPECT_EQ(format_exact_decimal(std::get<expr::Number>(i.index->kind).value), "4294967295");

  const DomainHandle omega = test::box_domain("omega", 2);
  const DomainHandle wall = test::boundary_domain("wall", omega, 0, BoundarySide::Lower);
  const NativeExpression trace = native_trace(ref(field("u")), nullptr, wall);
  const auto& t = std::get<expr::Call>(std::get<std::shared_ptr<AstExpression>>(trace.root)->kind);
  const auto& mixed = std::get<call_args::Mixed>(t.arguments);
  ASSERT_EQ(mixed.named.size(), 1u);
  EXPECT_EQ(mixed.named[0].name, "from");
  EXPECT_EQ(std::get<expr::Name>(mixed.named[0].value->kind).name, "wall");
  ASSERT_EQ(trace.references->size(), 2u);
  EXPECT_EQ(std::get<native_reference::Domain>((*trace.references)[1]).domain, wall);
  const NativeExpression plain = native_trace(ref(field("u")), nullptr, nullptr);
  EXPECT_TRUE(std::holds_alternative<call_args::Positional>(
      std::get<expr::Call>(std::get<std::shared_ptr<AstExpression>>(plain.root)->kind).arguments));

  EXPECT_EQ(test::message_of(native_enum_value(core::ValueLiteral{
                test::scalar_type(core::ScalarDomain::Integer), core::payload::Integers{{3}}})),
            "enum expression requires an exact enum member");
}

TEST(NativeExpression, ConversionNumbersChildrenBeforeParents) {
  NativeModelDocument document{"m", {}};
  document.declarations.emplace_back(native::Enum{ulid(1), {"on", "off"}, "Mode"});
  const NativeDocumentScope scope(document);
  const core::GraphPath path{{"m", "r"}};

  const NativeExpression member = *native_enum_value(test::enum_literal(1, 2, 1));
  const NativeExpression sum =
      native_binary(native_port_quantity(test::port("p", test::physical("E")), "v"),
                    AstBinaryOperator::Add, member);
  SyntheticSourceMap table;
  AstResult<AstExpression> first = checked_ast_from_native(sum, path, table, scope);
  ASSERT_TRUE(first) << first.error().message;
  const auto& binary = std::get<expr::Binary>(first->kind);
  EXPECT_EQ(binary.left->range, (TextRange{0, 1}));
  EXPECT_EQ(std::get<expr::Path>(binary.left->kind).path.range, (TextRange{0, 1}));
  EXPECT_EQ(std::get<expr::Path>(binary.right->kind).path.text, "Mode.off");
  EXPECT_EQ(binary.right->range, (TextRange{1, 2}));
  EXPECT_EQ(first->range, (TextRange{2, 3}));
  EXPECT_EQ(table.paths.at(TextRange{2, 3}), path);

  AstResult<AstExpression> second = checked_ast_from_native(sum, path, table, scope);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->range, (TextRange{5, 6}));

  const NativeExpression foreign = *native_enum_value(test::enum_literal(9, 2, 0));
  EXPECT_EQ(test::message_of(checked_ast_from_native(foreign, path, table, scope)),
            "enum member projection requires its exact registered declaration");
  EXPECT_EQ(test::message_of(
                checked_ast_from_native(native_error_expression("late"), path, table, scope)),
            "late");
}

}  // namespace
}  // namespace zentar::lang
