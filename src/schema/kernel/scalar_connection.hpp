#pragma once
// The kernel's checks of Connections between scalar Ports (a signal carries
// one output to its inputs; a conserving Connection ties scalar physical
// Ports of one Domain) and between field-physical Ports (all of one
// Connector, on one coincident Cartesian boundary face). Each answers
// success or exactly one reason; callers word their own diagnostics. The
// reference types of Domains and Connectors are the caller's: only their
// equality is used.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <variant>

#include "core/value_type.hpp"
#include "schema/kernel/record.hpp"

namespace zentar::schema {

struct SignalPort {
  core::ValueType value_type;
  bool is_output = false;  // the Connection's source
};

template <class DomainRef>
struct ScalarPhysicalPort {
  DomainRef domain;
};

template <class DomainRef>
using ScalarConnectionPort = std::variant<SignalPort, ScalarPhysicalPort<DomainRef>>;

namespace scalar_connection_error {
struct TooFewPorts {
  std::uint64_t count = 0;
  friend bool operator==(const TooFewPorts&, const TooFewPorts&) = default;
};
// Not exactly one output with every other Port an input.
struct OutputCount {
  std::uint64_t outputs = 0;
  std::uint64_t inputs = 0;
  std::uint64_t ports = 0;
  friend bool operator==(const OutputCount&, const OutputCount&) = default;
};
struct IncompatibleInput {
  friend bool operator==(const IncompatibleInput&, const IncompatibleInput&) = default;
};
// A signal Port in a conserving Connection.
struct MixedPorts {
  friend bool operator==(const MixedPorts&, const MixedPorts&) = default;
};
struct DomainMismatch {
  friend bool operator==(const DomainMismatch&, const DomainMismatch&) = default;
};
}  // namespace scalar_connection_error

using ScalarConnectionError =
    std::variant<scalar_connection_error::TooFewPorts, scalar_connection_error::OutputCount,
                 scalar_connection_error::IncompatibleInput, scalar_connection_error::MixedPorts,
                 scalar_connection_error::DomainMismatch>;

using ScalarConnectionResult = std::expected<void, ScalarConnectionError>;

// Whether an input of type `input` can take the output's value: a common
// value type exists and equals the input's type in every field (so a Real
// output may feed a Complex input, never the reverse).
bool signal_input_accepts(const core::ValueType& output, const core::ValueType& input);

// Exactly one output and every other Port an input (a scalar physical Port
// counts as neither), each input accepting the output's type; inputs are
// tested in Port order. Requires at least two Ports.
template <class DomainRef>
ScalarConnectionResult check_signal_connection(
    std::span<const ScalarConnectionPort<DomainRef>> ports) {
  std::uint64_t outputs = 0;
  std::uint64_t inputs = 0;
  const SignalPort* output = nullptr;
  for (const auto& port : ports) {
    if (const auto* signal = std::get_if<SignalPort>(&port)) {
      if (signal->is_output) {
        ++outputs;
        output = signal;
      } else {
        ++inputs;
      }
    }
  }
  if (outputs != 1 || inputs + 1 != ports.size()) {
    return std::unexpected(scalar_connection_error::OutputCount{outputs, inputs, ports.size()});
  }
  for (const auto& port : ports) {
    const auto& signal = std::get<SignalPort>(port);
    if (!signal.is_output && !signal_input_accepts(output->value_type, signal.value_type)) {
      return std::unexpected(scalar_connection_error::IncompatibleInput{});
    }
  }
  return {};
}

// Only scalar physical Ports, all on the first Port's Domain. Requires at
// least two Ports.
template <class DomainRef>
ScalarConnectionResult check_conserving_connection(
    std::span<const ScalarConnectionPort<DomainRef>> ports) {
  for (const auto& port : ports) {
    if (std::holds_alternative<SignalPort>(port)) {
      return std::unexpected(scalar_connection_error::MixedPorts{});
    }
  }
  const DomainRef& first = std::get<ScalarPhysicalPort<DomainRef>>(ports.front()).domain;
  for (const auto& port : ports.subspan(1)) {
    if (!(std::get<ScalarPhysicalPort<DomainRef>>(port).domain == first)) {
      return std::unexpected(scalar_connection_error::DomainMismatch{});
    }
  }
  return {};
}

// Fewer than two Ports is TooFewPorts before any other test.
template <class DomainRef>
ScalarConnectionResult check_scalar_connection(
    bool conserving, std::span<const ScalarConnectionPort<DomainRef>> ports) {
  if (ports.size() < 2) return std::unexpected(scalar_connection_error::TooFewPorts{ports.size()});
  return conserving ? check_conserving_connection<DomainRef>(ports)
                    : check_signal_connection<DomainRef>(ports);
}

template <class ConnectorRef>
struct FieldPhysicalConnectionPort {
  ConnectorRef connector;
  CartesianBoundary boundary;
};

namespace field_connection_error {
struct TooFewPorts {
  std::uint64_t found = 0;
  friend bool operator==(const TooFewPorts&, const TooFewPorts&) = default;
};
struct ConnectorMismatch {
  friend bool operator==(const ConnectorMismatch&, const ConnectorMismatch&) = default;
};
struct NoncoincidentBoundaries {
  friend bool operator==(const NoncoincidentBoundaries&, const NoncoincidentBoundaries&) = default;
};
}  // namespace field_connection_error

using FieldConnectionError =
    std::variant<field_connection_error::TooFewPorts, field_connection_error::ConnectorMismatch,
                 field_connection_error::NoncoincidentBoundaries>;

using FieldConnectionResult = std::expected<void, FieldConnectionError>;

// "TooFewPorts { found: 1 }", "ConnectorMismatch", "NoncoincidentBoundaries".
std::string debug_field_connection_error(const FieldConnectionError& error);

// Equal axis counts, axes, face coordinates and bounds, compared
// numerically (a NaN equals nothing). The side is not compared: a lower and
// an upper face at one coordinate coincide.
bool boundary_faces_coincide(const CartesianBoundary& a, const CartesianBoundary& b);

// Every Port is tested for its Connector before any face is compared.
template <class ConnectorRef>
FieldConnectionResult check_field_physical_connection(
    std::span<const FieldPhysicalConnectionPort<ConnectorRef>> ports) {
  if (ports.size() < 2) return std::unexpected(field_connection_error::TooFewPorts{ports.size()});
  for (const auto& port : ports.subspan(1)) {
    if (!(port.connector == ports.front().connector)) {
      return std::unexpected(field_connection_error::ConnectorMismatch{});
    }
  }
  for (const auto& port : ports.subspan(1)) {
    if (!boundary_faces_coincide(port.boundary, ports.front().boundary)) {
      return std::unexpected(field_connection_error::NoncoincidentBoundaries{});
    }
  }
  return {};
}

}  // namespace zentar::schema
