#pragma once
// Types and literals that name nominal declarations (Enums, IndexSets,
// FiniteSpaces) must name declarations of the view exactly: present, of the
// right kind, and agreeing in member count, extent, cardinality and duality.

#include <vector>

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"
#include "core/value_literal.hpp"
#include "core/value_type.hpp"
#include "sem/program/semantic_program.hpp"

namespace zentar::sem {

// Appends one ZT0302 on `owner` per finding; never stops early.
void check_nominal_value_type(const core::RawId& owner, const core::ValueType& type,
                              const DefinitionMap& definitions,
                              std::vector<core::Diagnostic>& diagnostics);
// The type's checks, then the Enum payload's tag against the member count.
void check_enum_member_tags(const core::RawId& owner, const core::ValueLiteral& literal,
                            const DefinitionMap& definitions,
                            std::vector<core::Diagnostic>& diagnostics);

// The admission phase: every definition that carries a type or a literal, in
// identity order.
void admit_nominal_values(const DefinitionMap& definitions,
                          std::vector<core::Diagnostic>& diagnostics);

}  // namespace zentar::sem
