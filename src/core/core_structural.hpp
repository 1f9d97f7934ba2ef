#pragma once
// The one-line structural text of the core values that typing messages
// embed. It is the debug layout of core_debug.hpp (same records, fields and
// nesting, written by the same code) with three plainer leaves: identities
// are "Ulid(" the value as an unsigned decimal integer ")", a diagnostic
// code is its quoted text, a NUL byte in a quoted text is "\0"; and a linear
// map's two bases are its two fields rather than one pair.

#include <string>
#include <string_view>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "core/value_type.hpp"

namespace zentar::core::structural {

// Between double quotes; a backslash before '"' and '\\', escapes for
// control characters.
void append_quoted(std::string_view text, std::string& out);
void append_ulid(const Ulid& ulid, std::string& out);
// "RawId { kind: Kind, ulid: Ulid(..) }".
void append_raw_id(const RawId& id, std::string& out);
void append_dim_exponents(const DimExponents& dim, std::string& out);
void append_value_type(const ValueType& type, std::string& out);
void append_diagnostic(const Diagnostic& diagnostic, std::string& out);

}  // namespace zentar::core::structural
