#pragma once
// Ports, connections, connectors, support contracts and named bindings: the
// records through which Components expose endpoints and are wired together,
// with the validated factories and checks that build them from outside the
// parser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/box.hpp"
#include "core/debug.hpp"
#include "core/variant.hpp"
#include "lang/ast/comments.hpp"
#include "lang/ast/expression.hpp"
#include "lang/ast/foundation.hpp"
#include "lang/ast/type.hpp"

namespace zentar::lang {

struct AstLet;

// ---- ports ------------------------------------------------------------------

enum class AstSignalDirection : std::uint8_t { Input = 0, Output = 1 };

namespace port_interface {
// A causal signal port: "signal input T [on SUPPORT] [at CLOCK]".
struct Signal {
  AstSignalDirection direction = AstSignalDirection::Input;
  AstType type;
  std::optional<std::string> support;
  std::optional<std::string> clock;
  friend bool operator==(const Signal&, const Signal&) = default;
};
// A scalar physical port on the named physical Domain.
struct ScalarPhysical {
  std::string domain;
  friend bool operator==(const ScalarPhysical&, const ScalarPhysical&) = default;
};
// A conserving port typed by a connector declaration.
struct Connector {
  NamePath connector;
  friend bool operator==(const Connector&, const Connector&) = default;
};
// A field-physical port of a connector over a boundary support.
struct FieldPhysical {
  NamePath connector;
  std::string boundary_support;
  friend bool operator==(const FieldPhysical&, const FieldPhysical&) = default;
};
}  // namespace port_interface

// Variant order is the one-byte tag.
using AstPortInterface = core::Variant<port_interface::Signal, port_interface::ScalarPhysical,
                                       port_interface::Connector, port_interface::FieldPhysical>;

struct AstPortDeclaration {
  AstComments metadata;
  std::string name;
  AstPortInterface interface;
  TextRange range;
  // Never set by the factories and read by no check here.
  std::optional<TextRange> second_range;
  // Set by the component port factory; a signature port must have it.
  bool is_public = false;
  friend bool operator==(const AstPortDeclaration&, const AstPortDeclaration&) = default;
};

// One port per member of a boundary family.
struct AstPortFamily {
  AstPortDeclaration port;
  AstFamilyBinder binder;
  friend bool operator==(const AstPortFamily&, const AstPortFamily&) = default;
};

// ---- connections ------------------------------------------------------------

enum class AstConnectionKind : std::uint8_t { Signal = 0, Conserving = 1, SpatialPeriodic = 2 };

// Endpoints are Member, Name or Path expressions.
struct AstConnection {
  AstComments metadata;
  std::vector<AstExpression> endpoints;
  std::optional<AstFamilyBinder> binder;
  TextRange range;
  AstConnectionKind kind = AstConnectionKind::Conserving;
  friend bool operator==(const AstConnection&, const AstConnection&) = default;
};

struct AstBoundaryEndpoint {
  NamePath port;
  std::optional<AstBoundarySelector> selector;
  friend bool operator==(const AstBoundaryEndpoint&, const AstBoundaryEndpoint&) = default;
};

// What ranges over a boundary family is the binder or at least one selector;
// a spatial-periodic connection joins exactly two ports and has no binder.
struct AstBoundaryConnection {
  AstComments metadata;
  std::vector<AstBoundaryEndpoint> endpoints;
  std::optional<AstFamilyBinder> binder;
  TextRange range;
  AstConnectionKind kind = AstConnectionKind::Conserving;  // never Signal
  friend bool operator==(const AstBoundaryConnection&, const AstBoundaryConnection&) = default;
};

// ---- connectors -------------------------------------------------------------

enum class ConnectorFrame : std::uint8_t { Invariant = 0, Spatial = 1 };

namespace connector_shape {
struct Scalar {
  friend bool operator==(const Scalar&, const Scalar&) = default;
};
struct SpatialVector {
  friend bool operator==(const SpatialVector&, const SpatialVector&) = default;
};
// A valid exact shape has at least one extent and no zero extent; "[]" is
// written as Scalar.
struct Exact {
  std::vector<std::uint32_t> extents;
  friend bool operator==(const Exact&, const Exact&) = default;
};
}  // namespace connector_shape

using ConnectorShape =
    core::Variant<connector_shape::Scalar, connector_shape::SpatialVector, connector_shape::Exact>;

// A physical quantity of a field connector: its name and dimension.
struct AstQuantityField {
  std::string name;
  core::Box<AstExpression> dimension;
  friend bool operator==(const AstQuantityField&, const AstQuantityField&) = default;
};

namespace connector_quantities {
struct ScalarPhysical {
  AstType across_type;
  AstType through_type;
  std::string across;
  std::string through;
  friend bool operator==(const ScalarPhysical&, const ScalarPhysical&) = default;
};
struct FieldPhysical {
  ConnectorFrame frame = ConnectorFrame::Invariant;
  ConnectorShape shape;
  AstQuantityField trace;
  AstQuantityField flux;
  friend bool operator==(const FieldPhysical&, const FieldPhysical&) = default;
};
}  // namespace connector_quantities

using AstConnectorQuantities =
    core::Variant<connector_quantities::ScalarPhysical, connector_quantities::FieldPhysical>;

struct AstConnector {
  AstComments metadata;
  std::string name;
  AstConnectorQuantities quantities;
  TextRange range;
  bool is_public = false;
  friend bool operator==(const AstConnector&, const AstConnector&) = default;
};

// ---- support contracts ------------------------------------------------------

namespace support_contract {
struct Interval {
  AstExpression value;
  friend bool operator==(const Interval&, const Interval&) = default;
};
struct Volume {
  std::uint64_t ambient_dimension = 0;
  friend bool operator==(const Volume&, const Volume&) = default;
};
struct Boundary {
  std::string parent;
  friend bool operator==(const Boundary&, const Boundary&) = default;
};
struct CompleteExterior {
  std::string parent;
  friend bool operator==(const CompleteExterior&, const CompleteExterior&) = default;
};
}  // namespace support_contract

// The declared form of a support slot.
using AstSupportContract =
    core::Variant<support_contract::Interval, support_contract::Volume, support_contract::Boundary,
                  support_contract::CompleteExterior>;

// ---- checks and factories ---------------------------------------------------

// Rebuilds a copy of the type's kind at the type's own range with
// new_checked_ast_type and returns that constructor's refusal, if any.
AstCheck check_ast_type_rebuild(const AstType& type);

AstCheck check_family_binder(const AstFamilyBinder& binder);
AstCheck validate_port_interface(const AstPortInterface& interface);
AstResult<AstPortFamily> new_port_family(AstPortDeclaration port, AstFamilyBinder binder);

// Validates the endpoint at level 1, then requires a Member, Name or Path node.
AstCheck check_connection_endpoint(const AstExpression& endpoint);
AstResult<AstConnection> checked_connection(AstConnectionKind kind,
                                            std::optional<AstFamilyBinder> binder,
                                            std::vector<AstExpression> endpoints, TextRange range);

AstResult<AstBoundaryEndpoint> new_boundary_endpoint(NamePath port,
                                                     std::optional<AstBoundarySelector> selector);
// A Conserving boundary connection.
AstResult<AstBoundaryConnection> new_boundary_connection(std::optional<AstFamilyBinder> binder,
                                                         std::vector<AstBoundaryEndpoint> endpoints,
                                                         TextRange range);
AstResult<AstBoundaryConnection> new_periodic_boundary_connection(
    std::vector<AstBoundaryEndpoint> endpoints, TextRange range);
AstCheck validate_boundary_connection(const AstBoundaryConnection& connection);

AstCheck validate_connector_quantities(const AstConnectorQuantities& quantities);
// The field connector of the authoring layer: checks the connector data, the
// name (role "Connector"), then the range; empty metadata, public.
AstResult<AstConnector> new_field_connector_declaration(std::string name,
                                                        connector_quantities::FieldPhysical data,
                                                        std::uint32_t start, std::uint32_t end);

AstCheck validate_support_contract(const AstSupportContract& contract);

// A named binding with empty metadata.
AstResult<AstNamedArgument> checked_named_binding(std::string_view name, AstExpression value,
                                                  TextRange range);
AstCheck check_parameter_binding(const AstNamedArgument& binding);

// The let-form record of "coordinate NAME: TYPE on SUPPORT from FACTOR[AXIS]".
AstCheck check_coordinate_factor(const AstLet& coordinate);

// ---- debug renderings -------------------------------------------------------

std::string_view debug_name(AstSignalDirection value);
std::string_view debug_name(AstConnectionKind value);
std::string_view debug_name(ConnectorFrame value);
void debug_write(core::DebugOut& out, const port_interface::Signal& value);
void debug_write(core::DebugOut& out, const port_interface::ScalarPhysical& value);
void debug_write(core::DebugOut& out, const port_interface::Connector& value);
void debug_write(core::DebugOut& out, const port_interface::FieldPhysical& value);
void debug_write(core::DebugOut& out, const AstPortDeclaration& value);
void debug_write(core::DebugOut& out, const AstPortFamily& value);
void debug_write(core::DebugOut& out, const AstConnection& value);
void debug_write(core::DebugOut& out, const AstBoundaryEndpoint& value);
void debug_write(core::DebugOut& out, const AstBoundaryConnection& value);
void debug_write(core::DebugOut& out, const connector_shape::Scalar& value);
void debug_write(core::DebugOut& out, const connector_shape::SpatialVector& value);
void debug_write(core::DebugOut& out, const connector_shape::Exact& value);
void debug_write(core::DebugOut& out, const AstQuantityField& value);
void debug_write(core::DebugOut& out, const connector_quantities::ScalarPhysical& value);
void debug_write(core::DebugOut& out, const connector_quantities::FieldPhysical& value);
void debug_write(core::DebugOut& out, const AstConnector& value);
void debug_write(core::DebugOut& out, const support_contract::Interval& value);
void debug_write(core::DebugOut& out, const support_contract::Volume& value);
void debug_write(core::DebugOut& out, const support_contract::Boundary& value);
void debug_write(core::DebugOut& out, const support_contract::CompleteExterior& value);

// The alternatives' renderings are declared in lang, not beside the types:
// these let the core kit's containers and variants find them by argument.
namespace port_interface {
using lang::debug_write;
}  // namespace port_interface
namespace connector_shape {
using lang::debug_write;
}  // namespace connector_shape
namespace connector_quantities {
using lang::debug_write;
}  // namespace connector_quantities
namespace support_contract {
using lang::debug_write;
}  // namespace support_contract

}  // namespace zentar::lang

// Copy, move, destruction and == of these kinds are compiled once, in
// port.cpp.
namespace zentar {
extern template class core::Variant<
    lang::port_interface::Signal, lang::port_interface::ScalarPhysical,
    lang::port_interface::Connector, lang::port_interface::FieldPhysical>;
extern template class core::Variant<lang::connector_shape::Scalar,
                                    lang::connector_shape::SpatialVector,
                                    lang::connector_shape::Exact>;
extern template class core::Variant<lang::connector_quantities::ScalarPhysical,
                                    lang::connector_quantities::FieldPhysical>;
extern template class core::Variant<
    lang::support_contract::Interval, lang::support_contract::Volume,
    lang::support_contract::Boundary, lang::support_contract::CompleteExterior>;
}  // namespace zentar
