#include "schema/kernel/typing/structural_text.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <type_traits>
#include <variant>

namespace zentar::schema::structural {
namespace {

void append_u128(unsigned __int128 value, std::string& out) {
  char digits[40];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  while (n != 0) out += digits[--n];
}

void append_basis(const core::FiniteBasis& basis, std::string& out) {
  out += "FiniteBasis { space: ";
  append_ulid(basis.space.ulid, out);
  out += fmt::format(", extent: {}, dual: {}, second: ", basis.extent, basis.dual);
  if (basis.second) {
    out += "Some((";
    append_ulid(basis.second->space.ulid, out);
    out += fmt::format(", {}))", basis.second->extent);
  } else {
    out += "None";
  }
  out += " }";
}

void append_meaning(const core::ValueMeaning& meaning, std::string& out) {
  std::visit(
      [&out](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, core::meaning::Ordinary>) {
          out += "Ordinary";
        } else if constexpr (std::is_same_v<M, core::meaning::Enum>) {
          out += "Enum { definition: ";
          append_ulid(m.definition.ulid, out);
          out += fmt::format(", members: {} }}", m.members);
        } else if constexpr (std::is_same_v<M, core::meaning::Coordinates>) {
          out += "Coordinates(";
          append_basis(m.basis, out);
          out += ")";
        } else if constexpr (std::is_same_v<M, core::meaning::Counts>) {
          out += "Counts(";
          append_basis(m.basis, out);
          out += ")";
        } else if constexpr (std::is_same_v<M, core::meaning::LinearMap>) {
          out += "LinearMap(";
          append_basis(m.source, out);
          out += ", ";
          append_basis(m.target, out);
          out += ")";
        } else {
          out += "Index { set: ";
          append_ulid(m.set.ulid, out);
          out += fmt::format(", extent: {} }}", m.extent);
        }
      },
      meaning);
}

void append_string_list(const std::vector<std::string>& items, std::string& out) {
  out += "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += ", ";
    append_quoted(items[i], out);
  }
  out += "]";
}

}  // namespace

void append_quoted(std::string_view text, std::string& out) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", byte);
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_ulid(const core::Ulid& ulid, std::string& out) {
  out += "Ulid(";
  append_u128(ulid.to_u128(), out);
  out += ")";
}

void append_dim_exponents(const core::DimExponents& dim, std::string& out) {
  out += "DimExponents { values: [";
  for (std::size_t i = 0; i < dim.values.size(); ++i) {
    if (i != 0) out += ", ";
    out += fmt::format("({}, {})", dim.values[i].num, dim.values[i].den);
  }
  out += "] }";
}

void append_value_type(const core::ValueType& type, std::string& out) {
  out += "ValueType { scalar_domain: ";
  out += core::scalar_domain_name(type.scalar_domain);
  out += ", dimension: ";
  append_dim_exponents(type.dimension, out);
  out += fmt::format(", shape: ValueShape {{ extents: [{}] }}, frame: ",
                     fmt::join(type.shape.extents, ", "));
  out += type.frame == core::ValueFrame::Invariant ? "Invariant" : "SpatialCartesian";
  out += fmt::format(", array_rank: {}, meaning: ", type.array_rank);
  append_meaning(type.meaning, out);
  out += " }";
}

void append_diagnostic(const core::Diagnostic& diagnostic, std::string& out) {
  out += "Diagnostic { severity: ";
  out += core::severity_name(diagnostic.severity);
  out += ", code: ";
  append_quoted(diagnostic.code.text(), out);
  out += ", message: ";
  append_quoted(diagnostic.message, out);
  out += ", details: ";
  if (!diagnostic.details) {
    out += "None }";
    return;
  }
  const core::Details& details = *diagnostic.details;
  out += "Some(Details { graph_path: ";
  if (details.graph_path) {
    out += "Some(GraphPath { segments: ";
    append_string_list(details.graph_path->segments, out);
    out += " })";
  } else {
    out += "None";
  }
  out += ", source_span: ";
  if (details.source_span) {
    out += "Some(Span { file: ";
    append_quoted(details.source_span->file, out);
    out += fmt::format(", start: {}, end: {} }})", details.source_span->start,
                       details.source_span->end);
  } else {
    out += "None";
  }
  out += ", suggestion: ";
  if (details.suggestion) {
    out += "Some(Patch { summary: ";
    append_quoted(details.suggestion->summary, out);
    out += " })";
  } else {
    out += "None";
  }
  out += " }) }";
}

void append_domain(const UnnamedDomain&, std::string& out) {
  out += "()";
}

void append_domain(const core::RawId& domain, std::string& out) {
  out += "RawId { kind: ";
  out += core::display_ontology_kind(domain.kind);
  out += ", ulid: ";
  append_ulid(domain.ulid, out);
  out += " }";
}

void append_domain(const NamedDomain& domain, std::string& out) {
  append_quoted(domain, out);
}

}  // namespace zentar::schema::structural
