#pragma once
// The one-line structural text that typing messages embed: the core values
// as core renders them (records "Name { field: value, ... }", lists "[a, b]",
// optionals "None" / "Some(v)", quoted texts with escapes), and the three
// forms of a Domain reference.

#include <string>

#include "core/core_structural.hpp"
#include "schema/kernel/typing/expression_type.hpp"

namespace zentar::schema::structural {

using core::structural::append_diagnostic;
using core::structural::append_dim_exponents;
using core::structural::append_quoted;
using core::structural::append_ulid;
using core::structural::append_value_type;

// The three Domain-reference forms: "()", "RawId { kind: Domain, ulid:
// Ulid(..) }", the quoted name.
void append_domain(const UnnamedDomain& domain, std::string& out);
void append_domain(const core::RawId& domain, std::string& out);
void append_domain(const NamedDomain& domain, std::string& out);

}  // namespace zentar::schema::structural
