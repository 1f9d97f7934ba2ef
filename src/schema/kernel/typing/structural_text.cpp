#include "schema/kernel/typing/structural_text.hpp"

namespace zentar::schema::structural {

void append_domain(const UnnamedDomain&, std::string& out) {
  out += "()";
}

void append_domain(const core::RawId& domain, std::string& out) {
  core::structural::append_raw_id(domain, out);
}

void append_domain(const NamedDomain& domain, std::string& out) {
  append_quoted(domain, out);
}

}  // namespace zentar::schema::structural
