#pragma once
// The diagnostic helpers shared by every kernel definition check: the
// details that name one kernel node, and the ZT0302 refusal of a definition.

#include <string_view>

#include "core/diagnostic.hpp"
#include "core/ontology.hpp"
#include "core/ulid.hpp"

namespace zentar::schema {

// Details whose graph path is "semantic", the kind name, and "Kind:ULID".
core::Details kernel_node_details(const core::Ulid& node, core::OntologyKind kind);

// A ZT0302 refusal of a kernel definition, without details.
core::Diagnostic definition_diagnostic(std::string_view message);

}  // namespace zentar::schema
