#include "sem/program/connection_ports.hpp"

#include <string>

#include "schema/kernel/expression/kernel_definition.hpp"

namespace zentar::sem {

core::Diagnostic connects_target_without_port(const core::RawId& connection,
                                              const core::RawId& target) {
  core::Diagnostic diagnostic = core::new_error_diagnostic(
      "ZT0302", "Connects target " + core::display_raw_id(target) + " has no Port definition");
  diagnostic.details = std::make_unique<core::Details>(
      schema::kernel_node_details(connection.ulid, connection.kind));
  return diagnostic;
}

}  // namespace zentar::sem
