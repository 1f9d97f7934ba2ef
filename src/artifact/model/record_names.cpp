#include "artifact/model/record_names.hpp"

namespace zentar::artifact {

std::string envelope_read_prefix(std::string_view schema) {
  std::string prefix = "invalid ";
  prefix += schema;
  prefix += " JSON: ";
  return prefix;
}

core::Diagnostic envelope_read_diagnostic(std::string_view schema, const JsonReadError& error) {
  return json_read_diagnostic(envelope_read_prefix(schema), error);
}

}  // namespace zentar::artifact
