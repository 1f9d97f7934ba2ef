#include "lang/ast/declaration_scope.hpp"

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "lang/ast/decimal.hpp"
#include "lang/ast/dimension_units.hpp"

namespace zentar::lang {
namespace {

std::unexpected<AstConstructionError> refuse(std::string message) {
  return std::unexpected(construction_error(std::move(message)));
}

TextRange next_range(SyntheticSourceMap& table, const core::GraphPath& labels) {
  return assign_synthetic_range(table.next, labels, table.paths);
}

// The structural conversion of a type without nominal meaning. It cannot
// fail: the caller has applied the source type limits, so the shape has at
// least `array_rank` extents and every extent writes as a decimal.
AstType structural_ast_type(const core::ValueType& type, const core::GraphPath& labels,
                            SyntheticSourceMap& table) {
  AstExpression dimension =
      format_dimension_expression(type.dimension, table.next, labels, table.paths);
  AstTypeKind scalar_kind = type_kind::Named{};
  if (type.scalar_domain == core::ScalarDomain::Real) {
    scalar_kind = type_reference_from_expression(std::move(dimension)).kind;
  } else {
    scalar_kind = type_kind::Scalar{type.scalar_domain, std::move(dimension)};
    // Drawn so that the numbering matches the Real case; only recorded.
    next_range(table, labels);
  }
  AstType current{std::move(scalar_kind), next_range(table, labels), std::nullopt};

  const std::vector<std::uint32_t>& extents = type.extents();
  const std::size_t rank = type.array_rank;
  const std::size_t spatial = extents.size() - rank;
  if (spatial == 1) {
    current = AstType{type_kind::Vector{extents[rank], std::move(current)},
                      next_range(table, labels), std::nullopt};
  } else if (spatial >= 2) {
    std::vector<std::uint32_t> axes(extents.begin() + static_cast<std::ptrdiff_t>(rank),
                                    extents.end());
    current = AstType{type_kind::Tensor{std::move(current), std::move(axes)},
                      next_range(table, labels), std::nullopt};
  }
  for (std::size_t k = rank; k-- > 0;) {
    AstExpression extent = make_expression(
        expr::Number{*parse_exact_decimal(std::to_string(extents[k]))}, TextRange{0, 0});
    current = AstType{type_kind::Array{std::move(current), std::move(extent)},
                      next_range(table, labels), std::nullopt};
  }
  return current;
}

bool has_nominal_meaning(const core::ValueType& type) {
  return !std::holds_alternative<core::meaning::Ordinary>(type.meaning);
}

AstResult<AstTypeKind> nominal_kind(const core::ValueType& type,
                                    const NominalDeclarationScope& nominal,
                                    const FiniteProductScope& products) {
  return std::visit(
      [&](const auto& meaning) -> AstResult<AstTypeKind> {
        using M = std::decay_t<decltype(meaning)>;
        if constexpr (std::is_same_v<M, core::meaning::Enum>) {
          std::optional<NamePath> name =
              nominal.nominal_name(meaning.definition.ulid, NominalKind::Enum);
          if (!name) return refuse("enum is absent from lexical declaration scope");
          return type_kind::Named{std::move(*name)};
        } else if constexpr (std::is_same_v<M, core::meaning::Coordinates>) {
          AstType element = ZT_TRY(ast_type_from_value_type(type));
          AstNominalReference basis =
              ZT_TRY(finite_basis_reference(meaning.basis, nominal, products));
          return type_kind::Coordinates{std::move(element), std::move(basis)};
        } else if constexpr (std::is_same_v<M, core::meaning::LinearMap>) {
          AstType element = ZT_TRY(ast_type_from_value_type(type));
          AstNominalReference source =
              ZT_TRY(finite_basis_reference(meaning.source, nominal, products));
          AstNominalReference target =
              ZT_TRY(finite_basis_reference(meaning.target, nominal, products));
          return type_kind::Map{std::move(element), std::move(source), std::move(target)};
        } else if constexpr (std::is_same_v<M, core::meaning::Counts>) {
          // The core never counts over a product; refusing here keeps such a
          // hand-made type from falling back into a structural conversion.
          if (meaning.basis.second) return refuse("count space must be an atomic finite space");
          std::optional<NamePath> name =
              nominal.nominal_name(meaning.basis.space.ulid, NominalKind::FiniteSpace);
          if (!name) return refuse("count space is absent from lexical declaration scope");
          return type_kind::Counts{std::move(*name)};
        } else if constexpr (std::is_same_v<M, core::meaning::Index>) {
          std::optional<NamePath> name =
              nominal.nominal_name(meaning.set.ulid, NominalKind::IndexSet);
          if (!name) return refuse("index set is absent from the lexical declaration scope");
          return type_kind::Index{std::move(*name)};
        } else {
          return refuse("ordinary value type has no nominal declaration");
        }
      },
      type.meaning);
}

}  // namespace

AstResult<AstNominalReference> finite_basis_reference(const core::FiniteBasis& basis,
                                                      const NominalDeclarationScope& nominal,
                                                      const FiniteProductScope& products) {
  std::optional<NamePath> name;
  if (!basis.second) {
    name = nominal.nominal_name(basis.space.ulid, NominalKind::FiniteSpace);
  } else {
    core::FiniteBasis primal = basis;
    primal.dual = false;
    name = products.finite_product_name(primal);
  }
  if (!name) return refuse("finite basis is absent from lexical declaration scope");
  return AstNominalReference{std::move(*name), basis.dual};
}

AstResult<AstType> value_type_to_ast_type_in_scope(const core::ValueType& type,
                                                   const NominalDeclarationScope& nominal,
                                                   const FiniteProductScope& products) {
  ZT_TRY_VOID(check_source_type_limits(type));
  if (!has_nominal_meaning(type)) {
    SyntheticSourceMap table;
    AstType draft = structural_ast_type(type, core::GraphPath{{"value-type"}}, table);
    return new_checked_ast_type(std::move(draft.kind), draft.range);
  }
  AstTypeKind kind = ZT_TRY(nominal_kind(type, nominal, products));
  AstType result = ZT_TRY(new_checked_ast_type(std::move(kind), TextRange{0, 0}));
  result.value_type = core::Box<core::ValueType>(type);
  return result;
}

AstResult<AstType> ast_type_from_value_type(const core::ValueType& type) {
  if (type.scalar_domain == core::ScalarDomain::Enum) {
    return refuse("enum values require a closed nominal dimensionless invariant scalar type");
  }
  if (type.scalar_domain == core::ScalarDomain::Boolean && !type.dimension.is_dimensionless()) {
    return refuse("Boolean values require dimensionless invariant scalar types");
  }
  core::ValueType scalar;
  scalar.scalar_domain = type.scalar_domain;
  scalar.dimension = type.dimension;
  const EmptyDeclarationScope empty;
  return value_type_to_ast_type_in_scope(scalar, empty, empty);
}

core::Expected<AstType> bridge_draft_value_type(const core::ValueType& type,
                                                const core::GraphPath& labels,
                                                SyntheticSourceMap& table,
                                                const NominalDeclarationScope& nominal,
                                                const FiniteProductScope& products) {
  if (!has_nominal_meaning(type)) return structural_ast_type(type, labels, table);
  AstResult<AstType> converted = value_type_to_ast_type_in_scope(type, nominal, products);
  if (!converted) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0002", "validated nominal declaration scope"));
  }
  converted->range = next_range(table, labels);
  return std::move(*converted);
}

}  // namespace zentar::lang
