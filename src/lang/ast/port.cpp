#include "lang/ast/port.hpp"

#include <utility>

#include "core/expected.hpp"
#include "lang/ast/compile_time.hpp"
#include "lang/ast/decimal.hpp"

namespace zentar::lang {
namespace {

constexpr std::string_view kTwoPortPaths = "a Connection requires at least two Port paths";
constexpr std::string_view kBinderOrSelector =
    "a boundary Connection requires a family binder or selector";
constexpr std::string_view kDistinctQuantities = "Connector quantity names must be distinct";

std::unexpected<AstConstructionError> fail(std::string_view message) {
  return std::unexpected(construction_error(std::string(message)));
}

AstCheck check_range(TextRange range) {
  ZT_TRY_VOID(check_text_range(range.start, range.end));
  return {};
}

AstCheck check_selector(const AstBoundarySelector& selector) {
  ZT_TRY_VOID(check_identifier(selector.member, "boundary selector member"));
  ZT_TRY_VOID(check_identifier(selector.target, "boundary selector target"));
  return check_range(selector.range);
}

AstCheck check_boundary_endpoint(const AstBoundaryEndpoint& endpoint) {
  ZT_TRY_VOID(validate_name_path(endpoint.port));
  if (endpoint.selector) ZT_TRY_VOID(check_selector(*endpoint.selector));
  return {};
}

bool any_selector(const std::vector<AstBoundaryEndpoint>& endpoints) {
  for (const AstBoundaryEndpoint& endpoint : endpoints) {
    if (endpoint.selector) return true;
  }
  return false;
}

AstCheck check_quantity_field(const AstQuantityField& quantity, std::string_view role) {
  ZT_TRY_VOID(check_identifier(quantity.name, role));
  return validate_ast_expression(*quantity.dimension, 1);
}

AstCheck check_shape(const ConnectorShape& shape) {
  const auto* exact = std::get_if<connector_shape::Exact>(&shape);
  if (exact == nullptr) return {};
  if (exact->extents.empty()) {
    return fail("an empty exact shape must use the canonical Scalar syntax");
  }
  for (const std::uint32_t extent : exact->extents) {
    if (extent == 0) return fail("exact value-shape extents must be positive");
  }
  return {};
}

// The factor of a coordinate: a Name, or a Name indexed by a Number literal
// that reads as a nonnegative 64-bit integer (the axis).
const std::string* coordinate_factor_name(const AstExpression& value) {
  if (const auto* name = std::get_if<expr::Name>(&value.kind)) return &name->name;
  const auto* index = std::get_if<expr::Index>(&value.kind);
  if (index == nullptr) return nullptr;
  const auto* name = std::get_if<expr::Name>(&index->value->kind);
  const auto* axis = std::get_if<expr::Number>(&index->index->kind);
  if (name == nullptr || axis == nullptr) return nullptr;
  const auto integer = decimal_to_i64(axis->value);
  if (!integer || *integer < 0) return nullptr;
  return &name->name;
}

}  // namespace

AstCheck check_ast_type_rebuild(const AstType& type) {
  ZT_TRY_VOID(new_checked_ast_type(type.kind, type.range));
  return {};
}

AstCheck check_family_binder(const AstFamilyBinder& binder) {
  ZT_TRY_VOID(check_identifier(binder.member, "boundary family member"));
  ZT_TRY_VOID(validate_name_path(binder.set));
  return check_range(binder.range);
}

AstCheck validate_port_interface(const AstPortInterface& interface) {
  struct Visitor {
    AstCheck operator()(const port_interface::Signal& p) const {
      if (p.support) ZT_TRY_VOID(check_identifier(*p.support, "signal support"));
      if (p.clock) ZT_TRY_VOID(check_identifier(*p.clock, "signal clock"));
      return check_ast_type_rebuild(p.type);
    }
    AstCheck operator()(const port_interface::ScalarPhysical& p) const {
      return check_identifier(p.domain, "scalar physical Domain");
    }
    AstCheck operator()(const port_interface::Connector& p) const {
      return validate_name_path(p.connector);
    }
    AstCheck operator()(const port_interface::FieldPhysical& p) const {
      ZT_TRY_VOID(validate_name_path(p.connector));
      return check_identifier(p.boundary_support, "field-physical boundary support");
    }
  };
  return std::visit(Visitor{}, interface);
}

AstResult<AstPortFamily> new_port_family(AstPortDeclaration port, AstFamilyBinder binder) {
  ZT_TRY_VOID(validate_port_interface(port.interface));
  ZT_TRY_VOID(check_range(port.range));
  ZT_TRY_VOID(check_family_binder(binder));
  const auto* field = std::get_if<port_interface::FieldPhysical>(&port.interface);
  if (field == nullptr) return fail("only a field-physical Port can declare a boundary family");
  if (binder.member != field->boundary_support) {
    return fail("a Port family support must name its boundary binder member");
  }
  return AstPortFamily{std::move(port), std::move(binder)};
}

AstCheck check_connection_endpoint(const AstExpression& endpoint) {
  ZT_TRY_VOID(validate_ast_expression(endpoint, 1));
  switch (endpoint.tag()) {
    case AstExpressionTag::Member:
    case AstExpressionTag::Name:
    case AstExpressionTag::Path:
      return {};
    default:
      return fail("Connection endpoint requires an exact declared Port selection");
  }
}

AstResult<AstConnection> checked_connection(AstConnectionKind kind,
                                            std::optional<AstFamilyBinder> binder,
                                            std::vector<AstExpression> endpoints, TextRange range) {
  if (kind == AstConnectionKind::SpatialPeriodic) {
    return fail("a spatial-periodic Connection requires boundary Port references");
  }
  if (endpoints.size() < 2) return fail(kTwoPortPaths);
  if (binder) ZT_TRY_VOID(check_family_binder(*binder));
  for (const AstExpression& endpoint : endpoints) ZT_TRY_VOID(check_connection_endpoint(endpoint));
  ZT_TRY_VOID(check_range(range));
  return AstConnection{AstComments{}, std::move(endpoints), std::move(binder), range, kind};
}

AstResult<AstBoundaryEndpoint> new_boundary_endpoint(NamePath port,
                                                     std::optional<AstBoundarySelector> selector) {
  AstBoundaryEndpoint endpoint{std::move(port), std::move(selector)};
  ZT_TRY_VOID(check_boundary_endpoint(endpoint));
  return endpoint;
}

AstResult<AstBoundaryConnection> new_boundary_connection(std::optional<AstFamilyBinder> binder,
                                                         std::vector<AstBoundaryEndpoint> endpoints,
                                                         TextRange range) {
  if (endpoints.size() < 2) return fail(kTwoPortPaths);
  if (binder) {
    ZT_TRY_VOID(check_family_binder(*binder));
  } else if (!any_selector(endpoints)) {
    return fail(kBinderOrSelector);
  }
  for (const AstBoundaryEndpoint& endpoint : endpoints) {
    ZT_TRY_VOID(check_boundary_endpoint(endpoint));
  }
  ZT_TRY_VOID(check_range(range));
  return AstBoundaryConnection{AstComments{}, std::move(endpoints), std::move(binder), range,
                               AstConnectionKind::Conserving};
}

AstResult<AstBoundaryConnection> new_periodic_boundary_connection(
    std::vector<AstBoundaryEndpoint> endpoints, TextRange range) {
  ZT_TRY_VOID(check_range(range));
  AstBoundaryConnection connection{AstComments{}, std::move(endpoints), std::nullopt, range,
                                   AstConnectionKind::SpatialPeriodic};
  ZT_TRY_VOID(validate_boundary_connection(connection));
  return connection;
}

AstCheck validate_boundary_connection(const AstBoundaryConnection& connection) {
  if (connection.kind == AstConnectionKind::SpatialPeriodic) {
    if (connection.endpoints.size() != 2) {
      return fail("a spatial-periodic Connection requires exactly two Ports");
    }
    if (connection.binder)
      return fail("a spatial-periodic Connection cannot declare a family binder");
  } else {
    if (connection.endpoints.size() < 2) return fail(kTwoPortPaths);
    if (connection.kind == AstConnectionKind::Signal) {
      return fail("a boundary Connection cannot use signal semantics");
    }
    if (connection.binder) {
      ZT_TRY_VOID(check_family_binder(*connection.binder));
    } else if (!any_selector(connection.endpoints)) {
      return fail(kBinderOrSelector);
    }
  }
  for (const AstBoundaryEndpoint& endpoint : connection.endpoints) {
    ZT_TRY_VOID(check_boundary_endpoint(endpoint));
  }
  return check_range(connection.range);
}

AstCheck validate_connector_quantities(const AstConnectorQuantities& quantities) {
  if (const auto* field = std::get_if<connector_quantities::FieldPhysical>(&quantities)) {
    ZT_TRY_VOID(check_quantity_field(field->trace, "trace quantity"));
    ZT_TRY_VOID(check_quantity_field(field->flux, "flux quantity"));
    if (field->trace.name == field->flux.name) return fail(kDistinctQuantities);
    return check_shape(field->shape);
  }
  const auto& scalar = std::get<connector_quantities::ScalarPhysical>(quantities);
  ZT_TRY_VOID(check_identifier(scalar.across, "across quantity"));
  ZT_TRY_VOID(check_identifier(scalar.through, "through quantity"));
  if (scalar.across == scalar.through) return fail(kDistinctQuantities);
  ZT_TRY_VOID(check_ast_type_rebuild(scalar.across_type));
  return check_ast_type_rebuild(scalar.through_type);
}

AstResult<AstConnector> new_field_connector_declaration(std::string name,
                                                        connector_quantities::FieldPhysical data,
                                                        std::uint32_t start, std::uint32_t end) {
  AstConnectorQuantities quantities = std::move(data);
  ZT_TRY_VOID(validate_connector_quantities(quantities));
  ZT_TRY_VOID(check_identifier(name, "Connector"));
  const TextRange range = ZT_TRY(check_text_range(start, end));
  return AstConnector{AstComments{}, std::move(name), std::move(quantities), range, true};
}

AstCheck validate_support_contract(const AstSupportContract& contract) {
  struct Visitor {
    AstCheck operator()(const support_contract::Interval& c) const {
      return validate_ast_expression(c.value, 1);
    }
    AstCheck operator()(const support_contract::Volume&) const { return {}; }
    AstCheck operator()(const support_contract::Boundary& c) const {
      return check_identifier(c.parent, "boundary parent support slot");
    }
    AstCheck operator()(const support_contract::CompleteExterior& c) const {
      return check_identifier(c.parent, "boundary parent support slot");
    }
  };
  return std::visit(Visitor{}, contract);
}

AstResult<AstNamedArgument> checked_named_binding(std::string_view name, AstExpression value,
                                                  TextRange range) {
  ZT_TRY_VOID(validate_ast_expression(value, 1));
  std::string owned = ZT_TRY(checked_identifier_from_str(name, "binding name"));
  ZT_TRY_VOID(check_range(range));
  return AstNamedArgument{AstComments{}, std::move(owned), std::move(value), range};
}

AstCheck check_parameter_binding(const AstNamedArgument& binding) {
  ZT_TRY_VOID(check_identifier(binding.name, "Parameter binding"));
  ZT_TRY_VOID(check_range(binding.range));
  return validate_ast_expression(*binding.value, 1);
}

AstCheck check_coordinate_factor(const AstLet& coordinate) {
  const std::string* factor = coordinate_factor_name(coordinate.value);
  if (factor == nullptr) {
    return fail("coordinate requires one factor name with an optional nonnegative literal axis");
  }
  ZT_TRY_VOID(check_identifier(*factor, "coordinate factor"));
  if (!coordinate.kind || !coordinate.support || coordinate.clock) {
    return fail("coordinate requires a dimension and support, without temporal activation");
  }
  return {};
}

// ---- debug renderings -------------------------------------------------------

std::string_view debug_name(AstSignalDirection value) {
  switch (value) {
    case AstSignalDirection::Input:
      return "Input";
    case AstSignalDirection::Output:
      return "Output";
  }
  return "?";
}

std::string_view debug_name(AstConnectionKind value) {
  switch (value) {
    case AstConnectionKind::Signal:
      return "Signal";
    case AstConnectionKind::Conserving:
      return "Conserving";
    case AstConnectionKind::SpatialPeriodic:
      return "SpatialPeriodic";
  }
  return "?";
}

std::string_view debug_name(ConnectorFrame value) {
  switch (value) {
    case ConnectorFrame::Invariant:
      return "Invariant";
    case ConnectorFrame::Spatial:
      return "Spatial";
  }
  return "?";
}

ZT_DEBUG_RECORD(port_interface::Signal, direction, type, support, clock)
ZT_DEBUG_RECORD(port_interface::ScalarPhysical, domain)
ZT_DEBUG_RECORD(port_interface::Connector, connector)
ZT_DEBUG_RECORD(port_interface::FieldPhysical, connector, boundary_support)
ZT_DEBUG_RECORD(AstPortDeclaration, metadata, name, interface, range, second_range, is_public)
ZT_DEBUG_RECORD(AstPortFamily, port, binder)
ZT_DEBUG_RECORD(AstConnection, metadata, endpoints, binder, range, kind)
ZT_DEBUG_RECORD(AstBoundaryEndpoint, port, selector)
ZT_DEBUG_RECORD(AstBoundaryConnection, metadata, endpoints, binder, range, kind)
ZT_DEBUG_UNIT(connector_shape::Scalar)
ZT_DEBUG_UNIT(connector_shape::SpatialVector)
ZT_DEBUG_RECORD(connector_shape::Exact, extents)
ZT_DEBUG_RECORD(AstQuantityField, name, dimension)
ZT_DEBUG_RECORD(connector_quantities::ScalarPhysical, across_type, through_type, across, through)
ZT_DEBUG_RECORD(connector_quantities::FieldPhysical, frame, shape, trace, flux)
ZT_DEBUG_RECORD(AstConnector, metadata, name, quantities, range, is_public)
ZT_DEBUG_TUPLE(support_contract::Interval, value)
ZT_DEBUG_RECORD(support_contract::Volume, ambient_dimension)
ZT_DEBUG_RECORD(support_contract::Boundary, parent)
ZT_DEBUG_RECORD(support_contract::CompleteExterior, parent)

}  // namespace zentar::lang

namespace zentar {
template class core::Variant<lang::port_interface::Signal, lang::port_interface::ScalarPhysical,
                             lang::port_interface::Connector, lang::port_interface::FieldPhysical>;
template class core::Variant<lang::connector_shape::Scalar, lang::connector_shape::SpatialVector,
                             lang::connector_shape::Exact>;
template class core::Variant<lang::connector_quantities::ScalarPhysical,
                             lang::connector_quantities::FieldPhysical>;
template class core::Variant<lang::support_contract::Interval, lang::support_contract::Volume,
                             lang::support_contract::Boundary,
                             lang::support_contract::CompleteExterior>;
}  // namespace zentar
