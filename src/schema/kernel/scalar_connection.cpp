#include "schema/kernel/scalar_connection.hpp"

#include <fmt/format.h>

namespace zentar::schema {

bool signal_input_accepts(const core::ValueType& output, const core::ValueType& input) {
  const auto common = core::common_value_type(output, input);
  return common && core::value_types_equal(*common, input);
}

std::string debug_field_connection_error(const FieldConnectionError& error) {
  if (const auto* few = std::get_if<field_connection_error::TooFewPorts>(&error)) {
    return fmt::format("TooFewPorts {{ found: {} }}", few->found);
  }
  if (std::holds_alternative<field_connection_error::ConnectorMismatch>(error)) {
    return "ConnectorMismatch";
  }
  return "NoncoincidentBoundaries";
}

bool boundary_faces_coincide(const CartesianBoundary& a, const CartesianBoundary& b) {
  // Built-in == on doubles: numeric, so -0.0 equals 0.0 and NaN nothing.
  return a.axis_count == b.axis_count && a.axis == b.axis && a.coordinate == b.coordinate &&
         a.intervals == b.intervals;
}

}  // namespace zentar::schema
