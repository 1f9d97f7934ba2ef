#include "lang/factory/definition_checks.hpp"

#include "core/expected.hpp"
#include "lang/ast/port.hpp"

namespace zentar::lang {
namespace {

std::unexpected<AstConstructionError> fail(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

AstCheck check_cartesian_bound(const AstCartesianBound& bound) {
  if (const auto* literal = std::get_if<cartesian_bound::Literal>(&bound)) {
    return check_finite_f64(literal->value, "Cartesian coordinate");
  }
  return check_identifier(std::get<cartesian_bound::Parameter>(bound).name,
                          "Cartesian coordinate Parameter");
}

struct SupportCheck {
  AstCheck operator()(const domain_geometry::PhysicalInterface& interface) const {
    for (const std::string& boundary : interface.boundaries) {
      ZT_TRY_VOID(check_identifier(boundary, "interface boundary"));
    }
    if (interface.boundaries[0] == interface.boundaries[1]) {
      return fail("physical interface requires distinct boundaries");
    }
    return {};
  }
  AstCheck operator()(const domain_geometry::CoordinateProduct& product) const {
    if (product.factors.empty()) return fail("a coordinate product requires at least one factor");
    for (const std::string& factor : product.factors) {
      ZT_TRY_VOID(check_identifier(factor, "coordinate factor support"));
    }
    return {};
  }
  AstCheck operator()(const domain_geometry::CartesianBox& box) const {
    if (box.bounds.empty()) return fail("a Cartesian box requires at least one coordinate pair");
    for (const auto& [lower, upper] : box.bounds) {
      ZT_TRY_VOID(check_cartesian_bound(lower));
      ZT_TRY_VOID(check_cartesian_bound(upper));
    }
    return {};
  }
  AstCheck operator()(const domain_geometry::CartesianBoundary& boundary) const {
    return check_identifier(boundary.parent, "parent Domain");
  }
  AstCheck operator()(const domain_geometry::ScalarPhysical& physical) const {
    ZT_TRY_VOID(check_identifier(physical.across, "across quantity"));
    ZT_TRY_VOID(check_identifier(physical.through, "through quantity"));
    if (physical.across == physical.through) {
      return fail("physical quantity names must be distinct");
    }
    ZT_TRY_VOID(check_ast_type_rebuild(physical.across_type));
    return check_ast_type_rebuild(physical.through_type);
  }
};

}  // namespace

AstCheck check_support_declaration(const AstDomainGeometry& support) {
  return std::visit(SupportCheck{}, support);
}

}  // namespace zentar::lang
