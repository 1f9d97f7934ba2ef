#include "artifact/model/fields.hpp"

#include "artifact/model/literal.hpp"

namespace zentar::artifact {

void RecordWriter::begin_member(std::string_view name) {
  if (!first_pending_) out_ += ',';
  first_pending_ = false;
  write_json_string(name, out_);
  out_ += ':';
}

}  // namespace zentar::artifact

// The literal components' members are compiled here rather than in
// literal.cpp, where inlining them into the reader draws false
// maybe-uninitialized warnings.
namespace zentar {
template class core::Variant<artifact::wire_components::Zero, artifact::wire_components::Enum,
                             artifact::wire_components::Boolean, artifact::wire_components::Dense,
                             artifact::wire_components::Integer>;
}  // namespace zentar
