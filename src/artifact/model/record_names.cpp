#include "artifact/model/record_names.hpp"

namespace zentar::artifact {

std::string untagged_mismatch_text(std::string_view name) {
  std::string text = "data did not match any variant of untagged enum ";
  text += name;
  return text;
}

JsonReadError untagged_mismatch(std::string_view name, JsonPosition at) {
  return json_error_at(untagged_mismatch_text(name), at);
}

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
