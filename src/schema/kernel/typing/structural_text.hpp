#pragma once
// The one-line structural text of the core values that typing messages
// embed: records "Name { field: value, ... }", lists "[a, b]", optionals
// "None" / "Some(v)", quoted texts with escapes.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/diagnostic.hpp"
#include "core/dimension.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"
#include "core/value_type.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema::structural {

// Between double quotes; a backslash before '"' and '\\', escapes for
// control characters.
void append_quoted(std::string_view text, std::string& out);
// "Ulid(" the value as an unsigned decimal integer ")".
void append_ulid(const core::Ulid& ulid, std::string& out);
void append_dim_exponents(const core::DimExponents& dim, std::string& out);
void append_value_type(const core::ValueType& type, std::string& out);
void append_diagnostic(const core::Diagnostic& diagnostic, std::string& out);

// The three Domain-reference forms: "()", "RawId { kind: Domain, ulid:
// Ulid(..) }", the quoted name.
void append_domain(const UnnamedDomain& domain, std::string& out);
void append_domain(const core::RawId& domain, std::string& out);
void append_domain(const NamedDomain& domain, std::string& out);

}  // namespace zentar::schema::structural
