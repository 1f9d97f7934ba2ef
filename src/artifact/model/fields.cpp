#include "artifact/model/fields.hpp"

namespace zentar::artifact {

void RecordWriter::begin_member(std::string_view name) {
  if (!first_pending_) out_ += ',';
  first_pending_ = false;
  write_json_string(name, out_);
  out_ += ':';
}

}  // namespace zentar::artifact
