#pragma once
// Debug renderings of diagnostics, value types and value literals.

#include "core/debug.hpp"
#include "core/diagnostic.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"

namespace zentar::core {

void debug_write(DebugOut& out, Severity value);
void debug_write(DebugOut& out, const Code& value);
void debug_write(DebugOut& out, const GraphPath& value);
void debug_write(DebugOut& out, const Span& value);
void debug_write(DebugOut& out, const Patch& value);
void debug_write(DebugOut& out, const Details& value);
void debug_write(DebugOut& out, const Diagnostic& value);
void debug_write(DebugOut& out, ScalarDomain value);
void debug_write(DebugOut& out, ValueFrame value);
void debug_write(DebugOut& out, const DimExponents& value);
void debug_write(DebugOut& out, const ValueShape& value);
void debug_write(DebugOut& out, const FiniteBasis& value);
void debug_write(DebugOut& out, const ValueMeaning& value);
void debug_write(DebugOut& out, const ValueType& value);
void debug_write(DebugOut& out, ValueLiteralError value);
void debug_write(DebugOut& out, const ValueLiteral& value);
// "Id<Kind>(ULID)", as the typed identity it stands for.
inline void debug_write(DebugOut& out, const RawId& value) {
  out.raw(debug_id(value.kind, value.ulid));
}
// "Id<Kind>(ULID)".
template <OntologyKind K>
void debug_write(DebugOut& out, const Id<K>& value) {
  out.raw(debug_id(value));
}

}  // namespace zentar::core
