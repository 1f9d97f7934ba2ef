#include "core/core_debug.hpp"

#include <type_traits>
#include <utility>
#include <variant>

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

}  // namespace

void debug_write(DebugOut& out, Severity value) {
  out.raw(severity_name(value));
}

void debug_write(DebugOut& out, const Code& value) {
  out.begin_tuple("Code");
  debug_write(out, value.text());
  out.end_tuple();
}

void debug_write(DebugOut& out, const GraphPath& value) {
  out.begin_record("GraphPath");
  out.field("segments");
  debug_write(out, value.segments);
  out.end_record();
}

void debug_write(DebugOut& out, const Span& value) {
  out.begin_record("Span");
  out.field("file");
  debug_write(out, value.file);
  out.field("start");
  debug_write(out, value.start);
  out.field("end");
  debug_write(out, value.end);
  out.end_record();
}

void debug_write(DebugOut& out, const Patch& value) {
  out.begin_record("Patch");
  out.field("summary");
  debug_write(out, value.summary);
  out.end_record();
}

void debug_write(DebugOut& out, const Details& value) {
  out.begin_record("Details");
  out.field("graph_path");
  debug_write(out, value.graph_path);
  out.field("source_span");
  debug_write(out, value.source_span);
  out.field("suggestion");
  debug_write(out, value.suggestion);
  out.end_record();
}

void debug_write(DebugOut& out, const Diagnostic& value) {
  out.begin_record("Diagnostic");
  out.field("severity");
  debug_write(out, value.severity);
  out.field("code");
  debug_write(out, value.code);
  out.field("message");
  debug_write(out, value.message);
  out.field("details");
  if (value.details == nullptr) {
    out.raw("None");
  } else {
    out.raw("Some(");
    debug_write(out, *value.details);
    out.raw(")");
  }
  out.end_record();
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
  out.begin_record("FiniteBasis");
  out.field("space");
  debug_write(out, value.space);
  out.field("extent");
  debug_write(out, value.extent);
  out.field("dual");
  debug_write(out, value.dual);
  // The second factor of a product basis renders as the pair (space, extent).
  out.field("second");
  if (value.second) {
    out.raw("Some(");
    debug_write(out, std::pair{value.second->space, value.second->extent});
    out.raw(")");
  } else {
    out.raw("None");
  }
  out.end_record();
}

void debug_write(DebugOut& out, const ValueMeaning& value) {
  std::visit(
      [&out](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, meaning::Ordinary>) {
          out.unit("Ordinary");
        } else if constexpr (std::is_same_v<M, meaning::Enum>) {
          out.begin_record("Enum");
          out.field("definition");
          debug_write(out, m.definition);
          out.field("members");
          debug_write(out, m.members);
          out.end_record();
        } else if constexpr (std::is_same_v<M, meaning::Coordinates>) {
          out.begin_tuple("Coordinates");
          debug_write(out, m.basis);
          out.end_tuple();
        } else if constexpr (std::is_same_v<M, meaning::Counts>) {
          out.begin_tuple("Counts");
          debug_write(out, m.basis);
          out.end_tuple();
        } else if constexpr (std::is_same_v<M, meaning::LinearMap>) {
          // One unnamed field holding the (source, target) pair.
          out.begin_tuple("LinearMap");
          out.raw("(");
          debug_write(out, m.source);
          out.raw(", ");
          debug_write(out, m.target);
          out.raw(")");
          out.end_tuple();
        } else {
          out.begin_record("Index");
          out.field("set");
          debug_write(out, m.set);
          out.field("extent");
          debug_write(out, m.extent);
          out.end_record();
        }
      },
      value);
}

void debug_write(DebugOut& out, const ValueType& value) {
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
  debug_write(out, value.meaning);
  out.end_record();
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

}  // namespace zentar::core
