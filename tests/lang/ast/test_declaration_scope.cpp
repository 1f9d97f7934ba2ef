#include <gtest/gtest.h>

#include "ast_builders.hpp"
#include "lang/ast/declaration_scope.hpp"
#include "native_fixture.hpp"

namespace zentar::lang {
namespace {

using test::message_of;
using test::scalar_type;
using test::TableScope;
using test::ulid;

AstResult<AstType> convert(const core::ValueType& type, const TableScope& scope) {
  return value_type_to_ast_type_in_scope(type, scope, scope);
}

TEST(DeclarationScope, NominalNamesAreAskedByIdentityAndKind) {
  TableScope scope;
  scope.names[{ulid(1), NominalKind::IndexSet}] = "I";
  scope.names[{ulid(1), NominalKind::FiniteSpace}] = "F";
  // The kind is part of the question: an index set of the enum's identity
  // does not answer for the enum.
  EXPECT_EQ(message_of(convert(test::enum_type(1, 2), scope)),
            "enum is absent from lexical declaration scope");

  core::ValueType index = scalar_type(core::ScalarDomain::Integer);
  index.meaning = core::meaning::Index{core::IndexSetId{ulid(1)}, 4};
  AstResult<AstType> indexed = convert(index, scope);
  ASSERT_TRUE(indexed) << indexed.error().message;
  EXPECT_EQ(std::get<type_kind::Index>(indexed->kind).path.text, "I");
  EXPECT_EQ(indexed->range, (TextRange{0, 0}));
  ASSERT_TRUE(indexed->value_type);
  EXPECT_EQ(**indexed->value_type, index);

  index.meaning = core::meaning::Index{core::IndexSetId{ulid(2)}, 4};
  EXPECT_EQ(message_of(convert(index, scope)),
            "index set is absent from the lexical declaration scope");

  core::ValueType counts = *core::counts_value_type(core::FiniteSpaceId{ulid(1)}, 3);
  AstResult<AstType> counted = convert(counts, scope);
  ASSERT_TRUE(counted) << counted.error().message;
  EXPECT_EQ(std::get<type_kind::Counts>(counted->kind).path.text, "F");
  counts = *core::counts_value_type(core::FiniteSpaceId{ulid(9)}, 3);
  EXPECT_EQ(message_of(convert(counts, scope)),
            "count space is absent from lexical declaration scope");
}

TEST(DeclarationScope, BasesAreLookedUpAfterTheScalarPart) {
  TableScope scope;
  scope.names[{ulid(1), NominalKind::FiniteSpace}] = "In";
  const core::FiniteBasis input = test::atomic_basis(1, 2);
  const core::FiniteBasis output = test::atomic_basis(2, 3);

  core::ValueType boolean_coordinates =
      *core::coordinates_value_type(input, core::ScalarDomain::Real, core::DimExponents{});
  boolean_coordinates.scalar_domain = core::ScalarDomain::Boolean;
  boolean_coordinates.dimension = test::kLength;
  EXPECT_EQ(message_of(convert(boolean_coordinates, scope)),
            "Boolean values require dimensionless invariant scalar types");

  const core::ValueType coordinates =
      *core::coordinates_value_type(input, core::ScalarDomain::Real, core::DimExponents{});
  const EmptyDeclarationScope empty;
  EXPECT_EQ(message_of(value_type_to_ast_type_in_scope(coordinates, empty, empty)),
            "finite basis is absent from lexical declaration scope");

  const core::ValueType map =
      *core::linear_map_value_type(input, output, core::ScalarDomain::Real, test::kLength);
  EXPECT_EQ(message_of(convert(map, scope)),
            "finite basis is absent from lexical declaration scope");
  scope.names[{ulid(2), NominalKind::FiniteSpace}] = "Out";
  AstResult<AstType> written = convert(map, scope);
  ASSERT_TRUE(written) << written.error().message;
  const auto& m = std::get<type_kind::Map>(written->kind);
  EXPECT_EQ(m.source.path.text, "In");
  EXPECT_EQ(m.target.path.text, "Out");
  EXPECT_EQ(m.element->tag(), AstTypeTag::Named);  // the unit m
}

TEST(DeclarationScope, DualProductIsFoundUnderItsPrimalDeclaration) {
  TableScope scope;
  core::FiniteBasis product = test::atomic_basis(1, 2);
  product.second = core::FiniteFactor{core::FiniteSpaceId{ulid(2)}, 3};
  scope.products.emplace_back(product, "P");
  core::FiniteBasis dual = product;
  dual.dual = true;
  AstResult<AstNominalReference> reference = finite_basis_reference(dual, scope, scope);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->path.text, "P");
  EXPECT_TRUE(reference->dual);

  // A count space over a product is not something the core builds; it is
  // refused rather than converted structurally.
  core::ValueType counts = scalar_type(core::ScalarDomain::Integer);
  counts.meaning = core::meaning::Counts{product};
  counts.shape.extents = {6};
  EXPECT_EQ(message_of(convert(counts, scope)), "count space must be an atomic finite space");
}

TEST(DeclarationScope, OrdinaryTypesConvertStructurally) {
  const EmptyDeclarationScope empty;
  auto in_empty = [&](const core::ValueType& type) {
    return value_type_to_ast_type_in_scope(type, empty, empty);
  };
  AstResult<AstType> integer = in_empty(scalar_type(core::ScalarDomain::Integer));
  ASSERT_TRUE(integer);
  const auto& scalar = std::get<type_kind::Scalar>(integer->kind);
  EXPECT_EQ(scalar.domain, core::ScalarDomain::Integer);
  EXPECT_EQ(std::get<expr::Number>(scalar.dimension.kind).value, *parse_exact_decimal("1.0"));
  EXPECT_FALSE(integer->value_type);

  AstResult<AstType> length = in_empty(scalar_type(core::ScalarDomain::Real, test::kLength));
  ASSERT_TRUE(length);
  EXPECT_EQ(std::get<type_kind::Named>(length->kind).path.text, "m");

  AstResult<AstType> complex = in_empty(scalar_type(core::ScalarDomain::Complex, test::kLength));
  ASSERT_TRUE(complex);
  const auto& c = std::get<type_kind::Scalar>(complex->kind);
  EXPECT_EQ(c.domain, core::ScalarDomain::Complex);
  EXPECT_EQ(std::get<expr::Name>(c.dimension.kind).name, "m");

  EXPECT_EQ(message_of(in_empty(scalar_type(core::ScalarDomain::Integer, test::kLength))),
            "integer type is dimensionless");
  EXPECT_EQ(message_of(ast_type_from_value_type(test::enum_type(1, 2))),
            "enum values require a closed nominal dimensionless invariant scalar type");

  AstResult<AstType> nested =
      in_empty(test::shaped(scalar_type(core::ScalarDomain::Real), {2, 3, 4}, 1, true));
  ASSERT_TRUE(nested) << nested.error().message;
  const auto& array = std::get<type_kind::Array>(nested->kind);
  EXPECT_EQ(std::get<expr::Number>(array.extent.kind).value, *parse_exact_decimal("2"));
  const auto& tensor = std::get<type_kind::Tensor>(array.element->kind);
  EXPECT_EQ(tensor.extents, (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(tensor.element->tag(), AstTypeTag::Scalar);
}

TEST(DeclarationScope, BridgeNumbersEveryNodeInOrder) {
  const EmptyDeclarationScope empty;
  const core::GraphPath labels{{"model", "x"}};
  const core::ValueType real_vector =
      test::shaped(scalar_type(core::ScalarDomain::Real), {3}, 0, true);
  SyntheticSourceMap table;
  core::Expected<AstType> real = bridge_draft_value_type(real_vector, labels, table, empty, empty);
  ASSERT_TRUE(real);
  EXPECT_EQ(real->range, (TextRange{2, 3}));
  const auto& vector = std::get<type_kind::Vector>(real->kind);
  EXPECT_EQ(vector.element->range, (TextRange{1, 2}));
  EXPECT_EQ(std::get<type_kind::Scalar>(vector.element->kind).dimension.range, (TextRange{0, 1}));
  EXPECT_EQ(table.next, 3u);

  SyntheticSourceMap integer_table;
  core::ValueType integer_vector = real_vector;
  integer_vector.scalar_domain = core::ScalarDomain::Integer;
  core::Expected<AstType> integer =
      bridge_draft_value_type(integer_vector, labels, integer_table, empty, empty);
  ASSERT_TRUE(integer);
  EXPECT_EQ(integer->range, (TextRange{3, 4}));
  EXPECT_EQ(std::get<type_kind::Vector>(integer->kind).element->range, (TextRange{2, 3}));
  // The drawn range of a non-Real scalar is only recorded.
  EXPECT_EQ(integer_table.paths.at(TextRange{1, 2}), labels);
  EXPECT_EQ(integer_table.paths.size(), 4u);

  // A nominal type takes one synthetic range in place of 0..0; a scope that
  // does not declare it is an internal failure.
  TableScope scope;
  scope.names[{ulid(1), NominalKind::Enum}] = "Mode";
  SyntheticSourceMap nominal_table{7, {}};
  core::Expected<AstType> mode =
      bridge_draft_value_type(test::enum_type(1, 2), labels, nominal_table, scope, scope);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->range, (TextRange{7, 8}));
  EXPECT_TRUE(mode->value_type);
  core::Expected<AstType> missing =
      bridge_draft_value_type(test::enum_type(2, 2), labels, nominal_table, scope, scope);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code.text(), "ZT0002");
  EXPECT_EQ(missing.error().message, "validated nominal declaration scope");
}

}  // namespace
}  // namespace zentar::lang
