#include "sem/program/connections.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <utility>
#include <variant>

#include "schema/kernel/scalar_connection.hpp"
#include "sem/program/connection_ports.hpp"
#include "sem/program/diagnostics.hpp"

namespace zentar::sem {

namespace {

using core::Diagnostic;
using core::OntologyKind;
using core::RawId;
using graph::EdgeKind;
using graph::RawIdSet;
namespace payload = graph::port_payload;
namespace semantics = graph::connection_semantics;

std::string periodic_refusal(PeriodicPairRefusal refusal, std::size_t ports) {
  switch (refusal) {
    case PeriodicPairRefusal::SideCount:
      return fmt::format("spatial-periodic Connection requires exactly two Ports, found {}", ports);
    case PeriodicPairRefusal::SideMismatch:
      return "spatial-periodic Ports require exactly one lower and one upper side";
    case PeriodicPairRefusal::ConnectorMismatch:
      return "spatial-periodic Ports must share one exact Connector identity";
    case PeriodicPairRefusal::ParentMismatch:
      return "spatial-periodic Ports must belong to one exact parent Domain";
    case PeriodicPairRefusal::AxisMismatch:
      return "spatial-periodic Ports must lie on parallel sides of one Cartesian axis";
    case PeriodicPairRefusal::Geometry:
      break;
  }
  return "spatial-periodic Port supports do not define one exact positive Cartesian translation";
}

class ConnectionPass {
 public:
  ConnectionPass(const ConnectionInputs& inputs, std::vector<Diagnostic>& diagnostics)
      : in_(inputs), diagnostics_(diagnostics) {}

  void run() {
    for (const auto& [id, definition] : in_.definitions) {
      if (const auto* connection = std::get_if<graph::ConnectionDefinition>(definition.get())) {
        admit(id, *connection);
      }
    }
    for (const auto& [id, definition] : in_.definitions) {
      const auto* port = std::get_if<graph::PortDefinition>(definition.get());
      if (port == nullptr || port_connection_.contains(id)) continue;
      if (std::holds_alternative<payload::ScalarPhysical>(port->payload) ||
          std::holds_alternative<payload::BoundaryPhysical>(port->payload)) {
        diagnostics_.push_back(semantic_node_error(
            id,
            "physical Port requires exactly one explicit conserving or spatial-periodic "
            "Connection"));
      }
    }
  }

 private:
  void fail(const RawId& connection, std::string_view message) {
    diagnostics_.push_back(semantic_node_error(connection, message));
  }

  void admit(const RawId& q, const graph::ConnectionDefinition& connection) {
    const RawIdSet members = edge_targets(in_.edges, q, EdgeKind::Connects);
    const auto* signal = std::get_if<semantics::Signal>(&connection.semantics);
    for (const RawId& member : members) {
      // A signal driver may feed any number of Connections.
      if (signal != nullptr && member == RawId{OntologyKind::Port, signal->driver.ulid}) continue;
      const auto [owner, fresh] = port_connection_.emplace(member, q);
      // A receiver of two signal Connections has two drivers, which the
      // signal rules already report on the receiver.
      const bool both_signal =
          !fresh && signal != nullptr && signal_connections_.contains(owner->second);
      if (!fresh && !both_signal) {
        fail(q, fmt::format("Port {} belongs to both Connection {} and Connection {}",
                            core::display_raw_id(member), core::display_raw_id(owner->second),
                            core::display_raw_id(q)));
      }
    }
    if (signal != nullptr) signal_connections_.insert(q);
    std::vector<std::pair<RawId, const graph::PortDefinition*>> ports;
    bool complete = true;
    for (const RawId& member : members) {
      const auto* port = connects_target_port(
          q, member,
          [&](const RawId& target) {
            return find_definition_as<graph::PortDefinition>(in_.definitions, target);
          },
          diagnostics_);
      complete = complete && port != nullptr;
      ports.emplace_back(member, port);
    }
    if (!complete) return;

    std::size_t boundary_physical = 0;
    for (const auto& [member, port] : ports) {
      if (std::holds_alternative<payload::BoundaryPhysical>(port->payload)) ++boundary_physical;
    }
    if (boundary_physical > 0 && boundary_physical < ports.size()) {
      fail(q, "conserving Connection cannot mix boundary-physical and scalar Port families");
    } else if (boundary_physical > 0) {
      admit_boundary_physical(q, connection, ports);
    } else {
      admit_scalar(q, connection, ports);
    }
  }

  void admit_boundary_physical(
      const RawId& q, const graph::ConnectionDefinition& connection,
      const std::vector<std::pair<RawId, const graph::PortDefinition*>>& ports) {
    std::size_t on_geometry = 0;
    for (const auto& [member, port] : ports) {
      const auto& placed = std::get<payload::BoundaryPhysical>(port->payload);
      if (in_.geometry_boundaries.contains(RawId{OntologyKind::Domain, placed.boundary})) {
        ++on_geometry;
      }
    }
    // Connections touching geometry boundaries are geometry admission's.
    if (on_geometry > 0) return;
    std::vector<AdmittedBoundaryPort> faces;
    for (const auto& [member, port] : ports) {
      auto check = check_boundary_physical_port(member, in_.definitions, in_.edges, in_.bounds);
      // A Port without an admitted face is reported by the Port rules.
      auto* admitted = std::get_if<AdmittedBoundaryPort>(&check);
      if (admitted == nullptr) return;
      faces.push_back(std::move(*admitted));
    }
    std::visit(
        [&](const auto& kind) {
          using Kind = std::remove_cvref_t<decltype(kind)>;
          if constexpr (std::is_same_v<Kind, semantics::SpatialPeriodic>) {
            if (auto pair = analyze_periodic_pair(faces); !pair) fail(q, pair.error().message);
          } else if constexpr (std::is_same_v<Kind, semantics::Conserving>) {
            if (auto refusal = classify_coincident_ports(faces)) fail(q, *refusal);
          } else {
            fail(q,
                 "boundary-physical Ports require conserving or spatial-periodic Connection "
                 "semantics");
          }
        },
        connection.semantics);
  }

  void admit_scalar(const RawId& q, const graph::ConnectionDefinition& connection,
                    const std::vector<std::pair<RawId, const graph::PortDefinition*>>& ports) {
    if (std::holds_alternative<semantics::SpatialPeriodic>(connection.semantics)) {
      fail(q, "spatial-periodic Connection requires boundary-physical Ports");
      return;
    }
    for (const auto& [member, port] : ports) {
      if (std::holds_alternative<payload::Unrecognized>(port->payload)) {
        fail(q, "Connection contains a Port payload newer than this semantic validator");
        return;
      }
    }
    const bool conserving = std::holds_alternative<semantics::Conserving>(connection.semantics);
    const auto* signal = std::get_if<semantics::Signal>(&connection.semantics);
    const RawId driver =
        signal == nullptr ? RawId{} : RawId{OntologyKind::Port, signal->driver.ulid};
    if (signal != nullptr && !std::ranges::any_of(ports, [&](const auto& port) {
          return port.first == driver &&
                 std::holds_alternative<payload::Signal>(port.second->payload);
        })) {
      return;  // the signal rules refused this driver already
    }
    if (!conserving && ports.size() >= 2) {
      const RawId& first = ports.front().first;
      const RawIdSet clocks = edge_targets(in_.edges, first, EdgeKind::ClockedBy);
      const RawIdSet domains = edge_targets(in_.edges, first, EdgeKind::DefinedOn);
      for (std::size_t i = 1; i < ports.size(); ++i) {
        const RawId& port = ports[i].first;
        if (edge_targets(in_.edges, port, EdgeKind::ClockedBy) != clocks ||
            edge_targets(in_.edges, port, EdgeKind::DefinedOn) != domains) {
          fail(q,
               "signal Connection requires the same exact activation and spatial support; use an "
               "explicit transition");
        }
      }
    }
    std::vector<schema::ScalarConnectionPort<core::Ulid>> family;
    for (const auto& [member, port] : ports) {
      if (const auto* s = std::get_if<payload::Signal>(&port->payload)) {
        // The named driver is the Connection's source even when it is an
        // Input relaying a boundary or upstream driver.
        family.emplace_back(schema::SignalPort{
            s->value_type, s->direction == graph::SignalDirection::Output || member == driver});
      } else {
        family.emplace_back(schema::ScalarPhysicalPort<core::Ulid>{
            std::get<payload::ScalarPhysical>(port->payload).domain});
      }
    }
    const auto classified = schema::check_scalar_connection<core::Ulid>(conserving, family);
    if (!classified) {
      report_family(q, classified.error());
      return;
    }
    if (!conserving) return;
    const core::Ulid& domain =
        std::get<schema::ScalarPhysicalPort<core::Ulid>>(family.front()).domain;
    const schema::DomainDefinition* physical = find_domain(in_.definitions, domain);
    if (physical == nullptr ||
        !std::holds_alternative<schema::domain_kind::ScalarPhysical>(physical->kind)) {
      fail(q, "scalar physical Connection refers to a non-physical Domain");
    }
  }

  void report_family(const RawId& q, const schema::ScalarConnectionError& error) {
    namespace refusal = schema::scalar_connection_error;
    std::visit(
        [&](const auto& e) {
          using Kind = std::remove_cvref_t<decltype(e)>;
          if constexpr (std::is_same_v<Kind, refusal::TooFewPorts>) {
            fail(q, fmt::format("Connection requires at least two Ports, found {}", e.count));
          } else if constexpr (std::is_same_v<Kind, refusal::OutputCount>) {
            fail(q, fmt::format("signal Connection requires one output and one or more inputs; "
                                "found {} outputs and {} inputs",
                                e.outputs, e.inputs));
          } else if constexpr (std::is_same_v<Kind, refusal::IncompatibleInput>) {
            diagnostics_.push_back(node_type_error(
                q.ulid, q.kind,
                "connected signal Ports must have identical physical dimensions and compatible "
                "scalar domains, shapes and frames"));
          } else if constexpr (std::is_same_v<Kind, refusal::MixedPorts>) {
            fail(q, "conserving Connection cannot mix signal and scalar physical Ports");
          } else {
            fail(q, "scalar physical Ports in a conserving Connection must share one exact Domain");
          }
        },
        error);
  }

  const ConnectionInputs& in_;
  std::vector<Diagnostic>& diagnostics_;
  std::map<RawId, RawId, graph::RawIdOrder> port_connection_;
  RawIdSet signal_connections_;
};

}  // namespace

std::optional<std::string> classify_coincident_ports(std::span<const AdmittedBoundaryPort> ports) {
  std::vector<schema::FieldPhysicalConnectionPort<RawId>> faces;
  for (const AdmittedBoundaryPort& port : ports) faces.push_back({port.connector, port.face});
  const auto classified = schema::check_field_physical_connection<RawId>(faces);
  if (classified) return std::nullopt;
  namespace refusal = schema::field_connection_error;
  return std::visit(
      [&](const auto& e) -> std::string {
        using Kind = std::remove_cvref_t<decltype(e)>;
        if constexpr (std::is_same_v<Kind, refusal::TooFewPorts>) {
          return fmt::format("boundary-physical Connection requires at least two Ports, found {}",
                             e.found);
        } else if constexpr (std::is_same_v<Kind, refusal::ConnectorMismatch>) {
          return "boundary-physical Ports must share one exact Connector identity";
        } else {
          return "boundary-physical Ports must lie on one coincident Cartesian boundary";
        }
      },
      classified.error());
}

core::Expected<PeriodicPair> analyze_periodic_pair(
    std::span<const AdmittedBoundaryPort> ports) {
  auto pair = periodic_boundary_pair<AdmittedBoundaryPort>(ports);
  if (!pair) {
    return std::unexpected(
        core::new_error_diagnostic("ZT0302", periodic_refusal(pair.error(), ports.size())));
  }
  return std::move(*pair);
}

void admit_connections(const ConnectionInputs& inputs, std::vector<Diagnostic>& diagnostics) {
  ConnectionPass(inputs, diagnostics).run();
}

}  // namespace zentar::sem
