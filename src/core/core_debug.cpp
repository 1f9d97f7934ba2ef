#include "core/core_debug.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/core_structural.hpp"

namespace zentar::core {
namespace {

std::string_view value_literal_error_name(ValueLiteralError value) {
  switch (value) {
    case ValueLiteralError::ScalarDomain:
      return "ScalarDomain";
    case ValueLiteralError::NominalRange:
      return "NominalRange";
    case ValueLiteralError::IntegerOverflow:
      return "IntegerOverflow";
    case ValueLiteralError::ZeroDivisor:
      return "ZeroDivisor";
    case ValueLiteralError::IntegerConversion:
      return "IntegerConversion";
    case ValueLiteralError::NonFinite:
      return "NonFinite";
    case ValueLiteralError::NonzeroShape:
      return "NonzeroShape";
    case ValueLiteralError::ComponentCount:
      return "ComponentCount";
    case ValueLiteralError::ImaginaryInReal:
      return "ImaginaryInReal";
    case ValueLiteralError::Allocation:
      return "Allocation";
  }
  return "Allocation";
}

void write_payload(DebugOut& out, const LiteralPayload& payload) {
  std::visit(
      [&out](const auto& p) {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, payload::Boolean>) {
          out.begin_tuple("Boolean");
          debug_write(out, p.value);
          out.end_tuple();
        } else if constexpr (std::is_same_v<P, payload::Enum>) {
          out.begin_tuple("Enum");
          debug_write(out, p.tag);
          out.end_tuple();
        } else if constexpr (std::is_same_v<P, payload::Zero>) {
          out.unit("Zero");
        } else if constexpr (std::is_same_v<P, payload::Components>) {
          out.begin_tuple("Components");
          debug_write(out, p.pairs);
          out.end_tuple();
        } else {
          out.begin_tuple("Integers");
          debug_write(out, p.values);
          out.end_tuple();
        }
      },
      payload);
}

// The record layout of the diagnostic and value-type records, shared by the
// debug rendering and the structural text; the two differ only in the
// leaves a Style writes.

// Debug leaves: typed identities "Id<Kind>(ULID)", codes "Code(..)".
struct DebugStyle {
  static constexpr bool kLinearMapAsPair = true;
  static void identity(DebugOut& out, OntologyKind kind, const Ulid& ulid) {
    out.raw(debug_id(kind, ulid));
  }
  static void code(DebugOut& out, const Code& value) {
    out.begin_tuple("Code");
    debug_write(out, value.text());
    out.end_tuple();
  }
  static void text(DebugOut& out, std::string_view value) { debug_write(out, value); }
};

void append_u128(unsigned __int128 value, std::string& out) {
  char digits[40];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  while (n != 0) out += digits[--n];
}

// Structural leaves: "Ulid(<decimal>)", quoted codes, NUL as "\0".
struct StructuralStyle {
  static constexpr bool kLinearMapAsPair = false;
  static void identity(DebugOut& out, OntologyKind, const Ulid& ulid) {
    out.raw("Ulid(");
    append_u128(ulid.to_u128(), out.text);
    out.raw(")");
  }
  static void code(DebugOut& out, const Code& value) { text(out, value.text()); }
  static void text(DebugOut& out, std::string_view value) {
    if (value.find('\0') == std::string_view::npos) {
      debug_write(out, value);
      return;
    }
    out.raw("\"");
    std::size_t from = 0;
    for (std::size_t nul = value.find('\0'); nul != std::string_view::npos;
         nul = value.find('\0', from)) {
      append_unquoted(out, value.substr(from, nul - from));
      out.raw("\\0");
      from = nul + 1;
    }
    append_unquoted(out, value.substr(from));
    out.raw("\"");
  }

 private:
  // The escaped text without its quotes.
  static void append_unquoted(DebugOut& out, std::string_view value) {
    DebugOut piece;
    debug_write(piece, value);
    out.raw(std::string_view(piece.text).substr(1, piece.text.size() - 2));
  }
};

template <class Style, OntologyKind K>
void write_identity(DebugOut& out, const Id<K>& id) {
  Style::identity(out, K, id.ulid);
}

template <class Style>
void write_text_list(DebugOut& out, const std::vector<std::string>& items) {
  out.raw("[");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out.raw(", ");
    Style::text(out, items[i]);
  }
  out.raw("]");
}

template <class Style>
void write_graph_path(DebugOut& out, const GraphPath& value) {
  out.begin_record("GraphPath");
  out.field("segments");
  write_text_list<Style>(out, value.segments);
  out.end_record();
}

template <class Style>
void write_span(DebugOut& out, const Span& value) {
  out.begin_record("Span");
  out.field("file");
  Style::text(out, value.file);
  out.field("start");
  debug_write(out, value.start);
  out.field("end");
  debug_write(out, value.end);
  out.end_record();
}

template <class Style>
void write_patch(DebugOut& out, const Patch& value) {
  out.begin_record("Patch");
  out.field("summary");
  Style::text(out, value.summary);
  out.end_record();
}

// "None" or "Some(" the value ")".
template <class T, class Write>
void write_optional(DebugOut& out, const std::optional<T>& value, Write write) {
  if (!value) {
    out.raw("None");
    return;
  }
  out.raw("Some(");
  write(out, *value);
  out.raw(")");
}

template <class Style>
void write_details(DebugOut& out, const Details& value) {
  out.begin_record("Details");
  out.field("graph_path");
  write_optional(out, value.graph_path, write_graph_path<Style>);
  out.field("source_span");
  write_optional(out, value.source_span, write_span<Style>);
  out.field("suggestion");
  write_optional(out, value.suggestion, write_patch<Style>);
  out.end_record();
}

template <class Style>
void write_diagnostic(DebugOut& out, const Diagnostic& value) {
  out.begin_record("Diagnostic");
  out.field("severity");
  debug_write(out, value.severity);
  out.field("code");
  Style::code(out, value.code);
  out.field("message");
  Style::text(out, value.message);
  out.field("details");
  if (value.details == nullptr) {
    out.raw("None");
  } else {
    out.raw("Some(");
    write_details<Style>(out, *value.details);
    out.raw(")");
  }
  out.end_record();
}

template <class Style>
void write_finite_basis(DebugOut& out, const FiniteBasis& value) {
  out.begin_record("FiniteBasis");
  out.field("space");
  write_identity<Style>(out, value.space);
  out.field("extent");
  debug_write(out, value.extent);
  out.field("dual");
  debug_write(out, value.dual);
  // The second factor of a product basis renders as the pair (space, extent).
  out.field("second");
  if (value.second) {
    out.raw("Some((");
    write_identity<Style>(out, value.second->space);
    out.raw(", ");
    debug_write(out, value.second->extent);
    out.raw("))");
  } else {
    out.raw("None");
  }
  out.end_record();
}

template <class Style>
void write_meaning(DebugOut& out, const ValueMeaning& value) {
  std::visit(
      [&out](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, meaning::Ordinary>) {
          out.unit("Ordinary");
        } else if constexpr (std::is_same_v<M, meaning::Enum>) {
          out.begin_record("Enum");
          out.field("definition");
          write_identity<Style>(out, m.definition);
          out.field("members");
          debug_write(out, m.members);
          out.end_record();
        } else if constexpr (std::is_same_v<M, meaning::Coordinates>) {
          out.begin_tuple("Coordinates");
          write_finite_basis<Style>(out, m.basis);
          out.end_tuple();
        } else if constexpr (std::is_same_v<M, meaning::Counts>) {
          out.begin_tuple("Counts");
          write_finite_basis<Style>(out, m.basis);
          out.end_tuple();
        } else if constexpr (std::is_same_v<M, meaning::LinearMap>) {
          // The debug rendering has one unnamed field holding the
          // (source, target) pair; the structural text has two fields.
          out.begin_tuple("LinearMap");
          if constexpr (Style::kLinearMapAsPair) out.raw("(");
          write_finite_basis<Style>(out, m.source);
          out.raw(", ");
          write_finite_basis<Style>(out, m.target);
          if constexpr (Style::kLinearMapAsPair) out.raw(")");
          out.end_tuple();
        } else {
          out.begin_record("Index");
          out.field("set");
          write_identity<Style>(out, m.set);
          out.field("extent");
          debug_write(out, m.extent);
          out.end_record();
        }
      },
      value);
}

template <class Style>
void write_value_type(DebugOut& out, const ValueType& value) {
  out.begin_record("ValueType");
  out.field("scalar_domain");
  debug_write(out, value.scalar_domain);
  out.field("dimension");
  debug_write(out, value.dimension);
  out.field("shape");
  debug_write(out, value.shape);
  out.field("frame");
  debug_write(out, value.frame);
  out.field("array_rank");
  debug_write(out, static_cast<std::uint64_t>(value.array_rank));
  out.field("meaning");
  write_meaning<Style>(out, value.meaning);
  out.end_record();
}

// Renders with `write` and appends the text to `out`.
template <class T, class Write>
void append_rendered(const T& value, Write write, std::string& out) {
  DebugOut rendered;
  write(rendered, value);
  out += rendered.text;
}

}  // namespace

void debug_write(DebugOut& out, Severity value) {
  out.raw(severity_name(value));
}

void debug_write(DebugOut& out, const Code& value) {
  DebugStyle::code(out, value);
}

void debug_write(DebugOut& out, const GraphPath& value) {
  write_graph_path<DebugStyle>(out, value);
}

void debug_write(DebugOut& out, const Span& value) {
  write_span<DebugStyle>(out, value);
}

void debug_write(DebugOut& out, const Patch& value) {
  write_patch<DebugStyle>(out, value);
}

void debug_write(DebugOut& out, const Details& value) {
  write_details<DebugStyle>(out, value);
}

void debug_write(DebugOut& out, const Diagnostic& value) {
  write_diagnostic<DebugStyle>(out, value);
}

void debug_write(DebugOut& out, ScalarDomain value) {
  out.raw(scalar_domain_name(value));
}

// Any stored byte other than 0 is a Cartesian frame.
void debug_write(DebugOut& out, ValueFrame value) {
  out.raw(static_cast<std::uint8_t>(value) == 0 ? "Invariant" : "SpatialCartesian");
}

void debug_write(DebugOut& out, const DimExponents& value) {
  out.begin_record("DimExponents");
  out.field("values");
  out.raw("[");
  for (std::size_t i = 0; i < value.values.size(); ++i) {
    if (i != 0) out.raw(", ");
    out.raw("(");
    debug_write(out, value.values[i].num);
    out.raw(", ");
    debug_write(out, value.values[i].den);
    out.raw(")");
  }
  out.raw("]");
  out.end_record();
}

void debug_write(DebugOut& out, const ValueShape& value) {
  out.begin_record("ValueShape");
  out.field("extents");
  debug_write(out, value.extents);
  out.end_record();
}

void debug_write(DebugOut& out, const FiniteBasis& value) {
  write_finite_basis<DebugStyle>(out, value);
}

void debug_write(DebugOut& out, const ValueMeaning& value) {
  write_meaning<DebugStyle>(out, value);
}

void debug_write(DebugOut& out, const ValueType& value) {
  write_value_type<DebugStyle>(out, value);
}

void debug_write(DebugOut& out, ValueLiteralError value) {
  out.raw(value_literal_error_name(value));
}

void debug_write(DebugOut& out, const ValueLiteral& value) {
  out.begin_record("ValueLiteral");
  out.field("value_type");
  debug_write(out, value.value_type);
  out.field("payload");
  write_payload(out, value.payload);
  out.end_record();
}

namespace structural {

void append_quoted(std::string_view text, std::string& out) {
  append_rendered(text, StructuralStyle::text, out);
}

void append_ulid(const Ulid& ulid, std::string& out) {
  out += "Ulid(";
  append_u128(ulid.to_u128(), out);
  out += ")";
}

void append_raw_id(const RawId& id, std::string& out) {
  out += "RawId { kind: ";
  out += display_ontology_kind(id.kind);
  out += ", ulid: ";
  append_ulid(id.ulid, out);
  out += " }";
}

void append_dim_exponents(const DimExponents& dim, std::string& out) {
  append_rendered(dim, [](DebugOut& o, const DimExponents& d) { debug_write(o, d); }, out);
}

void append_value_type(const ValueType& type, std::string& out) {
  append_rendered(type, write_value_type<StructuralStyle>, out);
}

void append_diagnostic(const Diagnostic& diagnostic, std::string& out) {
  append_rendered(diagnostic, write_diagnostic<StructuralStyle>, out);
}

}  // namespace structural

}  // namespace zentar::core
