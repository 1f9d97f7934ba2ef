#pragma once
// Builders of value types, scopes and native model documents shared by the
// tests of declaration scopes, value projection and native documents.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/dimension.hpp"
#include "core/ulid.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "lang/ast/declaration_scope.hpp"
#include "lang/ast/native_document.hpp"
#include "lang/ast/native_expression.hpp"

namespace zentar::lang::test {

inline core::Ulid ulid(std::uint64_t n) {
  return core::Ulid{0, n};
}

inline core::DimExponents dim(std::array<std::int32_t, 7> exponents) {
  return *core::dim_exponents_from_integers(exponents);
}
inline const core::DimExponents kLength = dim({0, 1, 0, 0, 0, 0, 0});

inline core::ValueType scalar_type(core::ScalarDomain domain, core::DimExponents d = {}) {
  core::ValueType type;
  type.scalar_domain = domain;
  type.dimension = d;
  return type;
}
inline core::ValueType shaped(core::ValueType type, std::vector<std::uint32_t> extents,
                              std::size_t array_rank, bool spatial) {
  type.shape.extents = std::move(extents);
  type.array_rank = array_rank;
  type.frame = spatial ? core::ValueFrame::SpatialCartesian : core::ValueFrame::Invariant;
  return type;
}
inline core::FiniteBasis atomic_basis(std::uint64_t id, std::uint32_t extent, bool dual = false) {
  return core::FiniteBasis{core::FiniteSpaceId{ulid(id)}, extent, dual, std::nullopt};
}
inline core::ValueType enum_type(std::uint64_t id, std::uint32_t members) {
  core::ValueType type = scalar_type(core::ScalarDomain::Enum);
  type.meaning = core::meaning::Enum{core::EnumId{ulid(id)}, members};
  return type;
}
inline core::ValueLiteral enum_literal(std::uint64_t id, std::uint32_t members, std::uint32_t tag) {
  return core::ValueLiteral{enum_type(id, members), core::payload::Enum{tag}};
}

// A scope over explicit tables.
class TableScope : public NominalDeclarationScope, public FiniteProductScope {
 public:
  std::map<std::pair<core::Ulid, NominalKind>, std::string> names;
  std::vector<std::pair<core::FiniteBasis, std::string>> products;

  std::optional<NamePath> nominal_name(const core::Ulid& id, NominalKind kind) const override {
    auto found = names.find({id, kind});
    if (found == names.end()) return std::nullopt;
    return name_path_from_segment(found->second, TextRange{0, 0});
  }
  std::optional<NamePath> finite_product_name(const core::FiniteBasis& basis) const override {
    for (const auto& [b, name] : products) {
      if (b == basis) return name_path_from_segment(name, TextRange{0, 0});
    }
    return std::nullopt;
  }
};

// ---- native documents ----------------------------------------------------------

inline DomainHandle box_domain(std::string name, std::size_t axes) {
  auto domain = std::make_shared<DomainObject>();
  domain->name = std::move(name);
  domain->bounds.assign(axes, {0.0, 1.0});
  domain->identity = DeclarationIdentity::fresh();
  return domain;
}
inline DomainHandle boundary_domain(std::string name, DomainHandle parent, std::uint64_t axis,
                                    BoundarySide side) {
  auto domain = std::make_shared<DomainObject>();
  domain->name = std::move(name);
  domain->is_boundary = true;
  domain->axis = axis;
  domain->side = side;
  domain->parent = std::move(parent);
  domain->identity = DeclarationIdentity::fresh();
  return domain;
}
inline native::Field field(std::string name,
                           core::ValueType type = scalar_type(core::ScalarDomain::Real),
                           DomainHandle domain = nullptr) {
  return native::Field{std::move(type), std::move(domain),   DeclarationIdentity::fresh(),
                       std::move(name), FieldRole::Variable, SpatialRegularity::Unspecified};
}
inline native::Parameter parameter(std::string name, double value, DomainHandle frame = nullptr) {
  return native::Parameter{
      *core::value_literal_from_real(scalar_type(core::ScalarDomain::Real), value),
      std::move(frame), DeclarationIdentity::fresh(), std::move(name)};
}
inline native::PhysicalDomain physical(std::string name) {
  return native::PhysicalDomain{scalar_type(core::ScalarDomain::Real),
                                scalar_type(core::ScalarDomain::Real),
                                DeclarationIdentity::fresh(),
                                std::move(name),
                                "v",
                                "i"};
}
inline native::ConservingPort port(std::string name, const native::PhysicalDomain& domain) {
  return native::ConservingPort{domain, DeclarationIdentity::fresh(), std::move(name)};
}
inline NativeExpression ref(const native::Field& f) {
  return native_declaration_reference(f.identity, f.name, ReferencedKind::Field);
}
inline NativeExpression real_leaf(std::string_view text) {
  return native_leaf_expression(
      make_expression(expr::Number{*parse_exact_decimal(text)}, TextRange{0, 0}));
}
inline native::Relation relation(std::string name, std::vector<NativeEquation> equations,
                                 DomainHandle domain = nullptr) {
  return native::Relation{std::move(name), std::move(equations), std::move(domain)};
}

}  // namespace zentar::lang::test
