#pragma once
// Debug renderings of the core and kernel values that syntax trees carry.

#include "core/diagnostic.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "lang/ast/debug.hpp"

namespace zentar::lang {

void debug_write(DebugOut& out, core::Severity value);
void debug_write(DebugOut& out, const core::Code& value);
void debug_write(DebugOut& out, const core::GraphPath& value);
void debug_write(DebugOut& out, const core::Span& value);
void debug_write(DebugOut& out, const core::Patch& value);
void debug_write(DebugOut& out, const core::Details& value);
void debug_write(DebugOut& out, const core::Diagnostic& value);
void debug_write(DebugOut& out, core::ScalarDomain value);
void debug_write(DebugOut& out, core::ValueFrame value);
void debug_write(DebugOut& out, const core::DimExponents& value);
void debug_write(DebugOut& out, const core::ValueShape& value);
void debug_write(DebugOut& out, const core::FiniteBasis& value);
void debug_write(DebugOut& out, const core::ValueMeaning& value);
void debug_write(DebugOut& out, const core::ValueType& value);
void debug_write(DebugOut& out, core::ValueLiteralError value);
void debug_write(DebugOut& out, const core::ValueLiteral& value);
// "Id<Kind>(ULID)".
template <core::OntologyKind K>
void debug_write(DebugOut& out, const core::Id<K>& value) {
  out.raw(core::debug_id(value));
}

}  // namespace zentar::lang
